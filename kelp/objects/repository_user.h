// The user of the open repository connection, for the readers that need it
// (a metadata file without a version names an inactive version of that
// user). The connection installs its source when it connects; without one
// (no connection) connectedUser fails with "RCP nullpointer exception", as
// an access to the absent connection does. One thread only.
#pragma once

#include "zqt/base/string.h"

namespace objects {

// Returns the connected user's name; it must stay valid until the next call.
using ConnectedUserSource = const zqtc::string& (*)();

// Installs theSource (nullptr: none).
void installConnectedUserSource(ConnectedUserSource theSource) noexcept;
const zqtc::string& connectedUser();

}  // namespace objects
