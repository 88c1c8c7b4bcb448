// Diagnose::AssertError: construction, the raise that crashes, the trigger
// functions, the per-thread hook and the registry factory.
#include "basisclient/diagnose/assert_error.h"

#include <cstring>

#include "basisclient/diagnose/crash.h"
#include "zqt/base/msgarg.h"
#include "zqt/base/zqt_errors.h"

namespace Diagnose {

namespace {

thread_local AssertHook t_hook = nullptr;

// "0" and "false" name no condition: they mark checks that always fail.
void addCondition(AssertError& e, const char* condition) noexcept {
  if (condition == nullptr || std::strcmp(condition, "0") == 0 ||
      std::strcmp(condition, "false") == 0) {
    return;
  }
  e << zqtc::msgarg_text("condition", condition);
}

inline constexpr char kFactorySource[] = "basisclient/diagnose/impl/AssertError";

[[maybe_unused]] const bool g_registered =
    (zqtc::register_exception_class<AssertError, kFactorySource>(), true);

}  // namespace

AssertError::AssertError(const char* file, std::int32_t line,
                         const zqtc::error_definition& definition, const char* condition,
                         const void* caller) noexcept
    : typed_exception(file, line, definition,
                      caller != nullptr ? caller : __builtin_return_address(0)) {
  addCondition(*this, condition);
}

AssertError::AssertError(const char* file, std::int32_t line, const char* message,
                         const char* condition, const void* caller) noexcept
    : typed_exception(file, line, zqtc::ERR_ZQT_ASSERT_ERROR().code(), message,
                      caller != nullptr ? caller : __builtin_return_address(0)) {
  addCondition(*this, condition);
}

void AssertError::raise() const {
  if (AssertHook hook = t_hook; hook != nullptr) hook(*this);
  register_on_thread();
  crash(file_name(), line_number(), *this);
}

void AssertError::triggerAssert(const char* condition, const char* file, std::int32_t line) {
  const AssertError e(file, line, zqtc::ERR_ZQT_ASSERT_ERROR(), condition,
                      __builtin_return_address(0));
  e.raise();
}

void AssertError::triggerUnreachable(const char* file, std::int32_t line) {
  const AssertError e(file, line, zqtc::ERR_ZQT_UNREACHABLE(), nullptr,
                      __builtin_return_address(0));
  e.raise();
}

void AssertError::triggerNotImplemented(const char* file, std::int32_t line) {
  const AssertError e(file, line, zqtc::ERR_ZQT_NOT_IMPLEMENTED(), nullptr,
                      __builtin_return_address(0));
  e.raise();
}

AssertHook setThreadAssertHook(AssertHook hook) noexcept {
  const AssertHook previous = t_hook;
  t_hook = hook;
  return previous;
}

}  // namespace Diagnose
