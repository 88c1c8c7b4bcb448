// The crash: registration of the exception, the report on standard error
// under the crash output lock, and the end of the process.
#include "basisclient/diagnose/crash.h"

#include <mutex>

#include "basisclient/basis_errors.h"
#include "basisclient/diagnose/assert_error.h"
#include "basisclient/diagnose/pending_exception.h"
#include "basisclient/synchronization/system_mutex.h"
#include "platform/process.h"
#include "zqt/base/import.h"
#include "zqt/base/critical_scope.h"
#include "zqt/base/exception.h"
#include "zqt/base/iostream.h"
#include "zqt/base/msgarg.h"
#include "zqt/base/never_destroyed.h"
#include "zqt/base/std_streambuf.h"
#include "zqt/base/zqt_errors.h"

namespace Diagnose {

namespace {

// Serialises the reports of threads that crash at the same time. Never
// destroyed, so that a crash during process exit still finds it.
Synchronization::SystemMutex& crashOutputLock() noexcept {
  static zqtc::impl::never_destroyed<Synchronization::SystemMutex> lock;
  return lock.get();
}

// Reports being written on this thread. A crash inside a report (a broken
// list of registered exceptions) must not walk that list again.
thread_local int t_reports = 0;

bool sameError(const zqtc::exception& a, const zqtc::exception& b) noexcept {
  return &a == &b || (a.record() != nullptr && a.record() == b.record());
}

bool isRegistered(const zqtc::exception& e) noexcept {
  for (const zqtc::exception* r = zqtc::exception::current_in_flight(); r != nullptr;
       r = r->next_in_flight()) {
    if (sameError(*r, e)) return true;
  }
  return false;
}

void endLine(zqtc::ostream& out) {
  out.put('\n');
  out.flush();
}

void writeRootCauses(zqtc::ostream& out, const zqtc::exception& e) {
  for (const zqtc::exception* r = zqtc::exception::current_in_flight(); r != nullptr;
       r = r->next_in_flight()) {
    if (r == r->next_in_flight()) {
      AssertError::triggerAssert("exc != exc->get_next_registered()", __FILE__, __LINE__);
    }
    if (sameError(*r, e)) continue;
    out << "Possible root cause: " << *r;
  }
}

// The report on standard error, preceded by an empty line.
void writeToStandardError(const char* file, std::int32_t line, const char* detail,
                          const zqtc::exception& e) noexcept {
  try {
    zqtc::ostream* err = zqtc::impl::standard_error_if_available();
    if (err != nullptr) {
      err->clear();  // an earlier failure of the stream must not swallow the report
      endLine(*err);
      writeCrashReport(*err, file, line, detail, e);
      err->flush();
      return;
    }
    // Standard error is being built on this very thread: a stream of our
    // own over the same handle.
    zqtc::std_streambuf buffer(2);
    zqtc::ostream out(&buffer);
    endLine(out);
    writeCrashReport(out, file, line, detail, e);
    out.flush();
  } catch (...) {
    static constexpr char kLost[] = "Crash report could not be written\n";
    platform::write_stderr(kLost, sizeof kLost - 1);
  }
}

}  // namespace

void writeCrashReport(zqtc::ostream& out, const char* file, std::int32_t line, const char* detail,
                      const zqtc::exception& e) {
  ++t_reports;
  if (e.is(zqtc::ERR_ZQT_UNHANDLED_EXC())) {
    out << "Crash at unknown position";
    endLine(out);
    if (detail != nullptr) {
      out << "Detail: " << detail;
      endLine(out);
    }
  } else {
    out << "Crash at " << (file != nullptr ? file : "") << ":" << line;
    endLine(out);
    out << "Reason:";
    if (detail != nullptr) out << " " << detail;
    endLine(out);
    out << e;
    if (t_reports == 1) writeRootCauses(out, e);
  }
  const zqtc::exception* newest = zqtc::exception::current_in_flight();
  if (zqtc::uncaught_exception() && (newest == nullptr || !sameError(*newest, e))) {
    out << "Uncaught exception detected (possibly root cause):";
    endLine(out);
    writePendingException(out);
  }
  --t_reports;
}

void crash(const char* file, std::int32_t line, const zqtc::exception& e) noexcept {
  crashWithDetail(file, line, nullptr, e);
}

void crashWithDetail(const char* file, std::int32_t line, const char* detail,
                     const zqtc::exception& e) noexcept {
  // The thread's list of registered exceptions holds the crashing one, so
  // that whatever looks at the list from here on sees it.
  zqtc::exception_holder registered;
  if (!isRegistered(e)) {
    registered = e;
    if (registered.get() != nullptr) registered.get()->register_on_thread();
  }
  // The lock is never given back: a second thread that crashes meanwhile
  // waits here until the process is gone, so exactly one whole report is
  // written. The owner may take it again if the report itself crashes.
  crashOutputLock().lock();
  writeToStandardError(zqtc::impl::strip_source_root(file), line, detail, e);
  platform::abort_process();
}

void crashWithReason(const char* file, std::int32_t line, const char* reason) noexcept {
  zqtc::exception e(file, line, Basis::ERR_BASE_CRASH());
  e << zqtc::msgarg_text("reason", reason);
  crash(file, line, e);
}

void crashForeign(const char* file, std::int32_t line, const std::exception& foreign) noexcept {
  crashWithReason(file, line, foreign.what());
}

}  // namespace Diagnose
