// Number reading facets of the neutral locale (zqt/base/locale.h):
// zqtc::num_get<char> (id 10) and zqtc::num_get<char16_t> (id 23). The
// input streams call them for every numeric extraction.
//
// Rules these facets keep:
// * Reading starts at the first character: white space is the stream's
//   business (its sentry skips it). Characters are taken only while they
//   fit the number; the first one that does not stays unread. Nothing is
//   read past `end`.
// * Every get assigns `state`: 0 or failbit, plus eofbit when the input has
//   ended on return. Nothing is raised for bad input; a missing ctype or
//   numpunct facet raises the locale error.
// * Integers: an optional sign, then the base of the stream's flags (dec,
//   hex with an optional 0x or 0X, oct), or, when the flags name no single
//   base, the base of the prefix (0x hexadecimal, 0 octal, else decimal).
//   A value outside the destination's range stores the nearest limit (the
//   largest value, or the most negative for a negative signed number) and
//   sets failbit. An unsigned destination takes a negative number modulo
//   2^N. Without a digit the destination keeps its value.
// * Floating point: [+-] digits [. digits] [(e|E) [+-] digits], at least one
//   mantissa digit and, after an exponent mark, at least one exponent digit;
//   the text is converted by zqtc::impl::text_to_double (text_to_float for
//   float). Out of range is not an error: the value is an infinity or a
//   zero. On a syntax error the destination keeps its value (the characters
//   taken stay taken).
// * Booleans: with boolalpha the numpunct names "true" and "false", else
//   the integers 1 and 0.
// * Temporary strings (the collected text, the names) come from the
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
class num_get : public locale::facet {
  static_assert(std::is_same_v<CharT, char> || std::is_same_v<CharT, char16_t>);

 public:
  using char_type = CharT;
  using iter_type = istreambuf_iterator<CharT>;
  using iostate = ios_base::iostate;
  static constexpr std::uint64_t id = std::is_same_v<CharT, char> ? 10 : 23;

  // Builds its temporary strings on `a`, which must outlive the facet.
  explicit num_get(allocator& a) noexcept : allocator_(&a) {}
  ~num_get() override;

  // Each reads a number from [in, end) as `stream`'s flags say, stores it
  // in `value` (see the header comment for what is stored on failure),
  // assigns `state` and returns the iterator after the last character
  // taken.
  iter_type get(iter_type in, iter_type end, ios_base& stream, iostate& state,
                std::uint64_t& value) const {
    return do_get(in, end, stream, state, value);
  }
  iter_type get(iter_type in, iter_type end, ios_base& stream, iostate& state,
                std::int64_t& value) const {
    return do_get(in, end, stream, state, value);
  }
  // An unsigned 64-bit integer, stored as the pointer only without failbit.
  iter_type get(iter_type in, iter_type end, ios_base& stream, iostate& state, void*& value) const {
    return do_get(in, end, stream, state, value);
  }
  iter_type get(iter_type in, iter_type end, ios_base& stream, iostate& state,
                double& value) const {
    return do_get(in, end, stream, state, value);
  }
  iter_type get(iter_type in, iter_type end, ios_base& stream, iostate& state, float& value) const {
    return do_get(in, end, stream, state, value);
  }
  iter_type get(iter_type in, iter_type end, ios_base& stream, iostate& state,
                std::uint32_t& value) const {
    return do_get(in, end, stream, state, value);
  }
  iter_type get(iter_type in, iter_type end, ios_base& stream, iostate& state,
                std::uint16_t& value) const {
    return do_get(in, end, stream, state, value);
  }
  iter_type get(iter_type in, iter_type end, ios_base& stream, iostate& state,
                std::int32_t& value) const {
    return do_get(in, end, stream, state, value);
  }
  // Without boolalpha an integer: 0 is false, 1 true, anything else sets
  // failbit and keeps the value. With boolalpha the names; the true name
  // wins when both match.
  iter_type get(iter_type in, iter_type end, ios_base& stream, iostate& state, bool& value) const {
    return do_get(in, end, stream, state, value);
  }

 protected:
  virtual iter_type do_get(iter_type in, iter_type end, ios_base& stream, iostate& state,
                           std::uint64_t& value) const;
  virtual iter_type do_get(iter_type in, iter_type end, ios_base& stream, iostate& state,
                           std::int64_t& value) const;
  virtual iter_type do_get(iter_type in, iter_type end, ios_base& stream, iostate& state,
                           void*& value) const;
  virtual iter_type do_get(iter_type in, iter_type end, ios_base& stream, iostate& state,
                           double& value) const;
  virtual iter_type do_get(iter_type in, iter_type end, ios_base& stream, iostate& state,
                           float& value) const;
  virtual iter_type do_get(iter_type in, iter_type end, ios_base& stream, iostate& state,
                           std::uint32_t& value) const;
  virtual iter_type do_get(iter_type in, iter_type end, ios_base& stream, iostate& state,
                           std::uint16_t& value) const;
  virtual iter_type do_get(iter_type in, iter_type end, ios_base& stream, iostate& state,
                           std::int32_t& value) const;
  virtual iter_type do_get(iter_type in, iter_type end, ios_base& stream, iostate& state,
                           bool& value) const;

 private:
  allocator* allocator_;  // not owned
};

extern template class num_get<char>;
extern template class num_get<char16_t>;

}  // namespace zqtc
