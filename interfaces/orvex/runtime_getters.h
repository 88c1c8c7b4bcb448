// The exported getters of the process's runtimes: an application takes one
// of them and builds its ORVEX_Environment on it. The runtime is the
// library's; an application only hands the pointer on and never frees it.
//
// Each creates its runtime on the first call and returns the same object on
// every later call, from any thread: threads that race the first call wait
// for the one creation. A creation that raises is tried again by the next
// call. The runtimes live until the process ends. The arguments of both
// getters are ignored.
//
// The process's client runtime reads the trace's store records in the
// user's secure store and attaches the trace shared memory in the user's
// private directory.
#pragma once

namespace ORVEX {

class Runtime;

// The process's client runtime.
Runtime* GetClientRuntime(char* buffer = nullptr, int size = 0);

// The process's single-thread client runtime, for callers that use the
// library from one thread only; it forwards to the runtime GetClientRuntime
// returns (created first when needed).
Runtime* GetSingleThreadClientRuntime(char* buffer = nullptr, int size = 0);

}  // namespace ORVEX
