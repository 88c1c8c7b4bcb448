// The TABLE converter: TABLE values are not delivered through the output
// conversion. Only the business-suite SQL mode's probe (a null buffer of
// length 0) is answered, with ORVEX_OK and nothing written, not even the
// indicator; everything else is runtime error 69.
#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/converter_rows.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"

namespace ORVEX::Conversion {
namespace {

ORVEX_Retcode convertTableValue(const DatabaseValue&, HostVariable& host,
                                const ConversionOptions& options) {
  const bool businessSuite = options.connectionItem != nullptr &&
                             options.connectionItem->sqlMode() == BUSINESS_SUITE_SQL_MODE;
  if (businessSuite && host.data == nullptr && host.bufferLength == 0) return ORVEX_OK;
  raiseInvalidHostType(__FILE__, __LINE__, options);
}

constexpr RowEntry TABLE_ENTRIES[] = {
    {ORVEX_HOSTTYPE_ASCII, &convertTableValue},
    {ORVEX_HOSTTYPE_UCS2_BE, &convertTableValue},
    {ORVEX_HOSTTYPE_UCS2_LE, &convertTableValue},
};

}  // namespace

const ConverterRow TABLE_CONVERTERS = makeRow(TABLE_ENTRIES);

}  // namespace ORVEX::Conversion
