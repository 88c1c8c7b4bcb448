// The two interfaces through which the client trace and the client runtime
// meet.
//
// ORVEX::TraceContext is what trace code holds to reach the calling
// thread's trace stream: the trace writer implements it (tests supply
// doubles); callers test the trace switches or the level word themselves
// before they ask for a stream. ORVEX::TraceRuntime is what the trace needs of the client
// runtime that owns the writer, the settings and the thread streams; the
// runtime implements it, tests supply doubles.
//
// Lock order: the runtime's operation lock (lock/unlock) comes before the
// trace writer's mutex. The writer never waits for the runtime's lock: no
// operation below that the writer calls under its mutex may wait for it,
// and the trace file name is pushed into the writer (by the settings
// control, trace_settings_control.h), never asked of the runtime.
//
// The library orvex_trace (interfaces/orvex/impl/trace/) holds the client trace: level word, method
// trace, value printers, trace writer and file, options and settings with their sources, shared
// memory, trace only on error, the bridge of the basis trace topics into it, the connection trace
// (ConnectionTrace: the lines a connection writes at a level of a topic), the byte size of each
// fixed-size host type (host_type_size.h, also read by the parameter record).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "zqt/base/iosfwd.h"

namespace zqtc {
class allocator;
}

namespace ORVEX {

class TraceRuntime;
class TraceThreadStreamMap;
struct TraceSettings;

class TraceContext {
 public:
  virtual ~TraceContext() = default;

  // The runtime the context belongs to.
  virtual TraceRuntime* getRuntime() const noexcept = 0;
  // The calling thread's trace stream, created on first use; null when it
  // cannot be had (the caller then writes nothing). The stream belongs to
  // the calling thread; it hands what it holds on at every flush.
  virtual zqtc::ostream* getStream() noexcept = 0;
  // The same for a category, named by a mask of level-word bits (such as
  // traceLevelBits(TRACE_SHIFT_SQL, 15)); the trace writer ignores the mask.
  virtual zqtc::ostream* getStream(TraceLevelWord categoryMask) noexcept = 0;

 protected:
  TraceContext() = default;
  TraceContext(const TraceContext&) = default;
  TraceContext& operator=(const TraceContext&) = default;
};

class TraceRuntime {
 public:
  virtual ~TraceRuntime() = default;

  // The runtime's allocator: thread streams and the writer's strings live
  // there. It outlives the writer.
  virtual zqtc::allocator& getAllocator() noexcept = 0;
  // The runtime's operation lock (recursive).
  virtual void lock() noexcept = 0;
  virtual void unlock() noexcept = 0;

  // The calling thread's copy of the settings in force, refreshed now; null
  // while the level word is 0. Valid on the calling thread until its next
  // call. Must not wait for the runtime's lock.
  virtual const TraceSettings* traceMethodEnter() noexcept = 0;
  // The trace writer, or null.
  virtual TraceContext* getTraceWriter() noexcept = 0;
  // The level word in force (read without a lock).
  virtual TraceLevelWord getTraceFlags() const noexcept = 0;

  // True while the application's trace callback is installed and active;
  // the writer then hands every piece to writeExternalTrace instead of its
  // file. Neither may wait for the runtime's lock.
  virtual bool hasExternalTraceWriter() const noexcept = 0;
  virtual void writeExternalTrace(const char* text, std::uint64_t length) noexcept = 0;

  // The map from thread id to the thread's trace stream, which the writer
  // fills on demand; null in runtimes without thread streams. Owned by the
  // runtime, which destroys it (flushing every stream) before the writer.
  virtual TraceThreadStreamMap* getTraceStreamMap() noexcept = 0;

  // True when the process is traced through the environment (both
  // WYD_ORVEX_TRACEFILE and WYD_ORVEX_TRACEOPTS set).
  virtual bool isTracedThroughEnvironment() const noexcept = 0;

 protected:
  TraceRuntime() = default;
  TraceRuntime(const TraceRuntime&) = default;
  TraceRuntime& operator=(const TraceRuntime&) = default;
};

}  // namespace ORVEX
