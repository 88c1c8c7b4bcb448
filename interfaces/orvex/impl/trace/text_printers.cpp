// Texts of any encoding written into the trace as UTF-8.
#include "interfaces/orvex/impl/trace/text_printers.h"

#include <cstring>

#include "interfaces/orvex/impl/text/host_length.h"
#include "interfaces/orvex/impl/trace/utf8_trace_writer.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

constexpr std::int64_t ZERO_TERMINATED = -1;

// The byte length of a zero-terminated text of `encoding`: up to the first
// zero unit at a unit-aligned offset.
std::int64_t terminatedLength(std::int32_t encoding, const void* data) noexcept {
  const auto* p = static_cast<const std::uint8_t*>(data);
  const std::int32_t unit = characterUnitSize(encoding);
  if (unit == 1) return static_cast<std::int64_t>(std::strlen(static_cast<const char*>(data)));
  std::int64_t offset = 0;
  for (;; offset += unit) {
    bool zero = true;
    for (std::int32_t i = 0; i < unit; ++i) zero = zero && p[offset + i] == 0;
    if (zero) return offset;
  }
}

// Writes `bytes` bytes of `data` in `encoding`; `asIs` names the encoding
// (besides UTF-8) that is written without conversion.
zqtc::ostream& printText(zqtc::ostream& out, std::int32_t encoding, const void* data,
                         std::int64_t bytes, std::uint64_t limit, std::int32_t asIs) {
  if (data == nullptr) return out << "(null)";
  const auto n = static_cast<std::size_t>(bytes < 0 ? 0 : bytes);
  if (encoding == ORVEX_StringEncodingType::UTF8 || encoding == asIs) {
    return out.write(static_cast<const char*>(data), static_cast<zqtc::streamsize>(n));
  }
  switch (encoding) {
    case ORVEX_StringEncodingType::Ascii:
      support::writeAsUTF8(out, support::ASCIIIterator(data, n), limit);
      break;
    case ORVEX_StringEncodingType::UCS2:
      support::writeAsUTF8(out, support::UCS2BEIterator(data, n & ~std::size_t{1}), limit);
      break;
    case ORVEX_StringEncodingType::UCS2_LE:
      support::writeAsUTF8(out, support::UCS2LEIterator(data, n & ~std::size_t{1}), limit);
      break;
    case ORVEX_StringEncodingType::CESU8:
      support::writeAsUTF8(out, support::CESU8Iterator(data, n), limit);
      break;
    case ORVEX_StringEncodingType::UCS4:
      support::writeAsUTF8(out, support::UCS4BEIterator(data, n), limit);
      break;
    case ORVEX_StringEncodingType::UCS4_LE:
      support::writeAsUTF8(out, support::UCS4LEIterator(data, n), limit);
      break;
    default:
      out << "*** UNSUPPORTED ENCODING(";
      printEncodingName(out, encoding);
      out << ") ***";
  }
  return out;
}

bool isSupported(std::int32_t encoding) noexcept {
  switch (encoding) {
    case ORVEX_StringEncodingType::Ascii:
    case ORVEX_StringEncodingType::UCS2:
    case ORVEX_StringEncodingType::UCS2_LE:
    case ORVEX_StringEncodingType::UTF8:
    case ORVEX_StringEncodingType::CESU8:
    case ORVEX_StringEncodingType::UCS4:
    case ORVEX_StringEncodingType::UCS4_LE:
      return true;
    default:
      return false;
  }
}

// The byte length to print: the text up to its terminator for the
// zero-terminated marker, nothing for other negative lengths.
std::int64_t printedLength(std::int32_t encoding, const void* data, std::int64_t byteLength,
                           std::int64_t terminatedMarker) noexcept {
  if (byteLength >= 0) return byteLength;
  if (byteLength == terminatedMarker && data != nullptr && isSupported(encoding)) {
    return terminatedLength(encoding, data);
  }
  return 0;
}

// Writes `text` after a failure that left the stream bad: the state is
// cleared first, and whatever the stream raises is swallowed.
void writeFailure(zqtc::ostream& out, const char* text) noexcept {
  try {
    out.clear();
    out << text;
  } catch (...) {
  }
}

}  // namespace

zqtc::ostream& printEncodedString(zqtc::ostream& out, const EncodedTextView& text) {
  const std::int64_t bytes =
      printedLength(text.encoding, text.data, text.byteLength, ZERO_TERMINATED);
  return printText(out, text.encoding, text.data, bytes, text.limit,
                   ORVEX_StringEncodingType::UTF8);
}

zqtc::ostream& printEncodedString(zqtc::ostream& out, const EncodedString& text,
                                  std::uint64_t limit) {
  const void* data = text.isNull() ? nullptr : text.buffer();
  return printEncodedString(out, {text.encoding(), data, text.byteLength(), limit});
}

zqtc::ostream& printHostString(zqtc::ostream& out, const HostTextView& text) {
  const std::int64_t bytes =
      printedLength(text.encoding, text.data, text.byteLength, support::NTS_INDICATOR);
  return printText(out, text.encoding, text.data, bytes, text.limit,
                   ORVEX_StringEncodingType::Ascii);
}

zqtc::ostream& printHostValue(zqtc::ostream& out, const HostValueView& value) noexcept {
  try {
    if (value.data == nullptr) return out << "(null)";
    std::int64_t length = 0;
    if (!support::hostLength(value.data, value.encoding, value.indicator, value.bufferLength,
                             length)) {
      return out << "<string could not be printed>";
    }
    // An indicator may tell more than the buffer holds (an output value
    // that was cut): the buffer is never read past its end.
    if (value.bufferLength > 0 && length > value.bufferLength) length = value.bufferLength;
    return printHostString(out, {value.encoding, value.data, length, 0});
  } catch (const std::bad_alloc&) {
    writeFailure(out, "<string value not printed - out of memory>");
  } catch (...) {
    writeFailure(out, "<string value not printed>");
  }
  return out;
}

zqtc::ostream& operator<<(zqtc::ostream& out, const EncodedString& text) {
  return printEncodedString(out, text);
}

}  // namespace ORVEX
