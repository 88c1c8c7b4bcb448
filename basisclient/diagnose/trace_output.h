// The process-wide output handler of the basis trace: every finished piece
// of every trace entry (basisclient/diagnose/trace_stream.h), of every
// topic, goes to the one handler installed here. Without a handler trace
// text is dropped. The client trace installs its handler so that basis,
// crypto and authentication trace lands in the client trace file.
//
// A handler derives from both classes below: TraceBaseOutputHandler, the
// reference-counted object the installation holds, and TraceOutputHandler,
// the writing interface (reached from the first by a checked cast).
//
//   class MyHandler : public Diagnose::TraceBaseOutputHandler,
//                     public Diagnose::TraceOutputHandler { ... };
//   auto previous = Diagnose::setTraceOutputHandler(
//       Diagnose::TraceOutputHandlerRef::adopt(zqtc::new_object<MyHandler>(a, a)));
//   ...
//   Diagnose::takeTraceOutputHandler();  // and release what it returns
//
// Rules this file keeps:
// * Writers reach the handler through a counted reference without a lock
//   (SafePointerHolder, basisclient/synchronization/safe_pointer.h), so any
//   number of threads write at the same time: the handler must be safe for
//   concurrent calls.
// * Installing and removing are serialised by one process-wide lock; each
//   waits until no writer uses the handler it takes out, after which that
//   handler belongs to the caller again.
// * A handler must not install or remove handlers from within write (the
//   removal would wait for that very write).
#pragma once

#include <cstdint>

#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/smartptr_handle.h"

namespace Diagnose {

class TraceStream;

class TraceBaseOutputHandler : public zqtc::allocated_refcounted {
 public:
  explicit TraceBaseOutputHandler(zqtc::allocator& a) noexcept : allocated_refcounted(a) {}

  // Called once after the handler has been installed. No effect here.
  virtual void onInstall() {}
};

class TraceOutputHandler {
 public:
  // Takes one piece of `stream`'s entry at `level`: `text` is
  // NUL-terminated, not empty and at most 511 characters; the last piece of
  // an entry ends with a line feed. The entry's topic, source position and
  // time stamp are read from `stream`. True when the piece was taken.
  virtual bool write(TraceStream& stream, std::int32_t level, const char* text) = 0;
  virtual ~TraceOutputHandler() = default;
};

using TraceOutputHandlerRef = zqtc::smartptr_handle<TraceBaseOutputHandler>;

// Installs `handler` (it must not be empty: assertion failure "handler"),
// calls its onInstall, writes "Tracing initialized" to TRACE_BASIS at level
// 5 when that topic traces level 5, and returns the handler installed
// before (possibly empty), which the caller owns now.
TraceOutputHandlerRef setTraceOutputHandler(TraceOutputHandlerRef handler);

// Takes the installed handler out (possibly empty) and hands it to the
// caller; none is installed afterwards.
TraceOutputHandlerRef takeTraceOutputHandler();

namespace impl {

// Hands one piece to the installed handler; true when it took it.
bool deliverTracePiece(TraceStream& stream, std::int32_t level, const char* text);

}  // namespace impl

}  // namespace Diagnose
