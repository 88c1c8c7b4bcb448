// Test support: a client runtime that touches nothing of the user's: its
// trace shared memory is a file in a temporary directory (created new,
// counter 0), its store records a double that names a trace file in that
// directory, its environment one that traces nothing, and
// WYDSQL_EXTERNALWRITER_OFF counts as unset.
#pragma once

#include <string>

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/trace/testing/fake_trace_store.h"
#include "interfaces/orvex/impl/trace/testing/trace_shared_memory_file.h"
#include "interfaces/orvex/impl/trace/trace_environment.h"
#include "interfaces/orvex/impl/trace/trace_shared_memory.h"
#include "testing_support/temporary_directory.h"

namespace ORVEX::testing {

// The directory, the shared-memory file and the store double, made before
// the runtime that uses them.
class IsolatedRuntimeSources {
 protected:
  IsolatedRuntimeSources() {
    store.records["WYD/ORVEX/TRACEFILENAME"] = directory.file("trace.prt");
    TraceSharedMemory creator;  // creates the file as a new one: counter 0
    creator.attachFile(sharedMemoryFile_.c_str());
  }
  ClientRuntimeSetup setup() {
    ClientRuntimeSetup s;
    s.environment = &environment_;
    s.store = &store;
    s.sharedMemoryFile = sharedMemoryFile_.c_str();
    s.externalWriterOff = &externalWriterOff_;
    return s;
  }

 public:
  // Sets the shared memory's change counter, as the configuration program
  // does; the next refreshTraceSettings applies the sources again.
  void moveCounter(std::uint32_t value) { writeWord(sharedMemoryFile_, 0, value); }

  testing_support::TemporaryDirectory directory{"runtime"};
  FakeStore store;

 private:
  TraceEnvironment environment_{nullptr, nullptr, 42, {2024, 1, 2, 2, 3, 4, 5, 0}};
  std::string sharedMemoryFile_ = directory.file("ORVEX.shm");
  bool externalWriterOff_ = false;
};

class IsolatedClientRuntime : public IsolatedRuntimeSources {
 public:
  IsolatedClientRuntime() : runtime(setup()) {}

  ClientRuntime runtime;
};

}  // namespace ORVEX::testing
