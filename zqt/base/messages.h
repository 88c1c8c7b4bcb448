// The message catalogue facets of the neutral locale (zqt/base/locale.h):
// zqtc::messages<char> (id 7) and zqtc::messages<char16_t> (id 20).
//
// The library has no message catalogues: opening one always fails (-1) and
// every message request yields the caller's default text. The facets exist
// so that the locale is complete; they change nothing and may be used from
// any number of threads.
#pragma once

#include <cstdint>
#include <type_traits>

#include "zqt/base/allocator.h"
#include "zqt/base/locale.h"
#include "zqt/base/string.h"

namespace zqtc {

class messages_base {
 public:
  // A catalogue handle; -1 is no catalogue.
  using catalog = std::int32_t;
};

template <class CharT>
class messages : public locale::facet, public messages_base {
  static_assert(std::is_same_v<CharT, char> || std::is_same_v<CharT, char16_t>);

 public:
  using char_type = CharT;
  using string_type = basic_string<CharT>;
  static constexpr std::uint64_t id = std::is_same_v<CharT, char> ? 7 : 20;

  // Keeps `a` (the locale's allocator), which the operations do not need.
  explicit messages(allocator& a) noexcept : allocator_(&a) {}
  ~messages() override;

  // -1: no catalogue can be opened. The arguments are not examined.
  catalog open(const basic_string<char>& name, const locale& loc) const {
    return do_open(name, loc);
  }
  // A copy of `default_text` (on its allocator), whatever the handle and
  // numbers say. Raises what the string raises when the copy cannot be made.
  string_type get(catalog c, std::int32_t set, std::int32_t message,
                  const string_type& default_text) const {
    return do_get(c, set, message, default_text);
  }
  // Does nothing.
  void close(catalog c) const { do_close(c); }

 protected:
  virtual catalog do_open(const basic_string<char>& name, const locale& loc) const;
  virtual string_type do_get(catalog c, std::int32_t set, std::int32_t message,
                             const string_type& default_text) const;
  virtual void do_close(catalog c) const;

 private:
  allocator* allocator_;  // the locale's allocator, kept but not used
};

extern template class messages<char>;
extern template class messages<char16_t>;

}  // namespace zqtc
