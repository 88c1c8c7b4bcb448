// Allocation failures: zqtc::bad_alloc and zqtc::bad_numa_alloc.
//
// Both also derive from std::bad_alloc, so a handler for the standard
// allocation failure catches them; their what() is the zqtc::exception one
// (the template "Allocation failed $REASON$"). Their records come from the
// allocator reserved for allocation failures. Unless built quiet, a new
// bad_alloc is reported to the out-of-memory hook.
#pragma once

#include <cstdint>
#include <new>

#include "zqt/base/exception_registry.h"
#include "zqt/base/typed_exception.h"

namespace zqtc {

class bad_alloc : public typed_exception<bad_alloc, exception, exception_index::bad_alloc>,
                  public std::bad_alloc {
 public:
  // ERR_ZQT_NOMEMORY with an empty REASON, never quiet; `caller` is the
  // caller address of the record (the allocators pass theirs).
  bad_alloc(const char* file, std::int32_t line, const void* caller) noexcept;
  // ERR_ZQT_NOMEMORY with an empty REASON.
  bad_alloc(const char* file, std::int32_t line, bool quiet) noexcept;
  // ERR_ZQT_NOMEMORY with REASON `reason`.
  bad_alloc(const char* file, std::int32_t line, const char* reason, bool quiet = false) noexcept;
  explicit bad_alloc(impl::empty_exception_t e) noexcept : typed_exception(e) {}

  const char* what() const noexcept override;

 private:
  bad_alloc(const char* file, std::int32_t line, const char* reason, bool quiet,
            const void* caller) noexcept;
};

class bad_numa_alloc
    : public typed_exception<bad_numa_alloc, bad_alloc, exception_index::bad_numa_alloc> {
 public:
  explicit bad_numa_alloc(impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

// Raises bad_alloc with an empty REASON, not quiet.
[[noreturn]] void throw_bad_alloc(const char* file, std::int32_t line);

namespace impl {

// Raises bad_alloc for an element count whose byte size does not fit
// (reported at zqt/impl/memory line 395, with "trying to allocate " and the
// count as "items: ").
[[noreturn]] void throw_bad_alloc_count(std::uint64_t count);

}  // namespace impl

}  // namespace zqtc
