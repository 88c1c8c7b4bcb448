#include "interfaces/orvex/runtime_getters.h"

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/client_runtime/secure_store_trace_records.h"
#include "interfaces/orvex/impl/client_runtime/single_thread_client_runtime.h"

namespace ORVEX {

namespace {

// Function-local statics: constructed once, under the initialisation guard
// of the language, which lets racing callers wait and leaves the guard
// clear when the construction raises.
ClientRuntime& processClientRuntime() {
  static ClientRuntime runtime([] {
    ClientRuntimeSetup setup;
    setup.store = &clientTraceStoreRecords();
    return setup;
  }());
  return runtime;
}

}  // namespace

Runtime* GetClientRuntime(char*, int) { return &processClientRuntime(); }

Runtime* GetSingleThreadClientRuntime(char*, int) {
  // Constructed after the client runtime, so destroyed before it.
  static SingleThreadClientRuntime runtime(processClientRuntime());
  return &runtime;
}

}  // namespace ORVEX
