// The neutral locale implementation, facet lookup failure, the stream
// allocator and the raise operations shared with the stream layer
// (zqt/base/locale.h).
#include <cstddef>
#include <cstdint>

#include "zqt/base/allocator.h"
#include "zqt/base/codecvt.h"
#include "zqt/base/collate.h"
#include "zqt/base/ctype.h"
#include "zqt/base/locale.h"
#include "zqt/base/messages.h"
#include "zqt/base/money_get.h"
#include "zqt/base/money_put.h"
#include "zqt/base/moneypunct.h"
#include "zqt/base/num_get.h"
#include "zqt/base/num_put.h"
#include "zqt/base/numpunct.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/time_get.h"
#include "zqt/base/time_put.h"
#include "zqt/base/zqt_errors.h"
#include "zqt/base/zqt_except.h"

namespace zqtc {

locale::facet::~facet() = default;

namespace impl {

namespace {

// Builds the facet of one id on `owner` (raising what the allocator or the
// constructor raises).
using facet_builder = const locale::facet* (*)(allocator& owner);

template <class Facet>
const locale::facet* build(allocator& owner) {
  return new_object<Facet>(owner);
}

// For facets that build their temporary strings on the owner allocator.
template <class Facet>
const locale::facet* build_on_owner(allocator& owner) {
  return new_object<Facet>(owner, owner);
}

// The facets of the neutral locale by id; null where no facet class exists
// yet (see the id table in zqt/base/locale.h).
constexpr facet_builder kBuilders[locale_impl::facet_slots] = {
    nullptr,                                        // 0: never used
    &build<collate<char>>,                          // 1
    &build<ctype<char>>,                            // 2
    &build<codecvt<char, char, std::int32_t>>,      // 3
    &build<moneypunct<char, true>>,                 // 4
    &build<moneypunct<char, false>>,                // 5
    &build<numpunct<char>>,                         // 6
    &build_on_owner<messages<char>>,                // 7
    &build_on_owner<money_get<char>>,               // 8
    &build_on_owner<money_put<char>>,               // 9
    &build_on_owner<num_get<char>>,                 // 10
    &build_on_owner<num_put<char>>,                 // 11
    &build_on_owner<time_get<char>>,                // 12
    &build_on_owner<time_put<char>>,                // 13
    &build<collate<char16_t>>,                      // 14
    &build<ctype<char16_t>>,                        // 15
    &build<codecvt<char16_t, char, std::int32_t>>,  // 16
    &build<moneypunct<char16_t, true>>,             // 17
    &build<moneypunct<char16_t, false>>,            // 18
    &build<numpunct<char16_t>>,                     // 19
    &build_on_owner<messages<char16_t>>,            // 20
    &build_on_owner<money_get<char16_t>>,           // 21
    &build_on_owner<money_put<char16_t>>,           // 22
    &build_on_owner<num_get<char16_t>>,             // 23
    &build_on_owner<num_put<char16_t>>,             // 24
    &build_on_owner<time_get<char16_t>>,            // 25
    &build_on_owner<time_put<char16_t>>,            // 26
    nullptr,                                        // 27: never used
};

// Destroys the facets built[id] for id below `end`, highest id first.
void destroy_facets(const locale::facet* const* built, std::uint64_t end,
                    allocator& owner) noexcept {
  while (end != 0) {
    const locale::facet* f = built[--end];
    if (f == nullptr) continue;
    const void* complete = dynamic_cast<const void*>(f);
    f->~facet();
    allocator::deallocate(owner, const_cast<void*>(complete));
  }
}

}  // namespace

locale_impl* build_neutral_locale(allocator& owner) {
  const locale::facet* built[locale_impl::facet_slots] = {};
  std::uint64_t id = 0;
  try {
    for (; id < locale_impl::facet_slots; ++id) {
      if (kBuilders[id] != nullptr) built[id] = kBuilders[id](owner);
    }
    locale_impl* made = new_object<locale_impl>(owner, owner);
    for (id = 0; id < locale_impl::facet_slots; ++id) made->facets[id] = built[id];
    return made;
  } catch (...) {
    destroy_facets(built, id, owner);
    throw;
  }
}

void destroy_locale(locale_impl* made) noexcept {
  allocator& owner = *made->owner;
  destroy_facets(made->facets.data(), made->facets.size(), owner);
  made->~locale_impl();
  allocator::deallocate(owner, made);
}

void throw_locale_error(const char*, std::int32_t, const char* description) {
  runtime_error e("zqt/base/impl/locale/locale_impl", 131, ERR_ZQT_LOCALE_ERROR());
  e << msgarg_text("DESRC", description);
  raise_exception(e);
}

allocator& ios_allocator() {
  static const allocator_ref child =
      allocator::get_for(allocator_purpose::named_children).get_child("zqt::ios base");
  return *child;
}

}  // namespace impl

// ---- The locale object and its holders ----

impl::locale_impl* locale::classic_impl() {
  // A raise leaves the holder unset, so the next call builds again.
  static impl::locale_impl* const classic =
      impl::build_neutral_locale(allocator::get_for(allocator_purpose::locale));
  return classic;
}

impl::locale_impl* locale::global_impl() {
  static impl::locale_impl* const global = classic_impl();
  return global;
}

namespace {

// Builds the locale during start-up, before other threads exist. A failure
// here is left for the first user of the locale to see again.
[[maybe_unused]] const bool g_locale_built = [] {
  try {
    locale::global_impl();
    return true;
  } catch (const exception& e) {
    e.set_handled();
    return false;
  }
}();

}  // namespace

locale::locale() : impl_(global_impl()) {}

const basic_string<char>& locale::name() const noexcept { return impl_->name; }

void throw_ios_failure(const char* file, std::int32_t line, const char* text) {
  impl::ios_base_failure e(file, line, text);
  raise_exception(e);
}

}  // namespace zqtc
