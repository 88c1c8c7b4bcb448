// The output conversion dispatcher.
#include "interfaces/orvex/impl/conversion/data_conversion.h"

#include "interfaces/orvex/impl/conversion/dispatch_matrix.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/conversion/value_metadata.h"

namespace ORVEX::Conversion {

std::int64_t convertDatabaseToHostValue(std::int32_t typeCode, const DatabaseValue& value,
                                        std::int32_t hostType, HostVariable& host,
                                        const ConversionOptions& options) {
  const OutputConverter converter = findOutputConverter(
      remappedTypeCode(static_cast<std::uint32_t>(typeCode), options), hostType);
  if (converter == nullptr) raiseInvalidHostType(__FILE__, __LINE__, options);
  return converter(value, host, options);
}

OutputConverter versionIndependentConverter(std::uint32_t typeCode,
                                            std::int32_t hostType) noexcept {
  return remapsByVersion(typeCode) ? nullptr : findOutputConverter(typeCode, hostType);
}

OutputConverter ValueMetaData::plannedConverter(std::int32_t hostType) const noexcept {
  if (plannedHostType_ != hostType || plannedTypeCode_ != typeCode_) {
    plannedConverter_ = versionIndependentConverter(typeCode_, hostType);
    plannedTypeCode_ = typeCode_;
    plannedHostType_ = hostType;
  }
  return plannedConverter_;
}

}  // namespace ORVEX::Conversion
