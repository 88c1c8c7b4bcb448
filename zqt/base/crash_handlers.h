// The hooks through which the template library reports fatal conditions and
// exception events, the default handlers, and the fatal-abort entry points.
//
// The library never decides on its own what a fatal condition does: it calls
// the unhandled hook's abort, which for the default handlers
// (zqtc_extern::ZqtCrashHandlers) writes one line
//     ABORT[<file>:<line>]: <text>
// to standard error and ends the process. The other default hooks do nothing
// and keep no list of exceptions in flight. Hooks are called on the thread
// where the event happens; the accessors may be used from any thread.
#pragma once

#include <cstdint>

#include "zqt/base/iosfwd.h"

namespace zqtc {
class exception;
}

namespace zqtc_extern {

// The value `unhandled::in_flight` returns when the hooks keep no list of the
// exceptions in flight; an exception whose in-flight link holds it is not
// registered on any thread.
inline const zqtc::exception* untracked_in_flight() noexcept {
  return reinterpret_cast<const zqtc::exception*>(std::uintptr_t{1});
}

// Exception events and the abort routine.
class unhandled {
 public:
  // An exception escaped where it must not (a critical scope), or one was
  // not found in the thread's list when it was unregistered. May raise.
  virtual void on_unhandled(const zqtc::exception& e) = 0;
  // True when the process is to go on after on_unhandled.
  virtual bool continue_after_unhandled();
  // Called just before every raise.
  virtual void on_throw(const zqtc::exception& e);
  // Makes `e` the head of the calling thread's list of exceptions in flight.
  virtual void set_in_flight(const zqtc::exception* e);
  // Empties that list (`e` was its only member).
  virtual void clear_in_flight(const zqtc::exception* e);
  // The head of that list, null when it is empty, or untracked_in_flight()
  // when the hooks keep no list.
  virtual const zqtc::exception* in_flight();
  // Reports a fatal condition and ends the process; must not return.
  [[noreturn]] virtual void abort(const char* file, std::int32_t line, const char* text) = 0;
  virtual ~unhandled() = default;
};

// Capture and printing of the return addresses of a raise.
class stacktrace {
 public:
  // Stores up to `max_frames` return addresses, starting at `start`, in
  // `frames`; returns how many were stored.
  virtual std::uint32_t capture(void** frames, std::uint32_t max_frames, const void* start) = 0;
  // Prints `count` captured addresses on `out`.
  virtual void print(zqtc::ostream& out, const void* const* frames, std::uint32_t count) = 0;
  virtual ~stacktrace() = default;
};

class out_of_memory {
 public:
  // A zqtc::bad_alloc that is not quiet was built.
  virtual void on_out_of_memory(const zqtc::exception& e) = 0;
  virtual ~out_of_memory() = default;
};

class forgotten {
 public:
  // An exception dies while its error record was never marked handled.
  virtual void on_forgotten(const zqtc::exception& e) = 0;
  virtual ~forgotten() = default;
};

class caught {
 public:
  // A catch block consumed `e` (zqtc::exception::caught).
  virtual void on_caught(const zqtc::exception& e) = 0;
  virtual ~caught() = default;
};

// The default handlers: everything does nothing except abort.
class ZqtCrashHandlers : public unhandled,
                         public stacktrace,
                         public out_of_memory,
                         public forgotten,
                         public caught {
 public:
  void on_unhandled(const zqtc::exception&) override {}
  // Writes the abort line to standard error in one write and ends the process.
  [[noreturn]] void abort(const char* file, std::int32_t line, const char* text) override;
  std::uint32_t capture(void**, std::uint32_t, const void*) override { return 0; }
  void print(zqtc::ostream&, const void* const*, std::uint32_t) override {}
  void on_out_of_memory(const zqtc::exception&) override {}
  void on_forgotten(const zqtc::exception&) override {}
  void on_caught(const zqtc::exception&) override {}
};

// The process's handler object, built on first use and never destroyed.
ZqtCrashHandlers& crash_handlers() noexcept;

// The hooks in use: the default handlers unless replaced.
unhandled& unhandled_hook() noexcept;
stacktrace& stacktrace_hook() noexcept;
out_of_memory& out_of_memory_hook() noexcept;
forgotten& forgotten_hook() noexcept;
caught& caught_hook() noexcept;

// A set of hooks; a null member stands for the default handler.
struct hook_set {
  ::zqtc_extern::unhandled* unhandled = nullptr;
  ::zqtc_extern::stacktrace* stacktrace = nullptr;
  ::zqtc_extern::out_of_memory* out_of_memory = nullptr;
  ::zqtc_extern::forgotten* forgotten = nullptr;
  ::zqtc_extern::caught* caught = nullptr;
};

// Routes the hooks to `hooks` (for embedding programs and tests; the system
// itself keeps the defaults) and returns the set that was in use. The hook
// objects must outlive their use.
hook_set replace_hooks(const hook_set& hooks) noexcept;

}  // namespace zqtc_extern

namespace zqtc::impl {

// Reports a fatal condition through the unhandled hook's abort and ends the
// process, also when a replaced hook returns.
[[noreturn]] void fatal_abort(const char* file, std::int32_t line, const char* text) noexcept;

// fatal_abort with the text `text` (or "UNKNOWN ERROR" when null) cut to its
// first 256 characters, followed by ": 0x" and `code` as an unsigned 64-bit
// number in lower-case hexadecimal without leading zeros.
[[noreturn]] void fatal_abort_code(const char* file, std::int32_t line, const char* text,
                                   std::int64_t code) noexcept;

// Reports `e` as unhandled: on_unhandled, then, unless the hook asks to go on,
// fatal_abort_code with the message template, file, line and code of its
// first error entry (for an exception without record: "UNKNOWN ERROR" with
// the exception's own code, file and line). Returns only when the hook's
// continue_after_unhandled is true.
void report_unhandled(const exception& e);

}  // namespace zqtc::impl
