#include "kelp/objects/repository_user.h"

#include "kelp/base/rcp.h"

namespace objects {

namespace {
ConnectedUserSource theInstalledSource = nullptr;
}

void installConnectedUserSource(ConnectedUserSource theSource) noexcept {
  theInstalledSource = theSource;
}

const zqtc::string& connectedUser() {
  if (theInstalledSource == nullptr) utils::rcpNullPointer();
  return theInstalledSource();
}

}  // namespace objects
