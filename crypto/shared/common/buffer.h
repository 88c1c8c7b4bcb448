// The byte buffers of the crypto layer.
//
// Every byte string the crypto code takes or produces (keys, initialisation
// vectors, salts, digests, cipher text, random bytes, key blobs) travels in a
// Crypto::Buffer: `capacity` bytes of storage, of which the first `size`
// bytes are content (always size <= capacity). Three kinds of storage:
// * DynamicBuffer: a heap block owned by the buffer, on a zqtc::allocator.
//   It grows to exactly the size asked for (no growth factor). Every block it
//   gives up (on growth, release or destruction) is wiped first.
// * ReferenceBuffer: a read-only view of memory somebody else owns; never
//   frees or wipes, and its writable data() is null.
// * FixedSizeBuffer<N, Wipe>: N bytes inside the object, no allocation;
//   with Wipe the bytes are zeroed on clear and on destruction.
// Content is copied between buffers by assign; the reference constructors
// share memory. Failures raise template-library exceptions: null_pointer
// "can't write to readonly buffer", out_of_range for an offset or a
// destination that is too small, length_error for a size beyond the
// capacity or limit. A buffer is not synchronised: one thread at a time.
//
// Note on data(): on a non-const buffer the writable overload is chosen, and
// it is null for a ReferenceBuffer. Read through a const reference
// (std::as_const(buffer).data()) unless you mean to write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "zqt/base/allocator.h"
#include "zqt/base/string.h"

namespace Crypto {

class Buffer {
 public:
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // ---- Virtual operations ----

  // Makes this buffer hold the content of `other` (copying or, for a
  // ReferenceBuffer, sharing); returns this buffer.
  virtual Buffer& assign(const Buffer& other) = 0;
  // The first byte of the storage; null when there is none.
  virtual const std::uint8_t* data() const noexcept = 0;
  // The same for writing; null means the buffer is read-only.
  virtual std::uint8_t* data() noexcept = 0;
  virtual ~Buffer() = default;
  // The used size becomes 0; `release` also gives up owned storage (wiped).
  virtual void clear(bool release) noexcept = 0;
  // Makes the capacity at least `size` (exactly `size` with `exact`, where
  // the kind can). `keep` keeps min(size, used) bytes of content; without it
  // the buffer is emptied.
  virtual void resize(std::size_t size, bool keep, bool exact) = 0;

  // ---- Content ----

  std::size_t size() const noexcept { return m_SizeUsed; }
  std::size_t capacity() const noexcept { return m_SizeReserved; }

  // Replaces the content with the `size` bytes at `source`. Passing this
  // buffer's own data() changes nothing (and `size` must be the used size:
  // an assertion ends the process otherwise). An empty source empties the
  // buffer and keeps its storage. Raises null_pointer on a read-only buffer.
  Buffer& assign(const void* source, std::size_t size);
  // Appends `length` bytes (which may lie in this buffer's own content).
  // Raises null_pointer on a read-only buffer.
  Buffer& append(const void* source, std::size_t length);
  // Compares the first min(size, length) bytes; when they are equal the
  // shorter side is smaller. Negative, 0 or positive.
  int compare(const void* other, std::size_t length) const noexcept;
  bool isEqual(const void* other, std::size_t length) const noexcept;
  bool isEqual(const Buffer& other) const noexcept;
  // Equality in time independent of the bytes (Crypto::isEqualInConstantTime
  // of constant_time.h): always runs over this buffer's used size, false
  // whenever the lengths differ, and reads no byte beyond either range. Use
  // it for proofs and MACs.
  bool isEqualConstantTime(const void* other, std::size_t length) const noexcept;

  // The byte at `offset`; out_of_range "offset ($offset$) >= size_used
  // ($size_used$)" beyond the content. The writable form raises null_pointer
  // on a read-only buffer.
  const std::uint8_t* at(std::size_t offset) const;
  std::uint8_t* at(std::size_t offset);
  // Copies the whole content to `destination` of `destinationSize` bytes
  // (out_of_range when it is too small). An empty buffer copies nothing.
  void copyTo(void* destination, std::size_t destinationSize) const;
  // Drops the first `count` bytes and moves the rest to the front;
  // length_error when count exceeds the used size. Removing everything keeps
  // the storage.
  void removeFront(std::size_t count);
  // Declares the first `size` bytes content, after writing into data();
  // length_error beyond the capacity.
  void setSizeUsed(std::size_t size);

  // ---- Random content ----
  // Each fills the free part (from the used size to the capacity) and sets
  // the used size to the capacity; a full buffer is left alone. A failure
  // leaves the used size unchanged. They draw on the generators and the
  // providers above this layer and are defined with the providers
  // (crypto/shared/provider/impl/buffer_random.cpp, library crypto_provider):
  // a caller links that library.

  // The system generator, falling back on SHA1PRNG; runtime_error
  // "Crypto::Primitive::SHA1PRNG.read failed" when both fail.
  void randomFill();
  // The configured provider's generator; runtime_error
  // "Crypto::Provider::Provider is invalid" without a usable provider.
  void secureRandomFill();
  // secureRandomFill, falling back on randomFill when that raises.
  void fillRandom();

 protected:
  Buffer(std::size_t reserved, std::size_t used) noexcept
      : m_SizeReserved(reserved), m_SizeUsed(used) {}

  // The resize of storage that cannot move (reference and fixed kinds):
  // a size above `limit` raises length_error (`fixedKind` picks the text);
  // size 0 changes nothing; otherwise keep trims the used size, no keep
  // empties the buffer.
  void resizeInPlace(std::size_t size, bool keep, std::size_t limit, bool fixedKind);
  // The writable data, or null_pointer "can't write to readonly buffer".
  std::uint8_t* writableData();

  std::size_t m_SizeReserved;  // "size_reserved": bytes of storage
  std::size_t m_SizeUsed;      // "size_used": bytes of content
};

// A heap block owned by the buffer. The wipe flag is always set: every block
// is zeroed over its whole capacity before it goes back to the allocator.
class DynamicBuffer : public Buffer {
 public:
  // Empty, on the crypto allocator (crypto/shared/common/crypto_allocator.h).
  DynamicBuffer() noexcept;
  // On `a`, which must outlive the buffer, with room for `size` bytes and
  // no content.
  explicit DynamicBuffer(zqtc::allocator& a, std::size_t size = 0);
  // On the crypto allocator with room for `size` bytes.
  explicit DynamicBuffer(std::size_t size);
  ~DynamicBuffer() override;

  using Buffer::assign;
  // Copies the other's content.
  Buffer& assign(const Buffer& other) override;
  const std::uint8_t* data() const noexcept override { return m_Data; }
  std::uint8_t* data() noexcept override { return m_Data; }
  void clear(bool release) noexcept override;
  // A new block of exactly `size` bytes when the capacity is smaller, or
  // with `exact` when it differs; the old one is wiped and freed. Raises
  // zqtc::bad_alloc (the buffer unchanged) when memory is exhausted.
  void resize(std::size_t size, bool keep, bool exact) override;

  zqtc::allocator& getAllocator() const noexcept { return *m_Allocator; }

 private:
  bool m_Wipe = true;              // set by every constructor, never cleared
  std::uint8_t* m_Data = nullptr;  // owned; from m_Allocator
  zqtc::allocator* m_Allocator;
};

// A read-only view of memory that the caller keeps alive.
class ReferenceBuffer : public Buffer {
 public:
  ReferenceBuffer() noexcept : Buffer(0, 0) {}
  // The `size` bytes at `data`: capacity = used size = size.
  ReferenceBuffer(const void* data, std::size_t size) noexcept
      : Buffer(size, size), m_Data(static_cast<const std::uint8_t*>(data)) {}
  // The NUL-terminated `text` without its NUL; null gives an empty view.
  explicit ReferenceBuffer(const char* text) noexcept;
  // The other's storage, capacity and used size.
  explicit ReferenceBuffer(const Buffer& other) noexcept
      : Buffer(other.capacity(), other.size()), m_Data(other.data()) {}
  ReferenceBuffer(const ReferenceBuffer& other) noexcept
      : ReferenceBuffer(static_cast<const Buffer&>(other)) {}
  // The string's characters: capacity = used size = its length.
  explicit ReferenceBuffer(const zqtc::basic_string<char>& text) noexcept
      : Buffer(text.size(), text.size()),
        m_Data(reinterpret_cast<const std::uint8_t*>(text.data())) {}

  using Buffer::assign;
  // Shares the other's memory, capacity and used size.
  Buffer& assign(const Buffer& other) override;
  const std::uint8_t* data() const noexcept override { return m_Data; }
  std::uint8_t* data() noexcept override { return nullptr; }
  void clear(bool) noexcept override { m_SizeUsed = 0; }
  void resize(std::size_t size, bool keep, bool) override {
    resizeInPlace(size, keep, m_SizeReserved, false);
  }

 private:
  const std::uint8_t* m_Data = nullptr;  // not owned
};

// BufSize bytes inside the object. With Wipe the bytes are zeroed by every
// clear (whatever the release flag) and by the destructor; use it for keys
// and password-equivalent values.
template <std::size_t BufSize, bool Wipe>
class FixedSizeBuffer : public Buffer {
 public:
  FixedSizeBuffer() noexcept : Buffer(BufSize, 0) {}
  ~FixedSizeBuffer() override {
    if constexpr (Wipe) clear(true);
  }

  using Buffer::assign;
  // Copies the other's content.
  Buffer& assign(const Buffer& other) override {
    return Buffer::assign(other.data(), other.size());
  }
  const std::uint8_t* data() const noexcept override { return m_Data; }
  std::uint8_t* data() noexcept override { return m_Data; }
  void clear(bool) noexcept override {
    m_SizeUsed = 0;
    if constexpr (Wipe) wipeMemory(m_Data, BufSize);
  }
  void resize(std::size_t size, bool keep, bool) override {
    resizeInPlace(size, keep, BufSize, true);
  }

 private:
  std::uint8_t m_Data[BufSize] = {};
};

}  // namespace Crypto
