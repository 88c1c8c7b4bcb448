// How the listings and the status command show an inactive object of a
// repository workspace: a tab and its file name relative to the workspace,
// then, unless the advanced mode is on, " (base #" and the version it was
// written on (its version id less one) or " (new)" when that is not above
// 0, and " deletion" for a deletion; a line end. The advanced mode is on
// when KELP_ADVANCED holds exactly "yes", read when a printer is made.
#pragma once

#include "kelp/objects/object_id.h"
#include "zqt/base/ostream.h"
#include "zqt/base/string.h"

namespace workspace_commands {

bool advancedMode();

zqtc::string inactiveObjectLine(const objects::ObjectId& theObject, bool theAdvanced);

class InactiveObjectPrinter {
 public:
  explicit InactiveObjectPrinter(zqtc::ostream& theStream)
      : itsStream(theStream), itsAdvanced(advancedMode()) {}

  void print(const objects::ObjectId& theObject) {
    itsStream << inactiveObjectLine(theObject, itsAdvanced);
  }

 private:
  zqtc::ostream& itsStream;
  bool itsAdvanced;
};

}  // namespace workspace_commands
