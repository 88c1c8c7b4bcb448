// The crypto buffers: the operations common to every kind and the storage
// rules of the dynamic and reference kinds.
#include "crypto/shared/common/buffer.h"

#include <algorithm>
#include <functional>

#include "basisclient/diagnose/assert_error.h"
#include "crypto/shared/common/constant_time.h"
#include "crypto/shared/common/crypto_allocator.h"
#include "zqt/base/msgarg.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/zqt_except.h"

namespace Crypto {

namespace {

[[noreturn]] void raiseReadOnly(const char* file, std::int32_t line) {
  zqtc::raise_exception(zqtc::null_pointer(file, line, "can't write to readonly buffer"));
}

// True when [p, p + n) lies inside [first, first + size).
bool liesWithin(const void* p, std::size_t n, const std::uint8_t* first, std::size_t size) {
  if (first == nullptr || p == nullptr) return false;
  const auto* q = static_cast<const std::uint8_t*>(p);
  std::less_equal<const std::uint8_t*> le;
  return le(first, q) && le(q + n, first + size);
}

}  // namespace

std::uint8_t* Buffer::writableData() {
  std::uint8_t* p = data();
  if (p == nullptr) raiseReadOnly(__FILE__, __LINE__);
  return p;
}

Buffer& Buffer::assign(const void* source, std::size_t size) {
  const std::uint8_t* own = static_cast<const Buffer&>(*this).data();
  if (source != nullptr && source == own) {
    if (m_SizeUsed != size) {
      Diagnose::AssertError::triggerAssert("m_SizeUsed == size", __FILE__, __LINE__);
    }
    return *this;
  }
  if (size > 0) {
    // A source inside the own storage survives resize without keep, since
    // there is room enough for it already.
    resize(size, false, false);
    std::memmove(writableData(), source, size);
  }
  m_SizeUsed = size;
  return *this;
}

Buffer& Buffer::append(const void* source, std::size_t length) {
  if (length == 0) return *this;  // also on a buffer that has no storage yet
  // Appending part of the own content: find it again after a reallocation.
  const std::uint8_t* own = static_cast<const Buffer&>(*this).data();
  const bool fromSelf = liesWithin(source, length, own, m_SizeUsed);
  const std::size_t offset =
      fromSelf ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(source) - own) : 0;
  resize(m_SizeUsed + length, true, false);
  std::uint8_t* target = writableData();
  if (fromSelf) source = target + offset;
  std::memmove(target + m_SizeUsed, source, length);
  m_SizeUsed += length;
  return *this;
}

int Buffer::compare(const void* other, std::size_t length) const noexcept {
  const std::size_t common = std::min(m_SizeUsed, length);
  if (common > 0) {
    const int order = std::memcmp(data(), other, common);
    if (order != 0) return order;
  }
  if (m_SizeUsed == length) return 0;
  return m_SizeUsed < length ? -1 : 1;
}

bool Buffer::isEqual(const void* other, std::size_t length) const noexcept {
  return compare(other, length) == 0;
}

bool Buffer::isEqual(const Buffer& other) const noexcept {
  return compare(other.data(), other.size()) == 0;
}

bool Buffer::isEqualConstantTime(const void* other, std::size_t length) const noexcept {
  return isEqualInConstantTime(data(), m_SizeUsed, other, length);
}

const std::uint8_t* Buffer::at(std::size_t offset) const {
  if (offset >= m_SizeUsed) {
    zqtc::out_of_range e(__FILE__, __LINE__, "offset ($offset$) >= size_used ($size_used$)");
    e << zqtc::msgarg_uint64("offset", offset) << zqtc::msgarg_uint64("size_used", m_SizeUsed);
    zqtc::raise_exception(e);
  }
  return data() + offset;
}

std::uint8_t* Buffer::at(std::size_t offset) {
  static_cast<const Buffer&>(*this).at(offset);
  return writableData() + offset;
}

void Buffer::copyTo(void* destination, std::size_t destinationSize) const {
  const std::uint8_t* own = data();
  if (own == nullptr || m_SizeUsed == 0) return;
  if (destinationSize < m_SizeUsed) {
    zqtc::out_of_range e(__FILE__, __LINE__,
                         "outbuffer for copyTo is not big enough to hold the whole Buffer content "
                         "(size_used: $size$ > size: $size2$)");
    e << zqtc::msgarg_uint64("size", m_SizeUsed) << zqtc::msgarg_uint64("size2", destinationSize);
    zqtc::raise_exception(e);
  }
  std::memcpy(destination, own, m_SizeUsed);
}

void Buffer::removeFront(std::size_t count) {
  if (count == 0) return;
  if (count > m_SizeUsed) {
    zqtc::length_error e(__FILE__, __LINE__, "size ($size$) > size_used ($size_used$)");
    e << zqtc::msgarg_uint64("size", count) << zqtc::msgarg_uint64("size_used", m_SizeUsed);
    zqtc::raise_exception(e);
  }
  if (count == m_SizeUsed) {
    clear(false);
    return;
  }
  std::uint8_t* p = writableData();
  std::memmove(p, p + count, m_SizeUsed - count);
  m_SizeUsed -= count;
}

void Buffer::setSizeUsed(std::size_t size) {
  if (size > m_SizeReserved) {
    zqtc::length_error e(__FILE__, __LINE__,
                         "new size ($size_used$) bigger then available size ($size_reserved$)");
    e << zqtc::msgarg_uint64("size_used", size)
      << zqtc::msgarg_uint64("size_reserved", m_SizeReserved);
    zqtc::raise_exception(e);
  }
  m_SizeUsed = size;
}

void Buffer::resizeInPlace(std::size_t size, bool keep, std::size_t limit, bool fixedKind) {
  if (size > limit) {
    if (fixedKind) {
      zqtc::length_error e(__FILE__, __LINE__,
                           "Can't resize FixedSizeBuffer to size > BufSize (size: $size$, "
                           "BufferSize: $BufSize$)");
      e << zqtc::msgarg_uint64("BufSize", limit) << zqtc::msgarg_uint64("size", size);
      zqtc::raise_exception(e);
    }
    zqtc::length_error e(__FILE__, __LINE__,
                         "Can't resize ReferenceBuffer to size > BufferSize (size: $size$, "
                         "BufferSize: $BufferSize$)");
    e << zqtc::msgarg_uint64("BufferSize", limit) << zqtc::msgarg_uint64("size", size);
    zqtc::raise_exception(e);
  }
  if (size == 0) return;
  m_SizeUsed = keep ? std::min(size, m_SizeUsed) : 0;
}

// ---- DynamicBuffer ----

DynamicBuffer::DynamicBuffer() noexcept : Buffer(0, 0), m_Allocator(&Crypto::getAllocator()) {}

DynamicBuffer::DynamicBuffer(zqtc::allocator& a, std::size_t size) : Buffer(0, 0), m_Allocator(&a) {
  resize(size, false, false);
}

DynamicBuffer::DynamicBuffer(std::size_t size) : DynamicBuffer(Crypto::getAllocator(), size) {}

DynamicBuffer::~DynamicBuffer() { clear(true); }

Buffer& DynamicBuffer::assign(const Buffer& other) {
  return Buffer::assign(other.data(), other.size());
}

void DynamicBuffer::clear(bool release) noexcept {
  m_SizeUsed = 0;
  if (m_Data == nullptr || !release) return;
  if (m_Wipe) wipeMemory(m_Data, m_SizeReserved);
  zqtc::allocator::deallocate(*m_Allocator, m_Data);
  m_Data = nullptr;
  m_SizeReserved = 0;
}

void DynamicBuffer::resize(std::size_t size, bool keep, bool exact) {
  if (m_SizeReserved < size || (exact && size != m_SizeReserved)) {
    auto* block = size > 0
                      ? static_cast<std::uint8_t*>(zqtc::allocator::allocate(*m_Allocator, size))
                      : nullptr;
    if (keep && m_SizeUsed > 0) {
      m_SizeUsed = std::min(m_SizeUsed, size);
      if (m_SizeUsed > 0) std::memcpy(block, m_Data, m_SizeUsed);
    }
    if (m_Data != nullptr) {
      if (m_Wipe) wipeMemory(m_Data, m_SizeReserved);
      zqtc::allocator::deallocate(*m_Allocator, m_Data);
    }
    m_Data = block;
    m_SizeReserved = size;
  }
  if (!keep) m_SizeUsed = 0;
}

// ---- ReferenceBuffer ----

ReferenceBuffer::ReferenceBuffer(const char* text) noexcept
    : ReferenceBuffer(text, text != nullptr ? std::strlen(text) : 0) {}

Buffer& ReferenceBuffer::assign(const Buffer& other) {
  m_Data = other.data();
  m_SizeReserved = other.capacity();
  m_SizeUsed = other.size();
  return *this;
}

}  // namespace Crypto
