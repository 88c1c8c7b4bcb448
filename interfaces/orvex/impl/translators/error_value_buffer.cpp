#include "interfaces/orvex/impl/translators/error_value_buffer.h"

#include <cstdio>
#include <cstring>

#include "interfaces/orvex/impl/translators/cesu8_conversion.h"

namespace ORVEX::Conversion {

namespace {

constexpr std::uint64_t MAX_TEXT = 1024;
constexpr std::uint64_t KEPT = 973;

}  // namespace

void ErrorValueBuffer::release() noexcept {
  if (text_ != nullptr) zqtc::allocator::deallocate(*allocator_, text_);
  text_ = nullptr;
  allocator_ = nullptr;
}

void ErrorValueBuffer::set(const void* data, std::uint64_t length,
                           ORVEX_StringEncodingType::Encoding encoding,
                           zqtc::allocator& allocator) {
  release();
  const auto* begin = static_cast<const std::uint8_t*>(data);
  const std::uint8_t* end = begin + (data != nullptr ? length : 0);
  bool copy = false;
  bool converts = true;
  SourceEncoding source = SourceEncoding::ASCII;
  switch (encoding) {
    case ORVEX_StringEncodingType::Ascii:
      break;
    case ORVEX_StringEncodingType::UTF8:
      source = SourceEncoding::UTF8;
      converts = isValidCESU8(begin, static_cast<std::uint64_t>(end - begin));
      break;
    case ORVEX_StringEncodingType::CESU8:
      copy = true;
      converts = isValidCESU8(begin, static_cast<std::uint64_t>(end - begin));
      break;
    case ORVEX_StringEncodingType::UCS2:
      source = SourceEncoding::UCS2_BE;
      break;
    case ORVEX_StringEncodingType::UCS2_LE:
      source = SourceEncoding::UCS2_LE;
      break;
    case ORVEX_StringEncodingType::UCS4:
      source = SourceEncoding::UCS4_BE;
      break;
    case ORVEX_StringEncodingType::UCS4_LE:
      source = SourceEncoding::UCS4_LE;
      break;
    default:
      converts = false;
      break;
  }
  if (!converts) end = begin;
  const CESU8Scan scan = copy ? CESU8Scan{static_cast<std::uint64_t>(end - begin), false}
                              : scanCESU8Length(source, begin, end);
  // The whole text is converted first; a long one is cut afterwards.
  auto* text = static_cast<char*>(zqtc::allocator::allocate(allocator, scan.length + 1));
  auto* out = reinterpret_cast<std::uint8_t*>(text);
  if (copy) {
    if (scan.length != 0) std::memcpy(out, begin, scan.length);
  } else {
    writeCESU8(source, begin, end, scan.sevenBit, out);
  }
  if (scan.length > MAX_TEXT) {
    // The notice fits in the bytes cut off: 973 + 19 + 20 digits + 12 < 1025.
    std::snprintf(text + KEPT, static_cast<std::size_t>(scan.length + 1 - KEPT),
                  "      ***TRUNCATED(%llu bytes left)",
                  static_cast<unsigned long long>(scan.length - KEPT));
  } else {
    text[scan.length] = 0;
  }
  text_ = text;
  allocator_ = &allocator;
}

}  // namespace ORVEX::Conversion
