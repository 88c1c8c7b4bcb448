#include "crypto/shared/tls/vaultcore_vhosts.h"

#include "crypto/shared/tls/impl/vaultcore_library_entry.h"
#include "crypto/shared/tls/vaultcore_tls.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::SSL::Vaultcore {
namespace {

using Entry = Provider::VaultcoreLib::Entry;
using impl::entryOf;

[[noreturn]] void refuse(const char* text) {
  zqtc::runtime_error e(__FILE__, __LINE__, text);
  zqtc::raise_exception(e);
}

vaultcore::VcTlsContext* nativeOf(const Context::Handle& context) {
  const auto* own = dynamic_cast<const Vaultcore::Context*>(context.get());
  if (own == nullptr || own->native() == nullptr) {
    refuse("SSL SNI: the context is no initialised context of the outside library");
  }
  return own->native();
}

}  // namespace

VHosts::Handle VHosts::create(zqtc::allocator& a) {
  return Handle::adopt(zqtc::new_object<VHosts>(a, a));
}

VHosts::VHosts(zqtc::allocator& a)
    : SSL::VHosts(a), library_(Provider::VaultcoreLib::getInstance()) {
  if (entryOf<vaultcore::tessanssl_vhost_new_fn>(library_, Entry::tessanssl_vhost_new)(&native_) !=
      vaultcore::VC_OK) {
    native_ = nullptr;
    refuse("SSL SNI: cannot create VHOSTS object");
  }
}

VHosts::~VHosts() {
  if (native_ != nullptr) {
    if (auto release =
            library_.function<vaultcore::tessanssl_vhost_free_fn>(Entry::tessanssl_vhost_free)) {
      release(native_);
    }
  }
}

void VHosts::addContext(const Context::Handle& context, const zqtc::vector<zqtc::string>& names) {
  vaultcore::VcTlsContext* native = nativeOf(context);
  auto setName = entryOf<vaultcore::tessanssl_vhost_set_name_fn>(library_, Entry::tessanssl_vhost_set_name);
  for (const zqtc::string& name : names) {
    if (setName(native, name.data(), static_cast<std::uint32_t>(name.size())) != vaultcore::VC_OK) {
      refuse("SSL SNI: cannot add server name to context");
    }
  }
  if (entryOf<vaultcore::tessanssl_vhost_add_fn>(library_, Entry::tessanssl_vhost_add)(
          native_, native) != vaultcore::VC_OK) {
    refuse("SSL SNI: cannot add SSL_CTX to VHOSTS object");
  }
  context->setVHosts(Handle(this));
}

void VHosts::setDefaultContext(const Context::Handle& context) {
  if (entryOf<vaultcore::tessanssl_ctx_set_sni_callback_fn>(library_, Entry::tessanssl_ctx_set_sni_callback)(
          nativeOf(context), native_) != vaultcore::VC_OK) {
    refuse("SSL SNI: cannot set VHOSTS object in SSL_CTX");
  }
  context->setVHosts(Handle(this));
}

}  // namespace Crypto::SSL::Vaultcore
