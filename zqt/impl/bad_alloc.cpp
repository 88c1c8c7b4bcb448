// Allocation failures.
#include "zqt/base/bad_alloc.h"

#include "zqt/base/crash_handlers.h"
#include "zqt/base/error_definition.h"
#include "zqt/base/zqt_errors.h"

namespace zqtc {

namespace {

allocator* failure_allocator() noexcept {
  return &allocator::get_for(allocator_purpose::allocation_failures);
}

}  // namespace

bad_alloc::bad_alloc(const char* file, std::int32_t line, const void* caller) noexcept
    : bad_alloc(file, line, "", false, caller) {}

bad_alloc::bad_alloc(const char* file, std::int32_t line, bool quiet) noexcept
    : bad_alloc(file, line, "", quiet, __builtin_return_address(0)) {}

bad_alloc::bad_alloc(const char* file, std::int32_t line, const char* reason, bool quiet) noexcept
    : bad_alloc(file, line, reason, quiet, __builtin_return_address(0)) {}

bad_alloc::bad_alloc(const char* file, std::int32_t line, const char* reason, bool quiet,
                     const void* caller) noexcept
    : typed_exception(file, line, ERR_ZQT_NOMEMORY(), failure_allocator(), caller) {
  *this << msgarg_text("REASON", reason != nullptr ? reason : "");
  if (!quiet) zqtc_extern::out_of_memory_hook().on_out_of_memory(*this);
}

const char* bad_alloc::what() const noexcept { return zqtc::exception::what(); }

void throw_bad_alloc(const char* file, std::int32_t line) {
  raise_exception(bad_alloc(file, line, false));
}

}  // namespace zqtc
