// The rows of the character columns and of ALPHANUM: one converter per host
// type (string_converters.h).
#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/character/string_converters.h"
#include "interfaces/orvex/impl/conversion/converter_rows.h"

namespace ORVEX::Conversion {
namespace {

constexpr RowEntry CHARACTER_ENTRIES[] = {
    {ORVEX_HOSTTYPE_BINARY, &StringConverters::toBinary},
    {ORVEX_HOSTTYPE_ASCII, &StringConverters::toLatin1<false>},
    {ORVEX_HOSTTYPE_UTF8, &StringConverters::toUTF8},
    {ORVEX_HOSTTYPE_CESU8, &StringConverters::toCESU8},
    {ORVEX_HOSTTYPE_UCS2_BE, &StringConverters::toUCS2<false, true>},
    {ORVEX_HOSTTYPE_UCS2_LE, &StringConverters::toUCS2<false, false>},
    {ORVEX_HOSTTYPE_UCS4_BE, &StringConverters::toUCS4<false, true>},
    {ORVEX_HOSTTYPE_UCS4_LE, &StringConverters::toUCS4<false, false>},
    {ORVEX_HOSTTYPE_UINT1, &StringConverters::toInteger<std::uint8_t>},
    {ORVEX_HOSTTYPE_INT1, &StringConverters::toInteger<std::int8_t>},
    {ORVEX_HOSTTYPE_UINT2, &StringConverters::toInteger<std::uint16_t>},
    {ORVEX_HOSTTYPE_INT2, &StringConverters::toInteger<std::int16_t>},
    {ORVEX_HOSTTYPE_UINT4, &StringConverters::toInteger<std::uint32_t>},
    {ORVEX_HOSTTYPE_INT4, &StringConverters::toInteger<std::int32_t>},
    {ORVEX_HOSTTYPE_UINT8, &StringConverters::toInteger<std::uint64_t>},
    {ORVEX_HOSTTYPE_INT8, &StringConverters::toInteger<std::int64_t>},
    {ORVEX_HOSTTYPE_DOUBLE, &StringConverters::toDouble},
    {ORVEX_HOSTTYPE_FLOAT, &StringConverters::toFloat},
    {ORVEX_HOSTTYPE_DATE, &StringConverters::toDate},
    {ORVEX_HOSTTYPE_TIME, &StringConverters::toTime},
    {ORVEX_HOSTTYPE_TIMESTAMP, &StringConverters::toTimestamp},
    {ORVEX_HOSTTYPE_NUMERIC, &StringConverters::toNumeric},
    {ORVEX_HOSTTYPE_DECIMAL, &StringConverters::toDecimal},
    {ORVEX_HOSTTYPE_DECFLOAT_IBM, &StringConverters::toDecFloat<false>},
    {ORVEX_HOSTTYPE_DECFLOAT_INTEL, &StringConverters::toDecFloat<true>},
};

// ALPHANUM writes Latin-1 for all three 8-bit host types.
constexpr RowEntry ALPHANUM_ENTRIES[] = {
    {ORVEX_HOSTTYPE_ASCII, &StringConverters::toLatin1<true>},
    {ORVEX_HOSTTYPE_UTF8, &StringConverters::toLatin1<true>},
    {ORVEX_HOSTTYPE_CESU8, &StringConverters::toLatin1<true>},
    {ORVEX_HOSTTYPE_UCS2_BE, &StringConverters::toUCS2<true, true>},
    {ORVEX_HOSTTYPE_UCS2_LE, &StringConverters::toUCS2<true, false>},
    {ORVEX_HOSTTYPE_UCS4_BE, &StringConverters::toUCS4<true, true>},
    {ORVEX_HOSTTYPE_UCS4_LE, &StringConverters::toUCS4<true, false>},
};

}  // namespace

const ConverterRow CHARACTER_CONVERTERS = makeRow(CHARACTER_ENTRIES);
const ConverterRow ALPHANUM_CONVERTERS = makeRow(ALPHANUM_ENTRIES);

}  // namespace ORVEX::Conversion
