// Reading the checkout's parameters.
#include "kelp/checkout/check_out_options.h"

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"

namespace checkout {

CheckOutOptions readCheckOutOptions() {
  CheckOutOptions anOptions;
  anOptions.itsActive = isParameterSet(parameters::active());
  anOptions.itsInactive = isParameterSet(parameters::inactive());
  anOptions.itsBase = isParameterSet(parameters::base());
  anOptions.itsHistorical = getParameterValue(parameters::historical());
  anOptions.itsHistoricalVersion = getParameterValue(parameters::historicalVersion());
  anOptions.itsForce = isParameterSet(parameters::force());
  anOptions.itsOverwrite = isParameterSet(parameters::overwrite());
  anOptions.itsSkip = isParameterSet(parameters::skip());
  anOptions.itsVerbose = isParameterSet(parameters::verbose());
  anOptions.itsTrace = isParameterSet(parameters::trace());
  anOptions.itsDebug = isParameterSet(parameters::debug());
  anOptions.itsNoTips = isParameterSet(parameters::noTips());
  return anOptions;
}

}  // namespace checkout
