// The value length header and the NULL test of character and binary values.
#include "interfaces/orvex/impl/conversion/value_length_header.h"

#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"

namespace ORVEX::Conversion {

const std::uint8_t* readLengthHeader(
    const std::uint8_t* value, std::uint32_t& length,
    CheckedRuntimeErrorIndex<std::int32_t, const char*, const char*> index,
    const ConversionOptions& options) {
  const std::uint8_t lead = value[0];
  if (lead <= 245) {
    length = lead;
    return value + 1;
  }
  switch (lead) {
    case 246:
      length = value[1] | (std::uint32_t{value[2]} << 8);
      return value + 3;
    case 247:
      length = value[1] | (std::uint32_t{value[2]} << 8) | (std::uint32_t{value[3]} << 16) |
               (std::uint32_t{value[4]} << 24);
      return value + 5;
    case NULL_LENGTH_HEADER:
      length = 0;
      return nullptr;
    default:
      raiseConversionFailed(__FILE__, __LINE__, index, options);
  }
}

ValueBytes readValueBytes(const DatabaseValue& value, const ConversionOptions& options) {
  if (options.hasLengthHeader) {
    std::uint32_t length = 0;
    const std::uint8_t* data =
        readLengthHeader(value.value, length, RuntimeError::CONVERSION_FROM_TYPE_FAILED, options);
    return {data, length, data == nullptr};
  }
  if (value.length == 0) return {value.value, 0, false};
  return {value.value, value.length, value.value[0] == NULL_LENGTH_HEADER};
}

}  // namespace ORVEX::Conversion
