// The failures of zqtc::basic_string and the allocator of concatenation
// results.
#include "zqt/base/allocator.h"
#include "zqt/base/never_destroyed.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/string.h"
#include "zqt/base/zqt_except.h"

namespace zqtc::impl {

namespace {
// The source file that string failures name.
constexpr const char* string_source = "zqt/string";
}  // namespace

void raise_string_rvalue(std::int32_t line, const char* text) {
  rvalue_error e(string_source, line, text);
  raise_exception(e);
}

void raise_string_out_of_range(std::int32_t line, std::uint64_t index, std::uint64_t begin,
                               std::uint64_t end) {
  throw_out_of_range(string_source, line, index, begin, end);
}

void raise_string_underflow(std::int32_t line) {
  underflow_error e(string_source, line, "zqt::string integer underflow");
  raise_exception(e);
}

void raise_string_overflow(std::int32_t line) {
  overflow_error e(string_source, line, "zqt::string integer overflow");
  raise_exception(e);
}

allocator& concatenation_allocator() {
  // Requested once and held until the process ends. The default allocator
  // hands out itself.
  static never_destroyed<allocator_ref> child(
      allocator::get_default().get_child("zqt::impl::StringAdd"));
  return *child.get();
}

}  // namespace zqtc::impl
