// ORVEX::Conversion::ErrorValueBuffer: the text of a value quoted by a
// conversion error, held as zero-terminated CESU-8 on an allocator.
//
// A text whose CESU-8 form is longer than 1,024 bytes keeps its first 973
// bytes followed by "      ***TRUNCATED(<bytes left out> bytes left)".
// Host data that cannot be converted gives the empty text. Move-free and
// copy-free: the record owns its text.
#pragma once

#include <cstdint>

#include "interfaces/orvex/string_encoding_type.h"
#include "zqt/base/allocator.h"

namespace ORVEX::Conversion {

class ErrorValueBuffer {
 public:
  ErrorValueBuffer() noexcept = default;
  ErrorValueBuffer(const ErrorValueBuffer&) = delete;
  ErrorValueBuffer& operator=(const ErrorValueBuffer&) = delete;
  ~ErrorValueBuffer() { release(); }

  // Replaces the text with `length` bytes of `data` in `encoding` (ASCII,
  // UTF-8, CESU-8, UCS-2 and UCS-4 of either byte order) as CESU-8 on
  // `allocator`. Raises zqtc::bad_alloc when memory runs out (the record
  // then holds no text).
  void set(const void* data, std::uint64_t length, ORVEX_StringEncodingType::Encoding encoding,
           zqtc::allocator& allocator);

  // The text; "" when none was set.
  const char* text() const noexcept { return text_ != nullptr ? text_ : ""; }

 private:
  void release() noexcept;

  char* text_ = nullptr;  // owned, from allocator_
  zqtc::allocator* allocator_ = nullptr;
};

}  // namespace ORVEX::Conversion
