// zqtc::basic_ostream, the output stream of the template library (zqtc::ostream
// for char): unformatted put, write and flush, text insertion with padding,
// number insertion through the locale's num_put facet, end of line; writing
// a zqtc::basic_string; printing a zqtc::exception.
//
// Rules every output operation keeps:
// * Sentry: a stream that is not good does nothing and gets failbit (and
//   badbit when it has no buffer); a good stream first flushes its tied
//   stream.
// * Failures of the buffer are state bits: a short write, end of file on a
//   put, a failed output iterator or a sync of -1 give badbit.
// * Exception funnel: what the buffer (or a facet writing into it) raises
//   during the operation adds badbit without a test of the mask; when
//   badbit is in the exception mask the very same exception continues,
//   otherwise it is swallowed (a zqtc::exception is marked caught). State
//   bits collected during the operation are set afterwards, outside the
//   funnel, so they raise ios_base::failure exactly when the mask selects
//   them.
// * With unitbuf set, every operation ends with the buffer's sync (-1 gives
//   badbit).
// * Numbers: short is widened to 32 bits (zero-extended under oct and hex,
//   sign-extended otherwise); 8-bit characters are characters. The num_put
//   facet of the locale (id 11) writes the value through an
//   ostreambuf_iterator on the buffer with the stream and the fill; without
//   that facet insertion raises zqtc::null_pointer. A call is
//     num_put<char>::put(ostreambuf_iterator<char>, ios_base&, char fill, V)
//   with V one of double, const void*, std::uint64_t, std::int64_t,
//   std::uint32_t, std::int32_t, bool, and returns the advanced iterator.
#pragma once

#include <cstdint>
#include <type_traits>

#include "zqt/base/ios.h"
#include "zqt/base/string.h"

namespace zqtc {

class exception;

namespace impl {

// The integer types inserted and extracted as numbers (not bool, not the
// character types).
template <class T>
concept stream_integer =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, signed char> && !std::is_same_v<T, unsigned char> &&
    !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> &&
    !std::is_same_v<T, wchar_t>;

// Selects the stream constructors that leave init to another part
// (basic_iostream, the string streams).
struct stream_no_init_t {
  explicit stream_no_init_t() = default;
};
inline constexpr stream_no_init_t stream_no_init{};

}  // namespace impl

template <class CharT, class Traits = char_traits<CharT>>
class basic_ostream : virtual public basic_ios<CharT, Traits> {
 public:
  using ios_type = basic_ios<CharT, Traits>;
  using streambuf_type = basic_streambuf<CharT, Traits>;
  using iostate = ios_base::iostate;

  // A good stream over `buffer`; without a buffer the stream has badbit,
  // and a non-zero mask then raises failure.
  explicit basic_ostream(streambuf_type* buffer, iostate mask = ios_base::goodbit) {
    this->init(buffer, mask);
  }
  // A stream without buffer: badbit, exception mask 0.
  basic_ostream() : basic_ostream(nullptr) {}
  ~basic_ostream() override;

  // ---- Unformatted output ----

  // One character; end of file from the buffer sets badbit.
  basic_ostream& put(CharT c);
  // The n characters at p; fewer taken by the buffer sets badbit.
  basic_ostream& write(const CharT* p, streamsize n);
  // The buffer's sync (without a sentry); -1 sets badbit.
  basic_ostream& flush();

  // ---- Text and numbers ----

  // The n characters at p, padded with the fill to width() characters: on
  // the right when the adjustment is exactly left, else on the left. Width
  // is 0 afterwards. A fill that cannot be written stops the text too.
  basic_ostream& insert(const CharT* p, streamsize n);
  // The zero-terminated text; null sets badbit and writes nothing.
  basic_ostream& operator<<(const CharT* text);
  basic_ostream& operator<<(CharT c) { return insert(&c, 1); }
  basic_ostream& operator<<(signed char c) { return *this << static_cast<CharT>(c); }
  basic_ostream& operator<<(unsigned char c) { return *this << static_cast<CharT>(c); }

  template <impl::stream_integer I>
  basic_ostream& operator<<(I value) {
    if constexpr (sizeof(I) <= 2 && std::is_signed_v<I>) {
      return put_short(static_cast<std::int16_t>(value));
    } else if constexpr (sizeof(I) <= 4) {
      if constexpr (std::is_signed_v<I>)
        return put_number(static_cast<std::int32_t>(value));
      else
        return put_number(static_cast<std::uint32_t>(value));
    } else {
      if constexpr (std::is_signed_v<I>)
        return put_number(static_cast<std::int64_t>(value));
      else
        return put_number(static_cast<std::uint64_t>(value));
    }
  }
  // (Also takes unscoped enumerations, by promotion.)
  basic_ostream& operator<<(int value) { return put_number(static_cast<std::int32_t>(value)); }
  basic_ostream& operator<<(bool value) { return put_number(value); }
  basic_ostream& operator<<(double value) { return put_number(value); }
  basic_ostream& operator<<(float value) { return put_number(static_cast<double>(value)); }
  basic_ostream& operator<<(const void* value) { return put_number(value); }

  // Manipulators: `out << hex`, `out << endl`.
  basic_ostream& operator<<(ios_base& (*manipulator)(ios_base&)) {
    manipulator(*this);
    return *this;
  }
  basic_ostream& operator<<(basic_ostream& (*manipulator)(basic_ostream&)) {
    return manipulator(*this);
  }

 protected:
  // For the streams that call init themselves.
  explicit basic_ostream(impl::stream_no_init_t) noexcept {}

 private:
  // True when the operation may go on (see the sentry at the top).
  bool sentry();
  // The unitbuf step; collects badbit into `bits`.
  void end_operation(iostate& bits);
  basic_ostream& put_short(std::int16_t value);
  basic_ostream& put_number(std::int32_t value);
  basic_ostream& put_number(std::uint32_t value);
  basic_ostream& put_number(std::int64_t value);
  basic_ostream& put_number(std::uint64_t value);
  basic_ostream& put_number(double value);
  basic_ostream& put_number(const void* value);
  basic_ostream& put_number(bool value);
  template <class V>
  basic_ostream& put_with_facet(V value);
};

// The line feed widened by the stream's ctype facet (zqtc::null_pointer
// without one), then flush.
template <class CharT, class Traits>
basic_ostream<CharT, Traits>& endl(basic_ostream<CharT, Traits>& out) {
  out.put(out.widen('\n'));
  return out.flush();
}
template <class CharT, class Traits>
basic_ostream<CharT, Traits>& flush(basic_ostream<CharT, Traits>& out) {
  return out.flush();
}

// Writes the string's characters, unformatted (width and fill do not apply).
template <class CharT, class Traits>
basic_ostream<CharT, Traits>& operator<<(basic_ostream<CharT, Traits>& out,
                                         const basic_string<CharT, Traits>& s) {
  return out.write(s.data(), static_cast<streamsize>(s.size()));
}

// Prints `e`: for each record of its cause chain, numbered from 1, a header
// line "exception  N: no.<code>  (<file>:<line>)", four blanks and the
// rendered message (with the text of a failed parameter allocation), then
// the throw location. Numbers take the stream's own fill and flags; fill,
// width, precision, flags and exception mask are restored afterwards (the
// mask is 0 meanwhile) and the stream is flushed. Marks every record
// handled.
ostream& operator<<(ostream& out, const exception& e);

extern template class basic_ostream<char>;

}  // namespace zqtc
