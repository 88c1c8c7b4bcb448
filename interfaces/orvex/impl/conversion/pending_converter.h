// The converter of a (type code, host type) pair that the dispatch matrix
// accepts but whose converter this library does not have yet: it raises
// runtime error 4 "Feature (%s) not implemented yet in module: %s line: %d"
// naming `Feature`.
#pragma once

#include "interfaces/orvex/impl/conversion/conversion_records.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"

namespace ORVEX::Conversion {

template <const char* Feature>
ORVEX_Retcode notYetBuilt(const DatabaseValue&, HostVariable&, const ConversionOptions& options) {
  raiseNotImplemented(__FILE__, __LINE__, Feature, options);
}

}  // namespace ORVEX::Conversion
