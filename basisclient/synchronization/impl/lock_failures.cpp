#include "basisclient/synchronization/impl/lock_failures.h"

#include "basisclient/basis_errors.h"
#include "basisclient/diagnose/assert_error.h"
#include "basisclient/system/system_error.h"
#include "zqt/base/msgarg.h"

namespace Synchronization::impl {

void failSystemCall(const char* file, std::int32_t line, const zqtc::error_definition& definition,
                    const char* condition, std::int32_t code) noexcept {
  Diagnose::AssertError e(file, line, definition, condition, __builtin_return_address(0));
  Diagnose::appendSystemError(e, code);
  e.raise();
}

void failLockedByOther(const char* file, std::int32_t line, const char* condition,
                       std::uint64_t owner, std::int32_t lockCount) noexcept {
  Diagnose::AssertError e(file, line, Basis::ERR_SYS_MTX_LOCKED_BY_OTHER(), condition,
                          __builtin_return_address(0));
  e << zqtc::msgarg_ptr("m_pOwner", reinterpret_cast<const void*>(owner))
    << zqtc::msgarg_int("m_lockCount", lockCount);
  e.raise();
}

}  // namespace Synchronization::impl
