// The exception-type registry, the type tags, and the registration of the
// template library's exception classes at start-up.
#include "zqt/base/exception_registry.h"

#include <atomic>

#include "zqt/base/bad_alloc.h"
#include "zqt/base/crash_handlers.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/system_error.h"
#include "zqt/base/zqt_errors.h"
#include "zqt/base/zqt_except.h"

namespace zqtc {

namespace {

std::atomic<exception_factory> g_factories[65536];

}  // namespace

void register_exception_type(std::uint16_t index, exception_factory factory) noexcept {
  if (factory == nullptr) return;
  exception_factory present = nullptr;
  if (g_factories[index].compare_exchange_strong(present, factory, std::memory_order_acq_rel)) {
    return;
  }
  if (present == factory) return;
  impl::fatal_abort_code("zqt/base/impl/error_registry", 42, "Exception type is already registered",
                         index);
}

exception_factory registered_exception_type(std::uint16_t index) noexcept {
  return g_factories[index].load(std::memory_order_acquire);
}

void impl::write_type_tag(ostream& out, std::uint16_t index) {
  write_be32(out, type_tag_base + index);
  write_be32(out, type_tag_second_word);
}

void impl::check_type_tag_word(std::uint32_t word, const char* source_file, std::int32_t line) {
  if (word == type_tag_second_word) return;
  runtime_error e(source_file, line, ERR_ZQT_MEM_ERROR());
  e << msgarg_uint("CURRENT", word) << msgarg_uint("EXPECT", type_tag_second_word);
  raise_exception(e);
}

namespace {

[[maybe_unused]] const bool g_library_types_registered = [] {
  using namespace impl;
  register_exception_class<bad_alloc, new_source>();
  register_exception_class<bad_cast, zqt_except_source>();
  register_exception_class<bad_typeid, zqt_except_source>();
  register_exception_class<bad_exception, zqt_except_source>();
  register_exception_class<logic_error, stdexcept_source>();
  register_exception_class<domain_error, stdexcept_source>();
  register_exception_class<invalid_argument, stdexcept_source>();
  register_exception_class<length_error, stdexcept_source>();
  register_exception_class<out_of_range, stdexcept_source>();
  register_exception_class<runtime_error, stdexcept_source>();
  register_exception_class<overflow_error, stdexcept_source>();
  register_exception_class<range_error, stdexcept_source>();
  register_exception_class<underflow_error, stdexcept_source>();
  register_exception_class<null_pointer, zqt_except_source>();
  register_exception_class<ios_base_failure, zqt_except_source>();
  register_exception_class<invalid_iterator_error, zqt_except_source>();
  register_exception_class<rvalue_error, zqt_except_source>();
  register_exception_class<incomparable_iterators, zqt_except_source>();
  register_exception_class<invalid_unicode_symbol, zqt_except_source>();
  register_exception_class<regex_error, zqt_except_source>();
  register_exception_class<wrong_enum_type, zqt_except_source>();
  register_exception_class<time_overflow_error, zqt_except_source>();
  register_exception_class<time_conversion_error, zqt_except_source>();
  register_exception_class<bad_weak_ptr, zqt_except_source>();
  register_exception_class<invalid_guid_symbol, guid_source>();
  register_exception_class<bad_numa_alloc, new_source>();
  register_exception_class<system_error, system_error_source>();
  return true;
}();

}  // namespace

}  // namespace zqtc
