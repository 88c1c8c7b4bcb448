#include "crypto/shared/ssl/context.h"

#include "crypto/shared/common/crypto_errors.h"
#include "crypto/shared/configuration/configuration.h"
#include "crypto/shared/ssl/engine.h"
#include "crypto/shared/ssl/server_identity.h"
#include "crypto/shared/ssl/vhosts.h"
#include "crypto/shared/x509/certificate_store.h"
#include "zqt/base/exception.h"

namespace Crypto::SSL {

Context::Context(zqtc::allocator& a) noexcept : allocated_refcounted(a) {}

Context::Context(zqtc::allocator& a, Configuration& configuration, ContextType type) noexcept
    : allocated_refcounted(a), configuration_(&configuration), type_(type) {}

Context::~Context() = default;

void Context::setVHosts(const zqtc::smartptr_handle<VHosts>& vhosts) { vhosts_ = vhosts; }

void Context::getCertificateStore(zqtc::smartptr_handle<X509::CertificateStore>& store) {
  store.reset();
}

bool Context::verificationRequired() const noexcept {
  return configuration_ == nullptr || certificateVerificationRequired(*configuration_, type_);
}

zqtc::smartptr_handle<Engine> Context::createEngine(std::int32_t, zqtc::allocator&) {
  zqtc::exception e(__FILE__, __LINE__, ErrorSSLCreateEngine());
  e << zqtc::msgarg_text("ErrorText", "this context makes no engines");
  zqtc::raise_exception(e);
}

}  // namespace Crypto::SSL
