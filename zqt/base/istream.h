// zqtc::basic_istream, the input stream of the template library
// (zqtc::istream for char), zqtc::basic_iostream, and line extraction
// (zqtc::getline).
//
// Rules every input operation keeps:
// * Sentry: a good stream first flushes its tied stream. Formatted
//   extraction then skips white space (by the ctype facet; without one,
//   zqtc::null_pointer) when skipws is set; end of input while skipping
//   gives eofbit. A stream that is not good then gets failbit too (and
//   badbit when it has no buffer) and the operation does nothing.
// * The exception funnel of zqt/base/ostream.h: what the buffer raises adds
//   badbit and continues only when badbit is in the exception mask. State
//   bits collected during the operation are set afterwards and raise
//   ios_base::failure exactly when the mask selects them.
// * Numbers are read by the locale's num_get facet (id 10) from an
//   istreambuf_iterator on the buffer; without that facet extraction raises
//   zqtc::null_pointer. A call is
//     num_get<char>::get(istreambuf_iterator<char> in, istreambuf_iterator<char> end,
//                        ios_base&, ios_base::iostate& state, V& value)
//   with V one of std::uint64_t, std::int64_t, void*, double, float,
//   std::uint32_t, std::uint16_t, std::int32_t, bool; it returns the
//   iterator after the last character taken and assigns `state` (0 or
//   failbit, plus eofbit at the end of input), which the stream adds to its
//   own. A 16-bit signed destination is read as 32 bits and limited to its
//   range (failbit and the nearest limit when outside). The value is
//   unchanged when nothing could be read.
#pragma once

#include <cstdint>
#include <type_traits>

#include "zqt/base/ios.h"
#include "zqt/base/ostream.h"
#include "zqt/base/string.h"

namespace zqtc {

template <class CharT, class Traits = char_traits<CharT>>
class basic_istream : virtual public basic_ios<CharT, Traits> {
 public:
  using ios_type = basic_ios<CharT, Traits>;
  using streambuf_type = basic_streambuf<CharT, Traits>;
  using string_type = basic_string<CharT, Traits>;
  using int_type = typename Traits::int_type;
  using iostate = ios_base::iostate;

  // A good stream over `buffer`; without a buffer the stream has badbit,
  // and a non-zero mask then raises failure.
  explicit basic_istream(streambuf_type* buffer, iostate mask = ios_base::goodbit) {
    this->init(buffer, mask);
  }
  // A stream without buffer: badbit, exception mask 0.
  basic_istream() : basic_istream(nullptr) {}
  ~basic_istream() override;

  // Characters taken by the last unformatted input.
  streamsize gcount() const noexcept { return gcount_; }

  // ---- Unformatted input ----

  // Up to n characters into p (gcount tells how many); fewer than n set
  // eofbit and failbit.
  basic_istream& read(CharT* p, streamsize n);
  // Takes one character; at the end of input eof() with eofbit and failbit.
  int_type get();
  // The next character without taking it; at the end of input eof() with
  // eofbit.
  int_type peek();
  // Replaces s by the characters up to the next `delim`, which is taken but
  // not stored. End of input sets eofbit; taking no character at all (the
  // delimiter included) sets failbit. A read-only view raises
  // zqtc::rvalue_error before anything is read. Runs of buffered
  // characters are appended in one step.
  basic_istream& getline(string_type& s, CharT delim);

  // ---- Formatted input ----

  template <impl::stream_integer I>
  basic_istream& operator>>(I& value) {
    if constexpr (sizeof(I) <= 2 && std::is_signed_v<I>) {
      std::int16_t v = static_cast<std::int16_t>(value);
      get_short(v);
      value = static_cast<I>(v);
    } else if constexpr (sizeof(I) <= 2) {
      get_widened<std::uint16_t>(value);
    } else if constexpr (sizeof(I) == 4) {
      get_widened<std::conditional_t<std::is_signed_v<I>, std::int32_t, std::uint32_t>>(value);
    } else {
      get_widened<std::conditional_t<std::is_signed_v<I>, std::int64_t, std::uint64_t>>(value);
    }
    return *this;
  }
  basic_istream& operator>>(bool& value) { return get_number(value); }
  basic_istream& operator>>(double& value) { return get_number(value); }
  basic_istream& operator>>(float& value) { return get_number(value); }
  basic_istream& operator>>(void*& value) { return get_number(value); }
  // One character after skipping white space; at the end of input eofbit
  // and failbit, c unchanged.
  basic_istream& operator>>(CharT& c);

  basic_istream& operator>>(ios_base& (*manipulator)(ios_base&)) {
    manipulator(*this);
    return *this;
  }

 protected:
  // For the streams that call init themselves.
  explicit basic_istream(impl::stream_no_init_t) noexcept {}

 private:
  // True when the operation may go on (see the sentry at the top); skips
  // white space unless `no_skip`.
  bool sentry(bool no_skip);
  template <class V, class I>
  void get_widened(I& value) {
    V v = static_cast<V>(value);
    get_number(v);
    value = static_cast<I>(v);
  }
  void get_short(std::int16_t& value);
  basic_istream& get_number(std::int32_t& value);
  basic_istream& get_number(std::uint16_t& value);
  basic_istream& get_number(std::uint32_t& value);
  basic_istream& get_number(std::int64_t& value);
  basic_istream& get_number(std::uint64_t& value);
  basic_istream& get_number(double& value);
  basic_istream& get_number(float& value);
  basic_istream& get_number(void*& value);
  basic_istream& get_number(bool& value);
  template <class V>
  basic_istream& get_with_facet(V& value);

  streamsize gcount_ = 0;
};

// An input and output stream over one buffer and one basic_ios.
template <class CharT, class Traits = char_traits<CharT>>
class basic_iostream : public basic_istream<CharT, Traits>, public basic_ostream<CharT, Traits> {
 public:
  using streambuf_type = basic_streambuf<CharT, Traits>;

  explicit basic_iostream(streambuf_type* buffer, ios_base::iostate mask = ios_base::goodbit)
      : basic_istream<CharT, Traits>(impl::stream_no_init),
        basic_ostream<CharT, Traits>(impl::stream_no_init) {
    this->init(buffer, mask);
  }
  // Without a buffer: badbit.
  basic_iostream() : basic_iostream(nullptr) {}
  ~basic_iostream() override;

 protected:
  // For the string streams, which call init once their buffer exists.
  explicit basic_iostream(impl::stream_no_init_t tag) noexcept
      : basic_istream<CharT, Traits>(tag), basic_ostream<CharT, Traits>(tag) {}
};

// in.getline(s, delim).
template <class CharT, class Traits>
basic_istream<CharT, Traits>& getline(basic_istream<CharT, Traits>& in,
                                      basic_string<CharT, Traits>& s, CharT delim) {
  return in.getline(s, delim);
}
// One line ended by the line feed widened by the stream's ctype facet.
template <class CharT, class Traits>
basic_istream<CharT, Traits>& getline(basic_istream<CharT, Traits>& in,
                                      basic_string<CharT, Traits>& s) {
  return in.getline(s, in.widen('\n'));
}

using iostream = basic_iostream<char>;

extern template class basic_istream<char>;
extern template class basic_iostream<char>;

}  // namespace zqtc
