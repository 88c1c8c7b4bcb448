// The environment default table: one row per variable.
#include "kelp/command_line/environment_defaults.h"

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/sys.h"

namespace {

enum class Kind { flag, value };

struct Default {
  const char* itsVariable;
  Kind itsKind;
  const RCP<zqtc::string>& (*itsParameter)();
};

const Default kDefaults[] = {
    {"KELP_BROWSE", Kind::flag, &parameters::browse},
    {"KELP_DEBUG", Kind::flag, &parameters::debug},
    {"KELP_DEBUG_PATHS", Kind::flag, &parameters::debugPaths},
    {"KELP_DEBUG_KELPIGNORE", Kind::flag, &parameters::debugKelpignore},
    {"KELP_FAST", Kind::flag, &parameters::fast},
    {"KELP_HOST", Kind::value, &parameters::hostName},
    {"KELP_IGNORE_LOCKFILE", Kind::flag, &parameters::ignoreLockFile},
    {"KELP_INACTIVE_OBJECTS", Kind::flag, &parameters::inactiveObjects},
    {"KELP_JSON_REQUEST", Kind::flag, &parameters::jsonRequest},
    {"KELP_JSON_RESPONSE", Kind::flag, &parameters::jsonResponse},
    {"KELP_KEY", Kind::value, &parameters::key},
    {"KELP_LINEEND", Kind::value, &parameters::lineEnd},
    {"KELP_LOG", Kind::flag, &parameters::log},
    {"KELP_MERGETOOL", Kind::value, &parameters::mergeToolConfig},
    {"KELP_NO_BULKREAD", Kind::flag, &parameters::noBulkRead},
    {"KELP_NO_COMMANDLOG", Kind::flag, &parameters::noCommandLog},
    {"KELP_NO_COMPARE", Kind::flag, &parameters::noCompare},
    {"KELP_NO_CONFIRM", Kind::flag, &parameters::noConfirm},
    {"KELP_NO_INHERIT", Kind::flag, &parameters::noInherit},
    {"KELP_NO_MULTIIMPORT", Kind::flag, &parameters::noMultiImport},
    {"KELP_NO_TIPS", Kind::flag, &parameters::noTips},
    {"KELP_PASSWD", Kind::value, &parameters::passWord},
    {"KELP_PERFTRACE", Kind::flag, &parameters::perfTrace},
    {"KELP_STDIN", Kind::flag, &parameters::readFromStdIn},
    {"KELP_SIMULATE", Kind::flag, &parameters::simulate},
    {"KELP_TRACE", Kind::flag, &parameters::trace},
    {"KELP_USER", Kind::value, &parameters::userName},
    {"KELP_VERBOSE", Kind::flag, &parameters::verbose},
    {"KELP_VERYFAST", Kind::flag, &parameters::veryFast},
    {"KELP_WORKSPACE", Kind::value, &parameters::workSpace},
};

}  // namespace

void readEnvironmentDefaults() {
  for (const Default& aDefault : kDefaults) {
    const zqtc::string aValue = sys::getEnv(aDefault.itsVariable);
    const RCP<zqtc::string>& aParameter = aDefault.itsParameter();
    if (aDefault.itsKind == Kind::flag) {
      if (aValue == "1") setParameterFlag(aParameter);
    } else if (!aValue.empty() && getParameterValue(aParameter).empty()) {
      setParameterValue(aParameter, aValue);
    }
  }
  sys::removeEnv("KELP_PASSWD");
}
