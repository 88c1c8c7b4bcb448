// What a client handshake checks of the server under a crypto
// configuration, read from the configuration alone: whether it verifies
// the server's certificate chain, which name its host-name check compares
// with the certificate, and whether the two together prove who the server
// is. The engines check what these say; a channel reads them to know what
// its finished handshake proved.
#pragma once

#include "crypto/shared/ssl/context_type.h"
#include "zqt/base/string.h"

namespace Crypto {
class Configuration;
}

namespace Crypto::SSL {

// Whether a context of `type` verifies its peers: the configuration's
// external flag for EXTERNAL, DATABASE_REPLICATION and HTTPS, its internal
// one otherwise.
bool certificateVerificationRequired(const Configuration& configuration, ContextType type) noexcept;
// The name the client's host-name check compares (host_name_check.h): the
// target principal name, else the host name. "*" passes without a look at
// the certificate; an empty name fails the check.
const zqtc::string& hostNameToCheck(const Configuration& configuration) noexcept;
// Whether a client handshake of a context of `type` that finished proved
// the server's identity: its chain was verified and its certificate
// matched a host name other than "*".
bool verifiesServerIdentity(const Configuration& configuration, ContextType type) noexcept;

}  // namespace Crypto::SSL
