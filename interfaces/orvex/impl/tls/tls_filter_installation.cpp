// The TLS filter as the transport's filter factory (transport/
// tls_filter.h), installed before main in every program that links this
// library (its CMakeLists.txt names the symbol below as undefined).
#include "interfaces/orvex/impl/tls/tls_filter.h"
#include "interfaces/orvex/impl/transport/tls_filter.h"

namespace Crypto::SSL {
namespace {

class FilterFactory final : public ORVEX::TlsFilterFactory {
 public:
  zqtc::allocated_ptr<Communication::Raw::Stream> createClientFilter(
      Communication::Raw::Stream& stream, ContextType type,
      const Configuration::Handle& configuration, zqtc::allocator& allocator,
      const char*) override {
    return Filter::create(stream, Filter::Initiator, type, configuration, allocator);
  }
};

FilterFactory factory;
const bool installed = (ORVEX::installTlsFilterFactory(&factory), true);

}  // namespace
}  // namespace Crypto::SSL

extern const int orvex_tls_filter_factory_installed;
const int orvex_tls_filter_factory_installed = 1;
