#include "crypto/shared/ssl/context_factory.h"

#include "crypto/shared/provider/provider_type_slots.h"

namespace Crypto::SSL {
namespace {

// The TLS contexts of the Windows and the outside-library provider are
// built on OpenSSL in the TLS layer; until it installs them, none.
Provider::ProviderTypeSlots<ContextMaker> makers{nullptr, nullptr};

}  // namespace

ContextMaker getContextMaker(Provider::Type provider) noexcept { return makers.get(provider); }

ContextMaker setContextMaker(Provider::Type provider, ContextMaker maker) noexcept {
  return makers.set(provider, maker);
}

}  // namespace Crypto::SSL
