// The text of OpenSSL's queued errors for the TLS code that calls OpenSSL
// directly: each error's string, joined by ", ", the queue emptied.
#pragma once

#include "zqt/base/string.h"

namespace Crypto::SSL::impl {

// Appends the queued errors to `text` ("unknown error" when none).
void appendOpenSslErrors(zqtc::string& text);

}  // namespace Crypto::SSL::impl
