// Number writing facets of the neutral locale (zqt/base/locale.h):
// zqtc::num_put<char> (id 11) and zqtc::num_put<char16_t> (id 24). The
// streams call them for every numeric insertion.
//
// Rules these facets keep:
// * The text is built in single-byte form from the stream's flags,
//   precision and width, then punctuated by the locale's numpunct facet
//   (decimal point, digit grouping), widened by zero extension for
//   char16_t, padded with the fill character to the width, and written
//   through the output iterator. Every put sets the stream's width to 0.
// * Integers: showpos puts '+' before unsigned values too; hex and oct
//   show a negative value as its two's complement in the width of its
//   type, without sign; showbase prefixes 0x (0X with uppercase) or 0, and
//   a zero with showbase is 0x0 or 00. Floating-point text follows
//   zqtc::impl::format_double (zqt/base/number_text.h).
// * A pointer is always 18 characters: 0x and 16 hexadecimal digits
//   (0X and upper-case digits with uppercase); the stream's flags are
//   restored afterwards, also when writing raises.
// * Padding: left puts the fill after the text; internal puts it after a
//   leading sign or, for hexadecimal integers with showbase, after the
//   prefix; anything else puts it before the text.
// * A missing numpunct facet (or ctype facet, where it is required) raises
//   the locale error before anything is written. A buffer that fails marks
//   the iterator failed; the remaining characters are dropped and the
//   stream turns that into badbit. Temporary strings come from the
//   facet's allocator; a failed allocation raises.
#pragma once

#include <cstdint>
#include <type_traits>

#include "zqt/base/ios_base.h"
#include "zqt/base/locale.h"
#include "zqt/base/streambuf.h"

namespace zqtc {

class allocator;

template <class CharT>
class num_put : public locale::facet {
  static_assert(std::is_same_v<CharT, char> || std::is_same_v<CharT, char16_t>);

 public:
  using char_type = CharT;
  using iter_type = ostreambuf_iterator<CharT>;
  static constexpr std::uint64_t id = std::is_same_v<CharT, char> ? 11 : 24;

  // Builds its temporary strings on `a`, which must outlive the facet.
  explicit num_put(allocator& a) noexcept : allocator_(&a) {}
  ~num_put() override;

  // Each writes `value` into `out` as `stream`'s flags, precision and width
  // ask, padding with `fill`, and returns the advanced iterator.
  iter_type put(iter_type out, ios_base& stream, CharT fill, double value) const {
    return do_put(out, stream, fill, value);
  }
  iter_type put(iter_type out, ios_base& stream, CharT fill, const void* value) const {
    return do_put(out, stream, fill, value);
  }
  iter_type put(iter_type out, ios_base& stream, CharT fill, std::uint64_t value) const {
    return do_put(out, stream, fill, value);
  }
  iter_type put(iter_type out, ios_base& stream, CharT fill, std::int64_t value) const {
    return do_put(out, stream, fill, value);
  }
  iter_type put(iter_type out, ios_base& stream, CharT fill, std::uint32_t value) const {
    return do_put(out, stream, fill, value);
  }
  iter_type put(iter_type out, ios_base& stream, CharT fill, std::int32_t value) const {
    return do_put(out, stream, fill, value);
  }
  // With boolalpha the numpunct names, else the integer 1 or 0.
  iter_type put(iter_type out, ios_base& stream, CharT fill, bool value) const {
    return do_put(out, stream, fill, value);
  }

 protected:
  virtual iter_type do_put(iter_type out, ios_base& stream, CharT fill, double value) const;
  virtual iter_type do_put(iter_type out, ios_base& stream, CharT fill, const void* value) const;
  virtual iter_type do_put(iter_type out, ios_base& stream, CharT fill, std::uint64_t value) const;
  virtual iter_type do_put(iter_type out, ios_base& stream, CharT fill, std::int64_t value) const;
  virtual iter_type do_put(iter_type out, ios_base& stream, CharT fill, std::uint32_t value) const;
  virtual iter_type do_put(iter_type out, ios_base& stream, CharT fill, std::int32_t value) const;
  virtual iter_type do_put(iter_type out, ios_base& stream, CharT fill, bool value) const;

 private:
  allocator* allocator_;  // not owned
};

extern template class num_put<char>;
extern template class num_put<char16_t>;

}  // namespace zqtc
