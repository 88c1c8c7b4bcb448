// The output conversion dispatcher.
#include "interfaces/orvex/impl/conversion/data_conversion.h"

#include "interfaces/orvex/impl/conversion/dispatch_matrix.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {

std::uint32_t remappedTypeCode(std::uint32_t typeCode, const ConversionOptions& options) noexcept {
  if (options.connectionItem == nullptr) return typeCode;
  // Only these codes depend on the data format version.
  if (typeCode != ORVEX_SQLTYPE_ALPHANUM && typeCode != ORVEX_SQLTYPE_DATE &&
      typeCode != ORVEX_SQLTYPE_TIME) {
    return typeCode;
  }
  const std::uint8_t version = options.connectionItem->dataFormatVersion();
  if (typeCode == ORVEX_SQLTYPE_ALPHANUM && version <= 3) return ORVEX_SQLTYPE_NVARCHAR;
  if (version >= 3) {
    if (typeCode == ORVEX_SQLTYPE_DATE) return ORVEX_SQLTYPE_DAYDATE;
    if (typeCode == ORVEX_SQLTYPE_TIME) return ORVEX_SQLTYPE_SECONDTIME;
  }
  return typeCode;
}

std::int64_t convertDatabaseToHostValue(std::int32_t typeCode, const DatabaseValue& value,
                                        std::int32_t hostType, HostVariable& host,
                                        const ConversionOptions& options) {
  const OutputConverter converter = findOutputConverter(
      remappedTypeCode(static_cast<std::uint32_t>(typeCode), options), hostType);
  if (converter == nullptr) raiseInvalidHostType(__FILE__, __LINE__, options);
  return converter(value, host, options);
}

}  // namespace ORVEX::Conversion
