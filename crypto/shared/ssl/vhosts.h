// Crypto::SSL::VHosts: server-name virtual hosts, the contexts a TLS server
// answers with by the name the client asks for (SNI), one per group of
// names, and the default context for any other name. Only the Vaultcore
// provider has them (crypto/shared/tls/vaultcore_vhosts.h).
//
// Each context added, and the default one, holds a counted reference to the
// virtual hosts (Context::setVHosts); the virtual hosts hold the native
// contexts they were given, so a context object may go once it is added.
// Filled by one thread, then only read by the handshakes.
#pragma once

#include "crypto/shared/ssl/context.h"
#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/smartptr_handle.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace Crypto::SSL {

class VHosts : public zqtc::allocated_refcounted {
 public:
  using Handle = zqtc::smartptr_handle<VHosts>;

  explicit VHosts(zqtc::allocator& a) noexcept : allocated_refcounted(a) {}

  // Adds `context` for the server names `names` (possibly none); raises
  // zqtc::runtime_error when the library refuses a name or the context.
  virtual void addContext(const Context::Handle& context,
                          const zqtc::vector<zqtc::string>& names) = 0;
  // Makes `context` the one that answers every other name and installs the
  // choice in it.
  virtual void setDefaultContext(const Context::Handle& context) = 0;
};

}  // namespace Crypto::SSL
