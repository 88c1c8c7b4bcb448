// The rows of the families whose converters are not built yet: DATE, TIME
// and TIMESTAMP, BOOLEAN and the DAYDATE family. The matrix accepts their
// host types as the families will; each raises runtime error 4 until its
// converter exists.
#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/converter_rows.h"
#include "interfaces/orvex/impl/conversion/pending_converter.h"

namespace ORVEX::Conversion {
namespace {

// The host types of the integer columns (TINYINT to INT).
constexpr std::int32_t INTEGER_HOSTS[] = {
    ORVEX_HOSTTYPE_ASCII,   ORVEX_HOSTTYPE_UTF8,    ORVEX_HOSTTYPE_CESU8,
    ORVEX_HOSTTYPE_UINT1,   ORVEX_HOSTTYPE_INT1,    ORVEX_HOSTTYPE_UINT2,
    ORVEX_HOSTTYPE_INT2,    ORVEX_HOSTTYPE_UINT4,   ORVEX_HOSTTYPE_INT4,
    ORVEX_HOSTTYPE_UINT8,   ORVEX_HOSTTYPE_INT8,    ORVEX_HOSTTYPE_DOUBLE,
    ORVEX_HOSTTYPE_FLOAT,   ORVEX_HOSTTYPE_NUMERIC, ORVEX_HOSTTYPE_UCS2_BE,
    ORVEX_HOSTTYPE_UCS2_LE, ORVEX_HOSTTYPE_DECIMAL, ORVEX_HOSTTYPE_DECFLOAT_IBM,
    ORVEX_HOSTTYPE_UCS4_BE, ORVEX_HOSTTYPE_UCS4_LE, ORVEX_HOSTTYPE_DECFLOAT_INTEL,
};

constexpr std::int32_t DATE_TIME_HOSTS[] = {
    ORVEX_HOSTTYPE_ASCII,   ORVEX_HOSTTYPE_UTF8,    ORVEX_HOSTTYPE_CESU8,
    ORVEX_HOSTTYPE_DATE,    ORVEX_HOSTTYPE_TIME,    ORVEX_HOSTTYPE_TIMESTAMP,
    ORVEX_HOSTTYPE_UCS2_BE, ORVEX_HOSTTYPE_UCS2_LE, ORVEX_HOSTTYPE_UCS4_BE,
    ORVEX_HOSTTYPE_UCS4_LE,
};

constexpr std::int32_t DAYDATE_EXTRA_HOSTS[] = {
    ORVEX_HOSTTYPE_ASCII_7BIT, ORVEX_HOSTTYPE_UINT1, ORVEX_HOSTTYPE_INT1,
    ORVEX_HOSTTYPE_UINT2,      ORVEX_HOSTTYPE_INT2,  ORVEX_HOSTTYPE_UINT4,
    ORVEX_HOSTTYPE_INT4,       ORVEX_HOSTTYPE_UINT8, ORVEX_HOSTTYPE_INT8,
};

constexpr char DATE_TIME_FEATURE[] = "output conversion of DATE, TIME and TIMESTAMP columns";
constexpr char BOOLEAN_FEATURE[] = "output conversion of BOOLEAN columns";
constexpr char DAYDATE_FEATURE[] =
    "output conversion of LONGDATE, SECONDDATE, DAYDATE and SECONDTIME columns";

template <const char* Feature, std::size_t N>
constexpr void accept(ConverterRow& row, const std::int32_t (&hosts)[N]) noexcept {
  for (const std::int32_t h : hosts) row[static_cast<std::size_t>(h)] = &notYetBuilt<Feature>;
}

template <const char* Feature, std::size_t N>
constexpr ConverterRow pendingRow(const std::int32_t (&hosts)[N], bool packedHosts,
                                  bool packed83Only) noexcept {
  ConverterRow row{};
  accept<Feature>(row, hosts);
  if (packedHosts || packed83Only) row[ORVEX_HOSTTYPE_PACKED_8_3] = &notYetBuilt<Feature>;
  if (packedHosts) row[ORVEX_HOSTTYPE_PACKED_15_3] = &notYetBuilt<Feature>;
  return row;
}

constexpr ConverterRow dayDateRow() noexcept {
  ConverterRow row{};
  accept<DAYDATE_FEATURE>(row, DATE_TIME_HOSTS);
  accept<DAYDATE_FEATURE>(row, DAYDATE_EXTRA_HOSTS);
  return row;
}

}  // namespace

const ConverterRow DATE_TIME_CONVERTERS =
    pendingRow<DATE_TIME_FEATURE>(DATE_TIME_HOSTS, false, false);
const ConverterRow BOOLEAN_CONVERTERS = pendingRow<BOOLEAN_FEATURE>(INTEGER_HOSTS, false, false);
const ConverterRow DAYDATE_FAMILY_CONVERTERS = dayDateRow();

}  // namespace ORVEX::Conversion
