// Crypto::SSL::Vaultcore::VHosts: the server-name virtual hosts of the
// outside library (ssl/vhosts.h): the contexts added keep their native
// contexts inside the library's virtual-hosts object, which the default
// context consults during each server handshake. Names are compared
// without regard to ASCII case; a name no context has is answered by the
// default context.
#pragma once

#include "crypto/shared/ssl/vhosts.h"
#include "vaultcore/vaultcore_api.h"

namespace Crypto::Provider {
class VaultcoreLib;
}

namespace Crypto::SSL::Vaultcore {

class VHosts final : public SSL::VHosts {
 public:
  // "SSL SNI: cannot create VHOSTS object" when the library refuses.
  static Handle create(zqtc::allocator& a);

  explicit VHosts(zqtc::allocator& a);
  ~VHosts() override;

  // The contexts must be initialised contexts of this provider.
  void addContext(const Context::Handle& context,
                  const zqtc::vector<zqtc::string>& names) override;
  void setDefaultContext(const Context::Handle& context) override;

 private:
  const Provider::VaultcoreLib& library_;
  vaultcore::VcVhosts* native_ = nullptr;  // owned
};

}  // namespace Crypto::SSL::Vaultcore
