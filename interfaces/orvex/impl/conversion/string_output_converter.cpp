// The rows of the character columns and of ALPHANUM: one converter per host
// type (string_converters.h).
#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/converter_rows.h"
#include "interfaces/orvex/impl/conversion/string_converters.h"

namespace ORVEX::Conversion {
namespace {

using namespace StringConverters;

constexpr RowEntry CHARACTER_ENTRIES[] = {
    {ORVEX_HOSTTYPE_BINARY, &toBinary},
    {ORVEX_HOSTTYPE_ASCII, &toLatin1<false>},
    {ORVEX_HOSTTYPE_UTF8, &toUTF8},
    {ORVEX_HOSTTYPE_CESU8, &toCESU8},
    {ORVEX_HOSTTYPE_UCS2_BE, &toUCS2<false, true>},
    {ORVEX_HOSTTYPE_UCS2_LE, &toUCS2<false, false>},
    {ORVEX_HOSTTYPE_UCS4_BE, &toUCS4<false, true>},
    {ORVEX_HOSTTYPE_UCS4_LE, &toUCS4<false, false>},
    {ORVEX_HOSTTYPE_UINT1, &toInteger<std::uint8_t>},
    {ORVEX_HOSTTYPE_INT1, &toInteger<std::int8_t>},
    {ORVEX_HOSTTYPE_UINT2, &toInteger<std::uint16_t>},
    {ORVEX_HOSTTYPE_INT2, &toInteger<std::int16_t>},
    {ORVEX_HOSTTYPE_UINT4, &toInteger<std::uint32_t>},
    {ORVEX_HOSTTYPE_INT4, &toInteger<std::int32_t>},
    {ORVEX_HOSTTYPE_UINT8, &toInteger<std::uint64_t>},
    {ORVEX_HOSTTYPE_INT8, &toInteger<std::int64_t>},
    {ORVEX_HOSTTYPE_DOUBLE, &toDouble},
    {ORVEX_HOSTTYPE_FLOAT, &toFloat},
    {ORVEX_HOSTTYPE_DATE, &toDate},
    {ORVEX_HOSTTYPE_TIME, &toTime},
    {ORVEX_HOSTTYPE_TIMESTAMP, &toTimestamp},
    {ORVEX_HOSTTYPE_NUMERIC, &toNumeric},
    {ORVEX_HOSTTYPE_DECIMAL, &toDecimal},
    {ORVEX_HOSTTYPE_DECFLOAT_IBM, &toDecFloat<false>},
    {ORVEX_HOSTTYPE_DECFLOAT_INTEL, &toDecFloat<true>},
};

// ALPHANUM writes Latin-1 for all three 8-bit host types.
constexpr RowEntry ALPHANUM_ENTRIES[] = {
    {ORVEX_HOSTTYPE_ASCII, &toLatin1<true>},        {ORVEX_HOSTTYPE_UTF8, &toLatin1<true>},
    {ORVEX_HOSTTYPE_CESU8, &toLatin1<true>},        {ORVEX_HOSTTYPE_UCS2_BE, &toUCS2<true, true>},
    {ORVEX_HOSTTYPE_UCS2_LE, &toUCS2<true, false>}, {ORVEX_HOSTTYPE_UCS4_BE, &toUCS4<true, true>},
    {ORVEX_HOSTTYPE_UCS4_LE, &toUCS4<true, false>},
};

}  // namespace

const ConverterRow CHARACTER_CONVERTERS = makeRow(CHARACTER_ENTRIES);
const ConverterRow ALPHANUM_CONVERTERS = makeRow(ALPHANUM_ENTRIES);

}  // namespace ORVEX::Conversion
