// Crypto::Primitive::Base64: bytes to base64 text and back (RFC 4648), in
// the standard alphabet ("+", "/", "=" padding) or the URL-safe one ("-",
// "_", no padding on output). The text never has line breaks.
//
// Decoding writes exactly the output length the caller asks for: the caller
// checks the text (checkInput with forDecoding) and works out the length
// from the text length and its trailing "=" (decodedLength). "=" decodes as
// 0 wherever it stands, so the output length alone decides how many bytes
// the last group gives. A character of the other alphabet is invalid.
//
// Failures raise: zqtc::invalid_argument "input is NULL", "size is 0",
// "invalid size"; zqtc::runtime_error "failed to decode" for a character
// outside the alphabet (the groups before it are already written);
// zqtc::logic_error "out_end - out" when the output length does not fit the
// text. Stateless; any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/string.h"

namespace Crypto {
class DynamicBuffer;
}

namespace Crypto::Primitive {

class Base64 {
 public:
  // Raises for a null input or a size of 0, and with forDecoding for a size
  // that is not a multiple of 4.
  static void checkInput(const void* input, std::size_t size, bool forDecoding);

  // Replaces the content of `output` with the base64 text of the `size`
  // bytes at `input`.
  static void encode(const void* input, std::size_t size, zqtc::string& output,
                     bool urlSafe = false);

  // Decodes `textLength` characters into exactly `outputLength` bytes.
  static void decode(const char* text, std::size_t textLength, void* output,
                     std::size_t outputLength, bool urlSafe = false);

  // The byte count a text of `textLength` characters holds: three per
  // group, less one for each trailing "="; 0 for a null text. A third
  // trailing "=" raises zqtc::invalid_argument "invalid padding".
  static std::size_t decodedLength(const char* text, std::size_t textLength);
  // Checks the text (checkInput for decoding) and decodes it in the
  // standard alphabet into `output` (its content replaced; with `terminate`
  // one zero byte follows the bytes, outside the used size).
  static void decodeToBuffer(const char* text, std::size_t textLength, DynamicBuffer& output,
                             bool terminate);
};

}  // namespace Crypto::Primitive
