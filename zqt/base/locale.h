// The locale of the template library: one neutral locale "C" per process,
// its facets found by fixed ids, and the raise operations and the allocator
// that the stream layer shares with it.
//
// Rules this file keeps:
// * There is exactly one locale implementation in a process. It is built on
//   first use from the locale allocator (zqtc::allocator::get_for), never
//   changed and never freed; a zqtc::locale is nothing but a pointer to it,
//   and copies cost one pointer copy. Facets count no references and live as
//   long as the implementation, so raw facet pointers may be kept for the
//   life of the process.
// * A facet is found by its id, an index into the implementation's vector of
//   28 facet pointers; entries 0 and 27 are always empty. Lookup takes no
//   lock. After the first build everything here is read-only and may be used
//   from any thread.
//
// Facet ids (the character type char16_t is the system's 2-byte character):
//
//   char  char16_t  facet                          built
//   1     14        collate                        yes (zqt/base/collate.h)
//   2     15        ctype                          yes (zqt/base/ctype.h)
//   3     16        codecvt (to char, int32 state) yes (zqt/base/codecvt.h)
//   4     17        moneypunct, international      yes (zqt/base/moneypunct.h)
//   5     18        moneypunct, local              yes (zqt/base/moneypunct.h)
//   6     19        numpunct                       yes (zqt/base/numpunct.h)
//   7     20        messages                       yes (zqt/base/messages.h)
//   8     21        money_get                      yes (zqt/base/money_get.h)
//   9     22        money_put                      yes (zqt/base/money_put.h)
//   10    23        num_get                        yes (zqt/base/num_get.h)
//   11    24        num_put                        yes (zqt/base/num_put.h)
//   12    25        time_get                       yes (zqt/base/time_get.h)
//   13    26        time_put                       yes (zqt/base/time_put.h)
//
// The entries marked "not yet" stay empty (has_facet gives null, use_facet
// raises the locale error) until their facet classes exist; each is added by
// giving the class its `id` constant and a builder entry in the table of
// zqt/base/impl/locale/locale_impl.cpp. Facets are built in id order.
#pragma once

#include <cstdint>

#include "zqt/base/noncopyable.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace zqtc {

class allocator;

namespace impl {
struct locale_impl;
}  // namespace impl

class locale {
 public:
  // Base of every facet: neither copied nor assigned, no data, no counts.
  class facet : public non_copyable, public non_copyconstructible {
   public:
    virtual ~facet();

   protected:
    facet() = default;
  };

  // A locale on the global implementation (built on first use; an
  // allocation failure while building it raises zqtc::bad_alloc here).
  locale();
  // A locale on `impl`.
  explicit locale(impl::locale_impl* impl) noexcept : impl_(impl) {}
  locale(const locale& other) noexcept = default;
  locale& operator=(const locale& other) noexcept {
    if (impl_ != other.impl_) impl_ = other.impl_;
    return *this;
  }
  ~locale() = default;

  impl::locale_impl* implementation() const noexcept { return impl_; }
  // The name of the locale: "C".
  const basic_string<char>& name() const noexcept;

  // The neutral locale implementation, built on the first call. When
  // building fails, what was built is destroyed, the failure propagates and
  // the next call starts again.
  static impl::locale_impl* classic_impl();
  // The implementation of default-constructed locales: the neutral one.
  static impl::locale_impl* global_impl();

 private:
  impl::locale_impl* impl_;
};

namespace impl {

// The locale implementation: the facet vector indexed by id, the allocator
// that owns the implementation and its facets, and the name.
struct locale_impl {
  static constexpr std::uint64_t facet_slots = 28;

  // Empty slots on `a`, named "C".
  explicit locale_impl(allocator& a) : facets(facet_slots, nullptr, a), owner(&a), name("C", a) {}

  vector<const locale::facet*> facets;
  allocator* owner;
  basic_string<char> name;
};

// Builds a neutral locale implementation with all its facets on `owner`, in
// id order. When an allocation or a constructor raises, what was built is
// destroyed in reverse order and the exception continues. classic_impl
// builds the process's one implementation this way.
locale_impl* build_neutral_locale(allocator& owner);

// Destroys an implementation made by build_neutral_locale: its facets from
// the highest id down, then the record. Never used on the process's
// implementation, which lives until the process ends.
void destroy_locale(locale_impl* impl) noexcept;

// Raises zqtc::runtime_error with ERR_ZQT_LOCALE_ERROR and DESRC =
// `description`, reported at zqt/base/impl/locale/locale_impl line 131
// whatever `file` and `line` say.
[[noreturn]] void throw_locale_error(const char* file, std::int32_t line, const char* description);

// The allocator of the streams' enlarged word and pointer arrays: the child
// "zqt::ios base" of the malloc allocator, created on the first call and
// released at process exit.
allocator& ios_allocator();

}  // namespace impl

// The facet stored under `id`, or null when there is none. Never raises.
inline const locale::facet* has_facet(const locale& loc, std::uint64_t id) noexcept {
  const auto& facets = loc.implementation()->facets;
  return id < facets.size() ? facets[id] : nullptr;
}

// The facet stored under `id`; raises the locale error "Bad cast" when there
// is none. The caller casts it to the class that owns `id`.
inline const locale::facet& use_facet(const locale& loc, std::uint64_t id) {
  const locale::facet* f = has_facet(loc, id);
  if (f == nullptr) impl::throw_locale_error("zqt/base/impl/locale/locale", 459, "Bad cast");
  return *f;
}

// The same for a facet class with an `id` constant, cast to that class.
template <class Facet>
const Facet* has_facet(const locale& loc) noexcept {
  return static_cast<const Facet*>(has_facet(loc, Facet::id));
}
template <class Facet>
const Facet& use_facet(const locale& loc) {
  return static_cast<const Facet&>(use_facet(loc, Facet::id));
}

// Raises zqtc::ios_base::failure at `file`:`line` with `text` as message.
// (The third raise operation the stream layer shares, throw_null_pointer, is
// in zqt/base/zqt_except.h.)
[[noreturn]] void throw_ios_failure(const char* file, std::int32_t line, const char* text);

}  // namespace zqtc
