// Test helpers of the property maps and the trace: texts in every encoding, written by
// rules of their own (not by the library's conversion engine), and the text
// a stream received.
#pragma once

#include <cstdint>
#include <string>

#include "interfaces/orvex/string_encoding_type.h"
#include "zqt/base/allocator.h"
#include "zqt/base/sstream.h"

namespace ORVEX::testing {

using Enc = ORVEX_StringEncodingType;

// The allocator of the tests' strings and maps.
inline zqtc::allocator& heap() { return zqtc::allocator::get_malloc_allocator(); }

inline constexpr Enc::Encoding ALL_ENCODINGS[] = {Enc::Ascii, Enc::UCS2, Enc::UCS2_LE, Enc::UTF8,
                                                  Enc::CESU8, Enc::UCS4, Enc::UCS4_LE};

inline void putUnits(std::string& out, std::uint32_t unit, int width, bool bigEndian) {
  for (int i = 0; i < width; ++i) {
    const int shift = 8 * (bigEndian ? width - 1 - i : i);
    out += static_cast<char>((unit >> shift) & 0xFF);
  }
}

inline void putUTF8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The bytes of `text` in `encoding` (ASCII holds characters up to U+00FF).
inline std::string encodeText(const std::u32string& text, Enc::Encoding encoding) {
  std::string out;
  for (const char32_t c : text) {
    switch (encoding) {
      case Enc::Ascii:
        out += static_cast<char>(c);
        break;
      case Enc::UTF8:
        putUTF8(out, c);
        break;
      case Enc::CESU8:
        if (c >= 0x10000) {
          putUTF8(out, 0xD800 + ((c - 0x10000) >> 10));
          putUTF8(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
          putUTF8(out, c);
        }
        break;
      case Enc::UCS2:
      case Enc::UCS2_LE:
        if (c >= 0x10000) {
          putUnits(out, 0xD800 + ((c - 0x10000) >> 10), 2, encoding == Enc::UCS2);
          putUnits(out, 0xDC00 + ((c - 0x10000) & 0x3FF), 2, encoding == Enc::UCS2);
        } else {
          putUnits(out, c, 2, encoding == Enc::UCS2);
        }
        break;
      default:
        putUnits(out, c, 4, encoding == Enc::UCS4);
    }
  }
  return out;
}

inline std::u32string widen(const char* text) {
  std::u32string out;
  for (const char* p = text; *p != 0; ++p)
    out += static_cast<char32_t>(static_cast<unsigned char>(*p));
  return out;
}

// A string stream on the malloc allocator and the text it received.
class CapturedStream {
 public:
  CapturedStream() : out_(zqtc::allocator::get_malloc_allocator()) {}
  zqtc::ostream& out() noexcept { return out_; }
  std::string text() {
    const auto s = out_.str();
    return std::string(s.data(), s.size());
  }

 private:
  zqtc::ostringstream out_;
};

}  // namespace ORVEX::testing
