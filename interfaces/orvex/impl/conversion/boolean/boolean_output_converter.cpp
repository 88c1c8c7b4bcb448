// The output converters of BOOLEAN columns: the wire byte (0 false, 1
// NULL, 2 true) becomes a TINYINT value, 0 for false, 1 for true and 2 for
// any other byte, delivered by the TINYINT converter of the same host type
// (so true reads as 1 and as the text "1").
#include <cstdint>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/converter_rows.h"
#include "interfaces/orvex/impl/conversion/host_delivery.h"

namespace ORVEX::Conversion {
namespace {

template <std::int32_t Host>
ORVEX_Retcode fromBoolean(const DatabaseValue& value, HostVariable& host,
                          const ConversionOptions& options) {
  const std::uint8_t b = value.value[0];
  if (b == 1) {
    setIndicator(host, -1);
    return ORVEX_OK;
  }
  const std::uint8_t tinyint[2] = {1, static_cast<std::uint8_t>(b == 0 ? 0 : b == 2 ? 1 : 2)};
  DatabaseValue v;
  v.value = tinyint;
  return TINYINT_CONVERTERS[Host](v, host, options);
}

#define ORVEX_BOOLEAN_ENTRY(host) {host, &fromBoolean<host>}
constexpr RowEntry BOOLEAN_ENTRIES[] = {
    ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_ASCII),        ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_UTF8),
    ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_CESU8),        ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_UINT1),
    ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_INT1),         ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_UINT2),
    ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_INT2),         ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_UINT4),
    ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_INT4),         ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_UINT8),
    ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_INT8),         ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_DOUBLE),
    ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_FLOAT),        ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_NUMERIC),
    ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_DECIMAL),      ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_DECFLOAT_IBM),
    ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_DECFLOAT_INTEL), ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_UCS2_BE),
    ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_UCS2_LE),      ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_UCS4_BE),
    ORVEX_BOOLEAN_ENTRY(ORVEX_HOSTTYPE_UCS4_LE),
};
#undef ORVEX_BOOLEAN_ENTRY

}  // namespace

const ConverterRow BOOLEAN_CONVERTERS = makeRow(BOOLEAN_ENTRIES);

}  // namespace ORVEX::Conversion
