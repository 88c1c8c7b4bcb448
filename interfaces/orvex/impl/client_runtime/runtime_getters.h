// The exported getters of the process's runtimes.
//
// Each creates its runtime on the first call and returns the same object on
// every later call, from any thread: threads that race the first call wait
// for the one creation. A creation that raises is tried again by the next
// call. The runtimes live until the process ends. The arguments of both
// getters are ignored.
//
// The process's client runtime reads the trace's store records in the
// user's secure store (secure_store_trace_records.h) and attaches the trace
// shared memory in the user's private directory.
#pragma once

#include "interfaces/orvex/impl/client_runtime/runtime.h"

namespace ORVEX {

// The process's ClientRuntime.
Runtime* GetClientRuntime(char* buffer = nullptr, int size = 0);

// The process's SingleThreadClientRuntime, which forwards to the runtime
// GetClientRuntime returns (created first when needed).
Runtime* GetSingleThreadClientRuntime(char* buffer = nullptr, int size = 0);

}  // namespace ORVEX
