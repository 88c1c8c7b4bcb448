// The crash: registration of the exception, the report on standard error
// under the crash output lock, and the end of the process.
#include "basisclient/diagnose/crash.h"

#include <cstdio>
#include <mutex>

#include "basisclient/basis_errors.h"
#include "basisclient/diagnose/assert_error.h"
#include "basisclient/synchronization/system_mutex.h"
#include "platform/process.h"
#include "zqt/base/critical_scope.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"
#include "zqt/base/never_destroyed.h"
#include "zqt/base/zqt_errors.h"

namespace Diagnose {

namespace {

// Serialises the reports of threads that crash at the same time. Never
// destroyed, so that a crash during process exit still finds it.
Synchronization::SystemMutex& crashOutputLock() noexcept {
  static zqtc::impl::never_destroyed<Synchronization::SystemMutex> lock;
  return lock.get();
}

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

// ---- The report, written straight to the standard error handle ----

void put(const char* text) noexcept {
  platform::write_stderr(text, std::char_traits<char>::length(text));
}

void putException(const zqtc::exception& e) noexcept {
  char line[1200];
  std::snprintf(line, sizeof line, "exception  1: no.%d  (%s:%d)\n", e.error_code(), e.file_name(),
                e.line_number());
  put(line);
  char message[1024] = "";
  if (e.record() != nullptr) e.record()->write_message(message, sizeof message);
  std::snprintf(line, sizeof line, "    %s\n", message);
  put(line);
  e.set_handled();
}

void writeReport(const char* file, std::int32_t line, const char* detail,
                 const zqtc::exception& e) noexcept {
  if (e.is(zqtc::ERR_ZQT_UNHANDLED_EXC())) {
    put("Crash at unknown position\n");
    if (detail != nullptr) {
      put("Detail: ");
      put(detail);
      put("\n");
    }
    return;
  }
  char text[64];
  put("Crash at ");
  put(file != nullptr ? file : "");
  std::snprintf(text, sizeof text, ":%d\n", line);
  put(text);
  put("Reason:");
  if (detail != nullptr) {
    put(" ");
    put(detail);
  }
  put("\n");
  putException(e);
}

}  // namespace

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
  {
    const std::lock_guard<Synchronization::SystemMutex> lock(crashOutputLock());
    put("\n");
    writeReport(file, line, detail, e);
  }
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
