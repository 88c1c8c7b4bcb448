// Regions of code that must not be left by an exception.
//
// A zqtc::critical_scope object on the stack watches its scope: when the
// scope is left by an exception that began inside it, the exception is
// reported as unhandled (zqtc::impl::report_unhandled) and the process ends,
// unless the unhandled hook asks to go on. Leaving the scope normally, or by
// an exception that was already unwinding when the scope was entered, reports
// nothing. With the default hooks, which keep no list of exceptions in
// flight, the report is ERR_ZQT_UNHANDLED_EXC.
#pragma once

namespace zqtc {

class exception;

// True while an exception unwinds on the calling thread.
bool uncaught_exception() noexcept;

class critical_scope {
 public:
  critical_scope() noexcept;
  ~critical_scope();
  critical_scope(const critical_scope&) = delete;
  critical_scope& operator=(const critical_scope&) = delete;

  // Reports now, when `force` is set or an exception is unwinding: the
  // exception in flight on this thread, else ERR_ZQT_UNHANDLED_EXC.
  void check(bool force) const;

 private:
  // The exception in flight at entry while unwinding (the untracked marker
  // when the hooks keep no list), or null when nothing was unwinding.
  const exception* at_entry_;
};

}  // namespace zqtc
