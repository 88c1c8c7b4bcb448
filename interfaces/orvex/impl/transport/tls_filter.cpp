#include "interfaces/orvex/impl/transport/tls_filter.h"

#include <atomic>

#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"
#include "zqt/base/stdexcept.h"

namespace ORVEX {

namespace {

class MissingTlsFilterFactory final : public TlsFilterFactory {
 public:
  zqtc::allocated_ptr<Communication::Raw::Stream> createClientFilter(
      Communication::Raw::Stream&, Crypto::SSL::ContextType, const Crypto::Configuration::Handle&,
      zqtc::allocator&, const char* property) override {
    zqtc::runtime_error e(__FILE__, __LINE__,
                          "TLS is not available in this build; the connect property $property$ "
                          "asks for it");
    e << zqtc::msgarg_text("property", property);
    zqtc::raise_exception(e);
  }
};

MissingTlsFilterFactory missing;
std::atomic<TlsFilterFactory*> installed{&missing};

}  // namespace

TlsFilterFactory& tlsFilterFactory() noexcept { return *installed.load(std::memory_order_acquire); }

TlsFilterFactory* installTlsFilterFactory(TlsFilterFactory* factory) noexcept {
  return installed.exchange(factory != nullptr ? factory : &missing, std::memory_order_acq_rel);
}

}  // namespace ORVEX
