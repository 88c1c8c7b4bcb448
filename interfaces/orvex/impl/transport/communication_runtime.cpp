#include "interfaces/orvex/impl/transport/communication_runtime.h"

#include "interfaces/orvex/impl/trace/trace_build_data.h"
#include "interfaces/orvex/impl/transport/client_factory.h"
#include "zqt/base/allocator.h"

namespace ORVEX {

namespace {

class DefaultCommunicationRuntime final : public CommunicationRuntime {
 public:
  zqtc::allocator& getAllocator() noexcept override { return zqtc::allocator::get_default(); }
  TraceRuntime* getTraceRuntime() noexcept override { return nullptr; }
  ClientFactory& getFactory() noexcept override { return ClientFactory::system(); }
  std::uint32_t getGeneration() noexcept override { return 0; }
  bool isSingleThreaded() noexcept override { return false; }
  const char* getVersionText() noexcept override { return traceLibraryBanner(); }
};

}  // namespace

CommunicationRuntime& defaultCommunicationRuntime() noexcept {
  static DefaultCommunicationRuntime runtime;
  return runtime;
}

}  // namespace ORVEX
