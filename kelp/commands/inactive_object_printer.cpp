// The lines of inactive objects.
#include "kelp/commands/inactive_object_printer.h"

#include <cstdint>

#include "kelp/base/sys.h"
#include "kelp/base/utils.h"
#include "kelp/commands/workspace_command_support.h"

namespace workspace_commands {

bool advancedMode() { return sys::getEnv("KELP_ADVANCED") == "yes"; }

zqtc::string inactiveObjectLine(const objects::ObjectId& theObject, bool theAdvanced) {
  zqtc::string aLine = "\t" + relativeName(theObject.getWorkSpaceFileName());
  if (!theAdvanced) {
    const std::int32_t aBase = theObject.getMetaData().itsVersionId - 1;
    aLine += aBase > 0 ? " (base #" + utils::toString(aBase) + ")" : zqtc::string(" (new)");
    if (theObject.getMetaData().itsIsDeletion) aLine += " deletion";
  }
  return aLine + "\n";
}

}  // namespace workspace_commands
