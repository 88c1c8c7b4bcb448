// The authentication token and the parameters a token is written from.
//
// Every logon message, in both directions, is one token: a counted list of
// length-prefixed byte strings, which may nest.
//
//   token     = count(2) parameter{count}        count 1..255: the count
//                                                byte, then a zero byte
//   parameter = length-header data               the data is length bytes
//   nested    = a parameter whose data is itself a complete token
//
// Length headers, by their first byte (the writer produces the first two
// forms only; the reader takes them all):
//
//   | first byte  | header | length                          |
//   |-------------|--------|---------------------------------|
//   | 0x00..0xF5  | 1      | the byte (0..245)               |
//   | 0xFF        | 3      | next two bytes, high byte first |
//   | 0xF6        | 3      | next two bytes, low byte first  |
//   | 0xF7        | 5      | next four bytes, low byte first |
//   | 0xF8..0xFE  | 1      | the byte (248..254)             |
//
// A whole token is 3 to 1,048,576 bytes; one written parameter, nested
// lists included, holds at most 65,535 data bytes. Parameters carry no type:
// their position gives their meaning.
//
// Writing: a sender builds a top-level CodecParameterCollection, adds
// parameters and nested collections, and writes it into a crypto buffer
// (which wipes what it held). A CodecParameterReference does not own its
// bytes: they must stay unchanged until the collection is written. The
// writer raises zqtc::null_pointer, zqtc::out_of_range and
// zqtc::overflow_error for what it cannot encode (see each operation).
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/shared/common/buffer.h"
#include "zqt/base/allocated_ptr.h"
#include "zqt/base/allocator.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace Authentication {

// The largest token, on reading and on writing.
inline constexpr std::size_t kMaxTokenSize = 0x100000;
// The largest data of one written parameter (the 3-byte header's limit).
inline constexpr std::size_t kMaxParameterSize = 0xFFFF;
// The most parameters of one token or nested list.
inline constexpr std::size_t kMaxParameterCount = 255;
// The longest length the 1-byte header of the writer holds.
inline constexpr std::size_t kMaxShortLength = 245;

// 1 for a length of at most 245, else 3.
std::size_t getLengthHeaderSize(std::size_t length) noexcept;
// Appends the writer's header of `length` (at most 65,535): one byte, or
// 0xFF and the two low bytes, high byte first.
void writeLengthHeader(std::size_t length, Crypto::Buffer& buffer);

// Anything that can be written into a token.
class CodecParameter {
 public:
  virtual ~CodecParameter() = default;
  // The bytes this parameter occupies in a token, its header included.
  virtual std::size_t getEncodedSize() const = 0;
  // Appends header and data; `buffer` has room for getEncodedSize() more.
  virtual void encode(Crypto::Buffer& buffer) const = 0;

 protected:
  CodecParameter() = default;
  CodecParameter(const CodecParameter&) = default;
};

// A view of `size` bytes owned elsewhere: every parameter the reader finds
// (pointing into the received token) and every byte string the writer sends.
class CodecParameterReference : public CodecParameter, public Crypto::ReferenceBuffer {
 public:
  CodecParameterReference() noexcept = default;
  CodecParameterReference(const void* data, std::size_t size) noexcept
      : Crypto::ReferenceBuffer(data, size) {}
  CodecParameterReference(const CodecParameterReference& other) noexcept
      : CodecParameter(other), Crypto::ReferenceBuffer(other) {}

  // Raises null_pointer "empty pointer for parameter" for a null pointer of
  // a non-zero length, out_of_range "size of parameter bigger then 2 Bytes"
  // from 65,536 bytes on.
  std::size_t getEncodedSize() const override;
  void encode(Crypto::Buffer& buffer) const override;
  // Whether the bytes equal the NUL-terminated `text` without its NUL.
  bool equals(const char* text) const noexcept;
};

// What the reader hands out: the parameters of one token, in token order.
using CodecParameterList = zqtc::vector<CodecParameterReference>;

// One byte held by value: header 0x01 and the byte.
template <class T>
class CodecParameterPOD : public CodecParameter {
  static_assert(sizeof(T) == 1, "only one-byte values are written by value");

 public:
  explicit CodecParameterPOD(T value) noexcept : value_(value) {}
  std::size_t getEncodedSize() const override { return 2; }
  void encode(Crypto::Buffer& buffer) const override {
    const std::uint8_t bytes[2] = {1, static_cast<std::uint8_t>(value_)};
    buffer.append(bytes, sizeof bytes);
  }

 private:
  T value_;
};

// An ordered list of parameters: the top-level token, or (nested) one
// parameter of its parent that holds a token of its own. The collection
// owns its parameters and nested collections, which come from its
// allocator.
class CodecParameterCollection : public CodecParameter {
 public:
  explicit CodecParameterCollection(zqtc::allocator& a, bool nested = false) noexcept;
  CodecParameterCollection(const CodecParameterCollection&) = delete;
  CodecParameterCollection& operator=(const CodecParameterCollection&) = delete;

  // Each appends one view (the bytes are not copied).
  void addParameter(const void* data, std::size_t length);
  void addParameter(const char* text);  // without its NUL
  void addParameter(const zqtc::basic_string<char>& text);
  void addParameter(const Crypto::Buffer& buffer);  // its used bytes
  // A parameter of length 0 (the single byte 0x00).
  void addEmptyParameter();
  // A copy of every view of a reader result, in order.
  void addParameters(const CodecParameterList& views);
  // A one-byte value.
  void addByte(std::uint8_t value);
  // Appends a new, empty nested collection and returns it; it lives as long
  // as this collection.
  CodecParameterCollection& addCollection();

  std::size_t getParameterCount() const noexcept { return parameters_.size(); }

  // Raises out_of_range "no parameters to write" when empty, "too many
  // parameters (>255) parameters to write" above 255, "needed size bigger
  // then max codec size: $codecSize$ > $max$" above 1,048,576 bytes, and, for
  // a nested list, "nested parameter list bigger then 2 Bytes" when its body
  // does not fit the 3-byte header; overflow_error "adding param[$paramNr$]
  // would overflow!" when the sizes wrap around.
  std::size_t getEncodedSize() const override;
  void encode(Crypto::Buffer& buffer) const override;
  // Makes `buffer` hold exactly the token (its old content wiped away).
  void write(Crypto::DynamicBuffer& buffer) const;

 private:
  // The size of the count and the parameters, without a header.
  std::size_t getBodySize() const;
  void append(CodecParameter* parameter);

  zqtc::allocator& allocator_;
  bool nested_;
  zqtc::vector<zqtc::allocated_ptr<CodecParameter>> parameters_;
};

}  // namespace Authentication
