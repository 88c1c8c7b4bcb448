#include "interfaces/orvex/impl/translators/parameter.h"

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/decimal_host_variable.h"
#include "interfaces/orvex/impl/trace/host_type_size.h"

namespace ORVEX::Conversion {

std::int64_t Parameter::variableBytesLength() const noexcept {
  switch (hostType) {
    case ORVEX_HOSTTYPE_BINARY:
    case ORVEX_HOSTTYPE_ASCII:
    case ORVEX_HOSTTYPE_UTF8:
    case ORVEX_HOSTTYPE_UCS2_BE:
    case ORVEX_HOSTTYPE_UCS2_LE:
    case ORVEX_HOSTTYPE_BRISC_STREAM:
    case ORVEX_HOSTTYPE_ASCII_7BIT:
    case ORVEX_HOSTTYPE_DECFLOAT_IBM:
    case ORVEX_HOSTTYPE_CESU8:
    case ORVEX_HOSTTYPE_UCS4_BE:
    case ORVEX_HOSTTYPE_UCS4_LE:
    case ORVEX_HOSTTYPE_DECFLOAT_INTEL:
      return bufferLength;
    case ORVEX_HOSTTYPE_DECIMAL:
      // The packed field of a precision given in the buffer length.
      return isDecimalLengthWord(bufferLength) ? (((bufferLength >> 8) & 0xFF) + 2) / 2
                                               : bufferLength;
    default:
      return -1;
  }
}

}  // namespace ORVEX::Conversion
