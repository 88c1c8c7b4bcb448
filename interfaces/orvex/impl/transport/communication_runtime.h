// ORVEX::CommunicationRuntime: what the transport needs of the client
// runtime that owns it, and ORVEX::RuntimeItem, the pair of runtime and
// allocator that every transport object receives from its channel.
//
// The client runtime implements the interface; until it exists, and in
// tests, defaultCommunicationRuntime() stands in: the default allocator, no
// trace, the system's factory (client_factory.h), generation 0, several
// threads. Tests supply their own to resolve host names their way.
//
// A runtime outlives every channel and socket made on it; its operations
// may be called from any thread.
#pragma once

#include <cstdint>

namespace zqtc {
class allocator;
}

namespace ORVEX {

class ClientFactory;
class TraceRuntime;

class CommunicationRuntime {
 public:
  virtual ~CommunicationRuntime() = default;

  // The process's default allocator.
  virtual zqtc::allocator& getAllocator() noexcept = 0;
  // Where the method trace of the transport goes; null: no trace.
  virtual TraceRuntime* getTraceRuntime() noexcept = 0;
  // The factory of transport objects (name resolution, idle ping).
  virtual ClientFactory& getFactory() noexcept = 0;
  // A process-wide value compared for equality: a WebSocket closed after it
  // changed does not wait for its receiving thread.
  virtual std::uint32_t getGeneration() noexcept = 0;
  // True for the single-threaded runtime: the WebSocket's receiving thread
  // then writes no trace lines.
  virtual bool isSingleThreaded() noexcept = 0;
  // The library's version text, written into capture files.
  virtual const char* getVersionText() noexcept = 0;

 protected:
  CommunicationRuntime() = default;
  CommunicationRuntime(const CommunicationRuntime&) = default;
  CommunicationRuntime& operator=(const CommunicationRuntime&) = default;
};

// The stand-in runtime described above; never destroyed.
CommunicationRuntime& defaultCommunicationRuntime() noexcept;

// The runtime a transport object works for and the allocator all its memory
// comes from; neither is owned.
struct RuntimeItem {
  CommunicationRuntime* runtime;
  zqtc::allocator* allocator;
};

}  // namespace ORVEX
