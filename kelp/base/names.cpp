#include "kelp/base/names.h"

namespace {

// A new shared string holding a copy of the canonical text.
RCP<zqtc::string> makeName(const char* theText) {
  return RCP<zqtc::string>(new zqtc::string(theText));
}

}  // namespace

// A function-local static: made on the first call (tried again after a
// failed allocation) and released at process exit.
#define KELP_DEFINE_NAME(name)                              \
  const RCP<zqtc::string>& name() {                         \
    static const RCP<zqtc::string> aName = makeName(#name); \
    return aName;                                           \
  }
#define KELP_DEFINE_ACTION(function, text)                 \
  const RCP<zqtc::string>& function() {                    \
    static const RCP<zqtc::string> aName = makeName(text); \
    return aName;                                          \
  }

namespace parameters {
KELP_PARAMETER_NAMES(KELP_DEFINE_NAME)
}  // namespace parameters

namespace actions {
KELP_ACTION_NAMES(KELP_DEFINE_ACTION)
}  // namespace actions

namespace whats {
KELP_WHAT_NAMES(KELP_DEFINE_NAME)
}  // namespace whats
