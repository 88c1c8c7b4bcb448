// Diagnose::AssertError, the assertion failure of the basis services, and
// the ways to raise one.
//
// A failed internal check is no error for a caller to handle: raising an
// assertion writes a crash report (basisclient/diagnose/crash.h) and ends
// the process; nothing is ever thrown. A raise site builds the exception
// with its file, line, error definition (or message) and the violated
// condition as text, adds the values involved as parameters, and calls
// raise():
//   Diagnose::AssertError e(__FILE__, __LINE__, Basis::ERR_SYS_RW_LOCKED_UNEXPECTED(),
//                           "m_pOwner == NULL && m_Counter > 0");
//   e << zqtc::msgarg_int64("m_Counter", counter);
//   e.raise();
// The class has exception-type index 100 (zqt/base/exception_registry.h);
// its factory is registered before main.
#pragma once

#include <cstdint>

#include "zqt/base/exception_registry.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/typed_exception.h"

namespace Diagnose {

class AssertError : public zqtc::typed_exception<AssertError, zqtc::logic_error,
                                                 zqtc::exception_index::assert_error> {
 public:
  // The definition's code and template. A `condition` that is given and is
  // neither "0" nor "false" becomes the parameter "condition". `caller` null
  // means the return address of the constructor's caller.
  AssertError(const char* file, std::int32_t line, const zqtc::error_definition& definition,
              const char* condition, const void* caller = nullptr) noexcept;
  // The code of ERR_ZQT_ASSERT_ERROR with `message` as the template;
  // `condition` and `caller` as above.
  AssertError(const char* file, std::int32_t line, const char* message, const char* condition,
              const void* caller = nullptr) noexcept;
  // No record (for the registry factory).
  AssertError() noexcept : AssertError(zqtc::impl::empty_exception) {}
  explicit AssertError(zqtc::impl::empty_exception_t e) noexcept : typed_exception(e) {}

  // Calls the thread's assertion hook when one is set, registers the
  // exception on the thread and crashes at the exception's own file and
  // line. Never returns.
  [[noreturn]] void raise() const override;

  // Raise an assertion with ERR_ZQT_ASSERT_ERROR ("Assertion failed:
  // $condition$") and `condition`; with ERR_ZQT_UNREACHABLE; with
  // ERR_ZQT_NOT_IMPLEMENTED. Never return.
  [[noreturn]] static void triggerAssert(const char* condition, const char* file,
                                         std::int32_t line);
  [[noreturn]] static void triggerUnreachable(const char* file, std::int32_t line);
  [[noreturn]] static void triggerNotImplemented(const char* file, std::int32_t line);
};

// Called with the assertion before the crash, on the thread that raises it.
using AssertHook = void (*)(const AssertError& assertion);

// Installs `hook` (null: none) for the calling thread and returns the one
// installed before. No thread has a hook unless a program installs one.
AssertHook setThreadAssertHook(AssertHook hook) noexcept;

}  // namespace Diagnose
