// The start of the character converters.
#include "interfaces/orvex/impl/conversion/character/character_value.h"

#include <cstring>

#include "interfaces/orvex/impl/conversion/host_delivery.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/conversion/value_length_header.h"
#include "interfaces/orvex/impl/text/character_iterators.h"

namespace ORVEX::Conversion {

CharacterText readCharacterText(const DatabaseValue& value, HostVariable& host,
                                const ConversionOptions& options, bool alphanum,
                                AlphanumField& field) {
  const ValueBytes bytes = readValueBytes(value, options);
  if (bytes.isNull) {
    setIndicator(host, -1);
    return {nullptr, 0, true, ORVEX_OK};
  }
  CharacterText text{bytes.data, bytes.length, false, ORVEX_OK};
  if (alphanum && text.length > 0) {
    const std::uint8_t prefix = text.data[0];
    ++text.data;
    --text.length;
    const std::size_t width = prefix & 0x7F;
    if ((prefix & 0x80) != 0 && text.length < width) {
      const std::size_t pad = width - text.length;
      std::memset(field.text, '0', pad);
      if (text.length != 0) std::memcpy(field.text + pad, text.data, text.length);
      text.data = reinterpret_cast<const std::uint8_t*>(field.text);
      text.length = width;
    }
  }
  return text;
}

void positionText(CharacterText& text, const ConversionOptions& options, bool ownBlankRule) {
  if (options.startPosition >= 2) {
    const auto skip = static_cast<std::uint64_t>(options.startPosition - 1);
    if (skip >= text.length) {
      text = {nullptr, 0, true, ORVEX_NO_DATA_FOUND};
      return;
    }
    std::size_t at = 0;
    std::uint64_t passed = 0;
    while (passed < skip && at < text.length) {
      const auto n = static_cast<std::size_t>(support::UTF8::sequenceLength(text.data[at]));
      if (n == 0 || n > text.length - at)
        raiseConversionFailed(__FILE__, __LINE__, RuntimeError::CONVERSION_FROM_TYPE_FAILED,
                              options);
      at += n;
      ++passed;
    }
    if (passed < skip) {
      text = {nullptr, 0, true, ORVEX_NO_DATA_FOUND};
      return;
    }
    text.data += at;
    text.length -= at;
  }
  if (options.chopBlanks && !ownBlankRule) {
    while (text.length > 0 && text.data[text.length - 1] == 0x20) --text.length;
  }
}

void positionBytes(CharacterText& text, const ConversionOptions& options) {
  if (options.startPosition >= 2) {
    const auto skip = static_cast<std::uint64_t>(options.startPosition - 1);
    if (skip >= text.length) {
      text = {nullptr, 0, true, ORVEX_NO_DATA_FOUND};
      return;
    }
    text.data += skip;
    text.length -= static_cast<std::size_t>(skip);
  }
  if (options.chopBlanks) {
    while (text.length > 0 && text.data[text.length - 1] == 0x20) --text.length;
  }
}

}  // namespace ORVEX::Conversion
