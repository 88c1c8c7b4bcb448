// The value length header and the NULL test of character and binary values.
#include "interfaces/orvex/impl/conversion/value_length_header.h"

#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"

namespace ORVEX::Conversion {

const std::uint8_t* readLengthHeader(
    const std::uint8_t* value, const std::uint8_t* end, std::uint32_t& length,
    CheckedRuntimeErrorIndex<std::int32_t, const char*, const char*> index,
    const ConversionOptions& options) {
  const WireTypes::LengthHeader header = WireTypes::readLengthHeader(value, end);
  length = header.length;
  if (header.isValue()) return value + header.size;
  if (header.isNull()) return nullptr;
  raiseConversionFailed(__FILE__, __LINE__, index, options);
}

ValueBytes readValueBytes(const DatabaseValue& value, const ConversionOptions& options) {
  if (options.hasLengthHeader) {
    // A length of 0: the field was bounded where it was found; the header
    // reads no more bytes than its first byte announces.
    const bool bounded = value.length != 0;
    const std::uint8_t* end =
        value.value == nullptr
            ? nullptr
            : value.value + (bounded ? value.length : WireTypes::LENGTH_HEADER_MAX_SIZE);
    const WireTypes::LengthHeader header = WireTypes::readLengthHeader(value.value, end);
    if (header.isNull()) return {nullptr, 0, true};
    if (header.failed() || (bounded && !header.fitsWithin(value.length))) {
      raiseConversionFailed(__FILE__, __LINE__, RuntimeError::CONVERSION_FROM_TYPE_FAILED, options);
    }
    return {value.value + header.size, header.length, false};
  }
  if (value.length == 0) return {value.value, 0, false};
  return {value.value, value.length, value.value[0] == NULL_LENGTH_HEADER};
}

}  // namespace ORVEX::Conversion
