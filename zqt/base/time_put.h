// The time writer facets of the neutral locale (zqt/base/locale.h):
// zqtc::time_put<char> (id 13) and zqtc::time_put<char16_t> (id 26).
//
// put writes one conversion of a broken-down time record (std::tm) to a
// stream buffer, in the neutral locale's names and formats
// (zqt/base/time_info.h). The texts follow the C library's strftime in the
// "C" locale except where noted: %j, %U, %W, %w, %y and %Y are plain
// decimal numbers without padding (day 5 of the year is "5", the year 2005
// under %y is "5"); %c is the date format "%m/%d/%y" (so with an unpadded
// year); the modifier '#' drops the leading zero of %d %H %I %m %M %S below
// 10, and selects the (empty) long formats for %c and %x. Fill character and
// field width are not used.
// Rules this file keeps:
// * Names are only taken for fields within their tables (weekday 0-6, month
//   0-11, hour 0-23); other values write no name. Numbers of any value are
//   written; arithmetic on the fields cannot overflow.
// * An unknown conversion writes nothing. Writing reports nothing.
// * The facets are built once with the locale and hold no mutable state;
//   any number of threads may use them.
#pragma once

#include <cstdint>
#include <ctime>
#include <type_traits>

#include "zqt/base/allocator.h"
#include "zqt/base/ios_base.h"
#include "zqt/base/locale.h"
#include "zqt/base/streambuf.h"
#include "zqt/base/string.h"
#include "zqt/base/time_info.h"

namespace zqtc {

template <class CharT>
class time_put_base : public locale::facet, public time_base, public impl::time_init<CharT> {
 public:
  using char_type = CharT;
  using iter_type = ostreambuf_iterator<CharT>;

  ~time_put_base() override;

  // Writes the text of `conversion` (with `modifier`, '#' or 0) for `t` to
  // `out`; returns the advanced iterator.
  iter_type put(iter_type out, ios_base& stream, CharT fill, const std::tm& t, char conversion,
                char modifier = 0) const {
    return do_put(out, stream, fill, t, conversion, modifier);
  }

 protected:
  explicit time_put_base(allocator& a) : impl::time_init<CharT>(a), allocator_(&a) {}

  virtual iter_type do_put(iter_type out, ios_base& stream, CharT fill, const std::tm& t,
                           char conversion, char modifier) const = 0;

  allocator* allocator_;  // for temporary strings
};

template <class CharT>
class time_put final : public time_put_base<CharT> {
  static_assert(std::is_same_v<CharT, char> || std::is_same_v<CharT, char16_t>);

 public:
  using typename time_put_base<CharT>::iter_type;
  static constexpr std::uint64_t id = std::is_same_v<CharT, char> ? 13 : 26;

  explicit time_put(allocator& a) : time_put_base<CharT>(a) {}
  ~time_put() override;

 protected:
  iter_type do_put(iter_type out, ios_base& stream, CharT fill, const std::tm& t, char conversion,
                   char modifier) const override;
};

namespace impl {

// Appends to `out` the text of one conversion (see the file comment) of
// `t` under `info`. Raises what the string raises when it cannot grow.
template <class CharT>
void format_time_conversion(basic_string<CharT>& out, char conversion, char modifier,
                            const time_init<CharT>& info, const std::tm& t);

// Appends `pattern` to `out` with each conversion ('%', an optional '#'
// taken as modifier, the conversion character) replaced by its text; all
// other characters are copied, widened for char16_t.
template <class CharT>
void format_time_pattern(basic_string<CharT>& out, const basic_string<char>& pattern,
                         const time_init<CharT>& info, const std::tm& t);

}  // namespace impl

extern template class time_put_base<char>;
extern template class time_put_base<char16_t>;
extern template class time_put<char>;
extern template class time_put<char16_t>;

}  // namespace zqtc
