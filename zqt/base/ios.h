// zqtc::basic_ios, the state of a stream over its buffer: the state bits and
// their exception mask, the fill character, the tied output stream, the
// buffer, and the facets cached from the locale; zqtc::ios_format_saver; the
// format manipulators (hex, left, boolalpha, ...).
//
// Rules this file keeps:
// * clear(s) stores s (with badbit added when there is no buffer) and then
//   raises ios_base::failure "basic_ios::clear" (zqt/ios line 206) when the
//   stored state and the exception mask share a bit. setstate(bits) is
//   clear(rdstate() | bits); every stream operation that "sets a bit" does
//   it this way, with its possible raise.
// * init(buffer, mask) makes a stream good over a buffer, or bad without one
//   (raising "zqt::basic_ios<Char,Traits>::init invalid buffer", zqt/ios line
//   664, when the mask is not 0). It looks up the ctype, num_put and num_get
//   facets once; they stay valid for the life of the process.
// * The fill character is the space until it is set; asking for it needs
//   the ctype facet (zqtc::null_pointer, zqt/ios line 75, without one).
// * The stream never owns its buffer or its tied stream.
#pragma once

#include <cstdint>

#include "zqt/base/ctype.h"
#include "zqt/base/ios_base.h"
#include "zqt/base/iosfwd.h"
#include "zqt/base/streambuf.h"

namespace zqtc {

class ios_format_saver;
class msg_write_stream;

namespace impl {

// The ids of the facets a stream of CharT caches (zqt/base/locale.h).
template <class CharT>
struct stream_facet_ids;
template <>
struct stream_facet_ids<char> {
  static constexpr std::uint64_t ctype = 2, num_get = 10, num_put = 11;
};
template <>
struct stream_facet_ids<char16_t> {
  static constexpr std::uint64_t ctype = 15, num_get = 23, num_put = 24;
};

// The source file named by the stream layer's failures.
inline constexpr char ios_source[] = "zqt/ios";

}  // namespace impl

template <class CharT, class Traits = char_traits<CharT>>
class basic_ios : public ios_base {
 public:
  using char_type = CharT;
  using traits_type = Traits;
  using int_type = typename Traits::int_type;
  using streambuf_type = basic_streambuf<CharT, Traits>;
  using ostream_type = basic_ostream<CharT, Traits>;

  ~basic_ios() override;

  // True unless failbit or badbit is set.
  explicit operator bool() const noexcept { return !fail(); }
  bool operator!() const noexcept { return fail(); }

  // Stores `state` (badbit added without a buffer); raises failure when a
  // stored bit is in the exception mask.
  void clear(iostate state = goodbit);
  // clear(rdstate() | bits).
  void setstate(iostate bits) { clear(state_ | bits); }
  // Stores the mask, then clear(rdstate()): raises when a bit already set
  // is in the new mask.
  void exceptions(iostate mask) {
    exceptions_ = mask;
    clear(state_);
  }
  using ios_base::exceptions;

  // The stream flushed before each operation on this one, or null.
  ostream_type* tie() const noexcept { return tie_; }
  ostream_type* tie(ostream_type* stream) noexcept {
    ostream_type* old = tie_;
    tie_ = stream;
    return old;
  }

  streambuf_type* rdbuf() const noexcept { return buffer_; }

  // The fill character (the space until set; null_pointer without a ctype
  // facet).
  CharT fill() const {
    if (!fill_set_) init_fill();
    return fill_;
  }
  // Sets the fill; returns the previous one.
  CharT fill(CharT c) {
    const CharT old = fill();
    fill_ = c;
    return old;
  }

  // c widened through the ctype facet (null_pointer without one).
  CharT widen(char c) const { return ctype_or_raise().widen(c); }

  // The facets looked up at init, or null when the locale has none. The
  // number facets are handed out as facets; the caller casts them to the
  // class of their id (impl::stream_facet_ids).
  const ctype<CharT>* ctype_facet() const noexcept { return ctype_; }
  const locale::facet* num_put_facet() const noexcept { return num_put_; }
  const locale::facet* num_get_facet() const noexcept { return num_get_; }
  // The ctype facet; null_pointer (zqt/ios line 75) without one.
  const ctype<CharT>& ctype_or_raise() const;

 protected:
  // The part a most-derived stream constructs first; init must follow.
  basic_ios() = default;

  // ios_base::init; caches the facets; fill unset, no tie; stores the
  // mask and the buffer; state good, or badbit without a buffer (raising
  // failure "zqt::basic_ios<Char,Traits>::init invalid buffer" when the
  // mask is not 0).
  void init(streambuf_type* buffer, iostate mask = goodbit);

  // Adds bits without testing the mask.
  void add_state_quietly(iostate bits) noexcept { state_ |= bits; }

  // The exception funnel of the stream operations; called inside a catch
  // handler of the operation's guard. A zqtc::exception or an exception of
  // the standard family adds badbit (without testing the mask) and is
  // raised again when badbit is in the exception mask; otherwise a
  // zqtc::exception is marked caught and the standard one dropped. Any
  // other exception (thread cancellation included) continues untouched.
  void absorb_exception();

  // Runs work(bits) inside the exception funnel, then adds the bits it
  // collected with setstate (raising failure when the mask selects one).
  template <class Work>
  void guarded(Work&& work) {
    iostate bits = goodbit;
    try {
      work(bits);
    } catch (...) {
      absorb_exception();
    }
    if (bits != goodbit) setstate(bits);
  }

 private:
  // Both write the exception mask back without testing the state.
  friend class ios_format_saver;
  friend class msg_write_stream;
  void set_mask_quietly(iostate mask) noexcept { exceptions_ = mask; }

  void init_fill() const;

  ostream_type* tie_ = nullptr;
  mutable CharT fill_ = CharT();
  mutable bool fill_set_ = false;
  streambuf_type* buffer_ = nullptr;  // not owned
  const ctype<CharT>* ctype_ = nullptr;
  const locale::facet* num_put_ = nullptr;
  const locale::facet* num_get_ = nullptr;
};

// Records fill, width, precision, flags and exception mask of a stream and
// writes them back directly when destroyed (the mask without testing the
// state). Asking for the fill to record it needs the ctype facet.
class ios_format_saver {
 public:
  explicit ios_format_saver(basic_ios<char>& stream)
      : stream_(stream),
        fill_(stream.fill()),
        width_(stream.width()),
        precision_(stream.precision()),
        flags_(stream.flags()),
        mask_(stream.exceptions()) {}
  ios_format_saver(const ios_format_saver&) = delete;
  ios_format_saver& operator=(const ios_format_saver&) = delete;
  ~ios_format_saver();

 private:
  basic_ios<char>& stream_;
  char fill_;
  streamsize width_;
  streamsize precision_;
  ios_base::fmtflags flags_;
  ios_base::iostate mask_;
};

// ---- Format manipulators: `out << hex << n` ----

namespace impl {
template <ios_base::fmtflags Bits>
ios_base& set_flags(ios_base& s) noexcept {
  s.setf(Bits);
  return s;
}
template <ios_base::fmtflags Bits>
ios_base& clear_flags(ios_base& s) noexcept {
  s.unsetf(Bits);
  return s;
}
// Bits replace the bits of the field Mask.
template <ios_base::fmtflags Bits, ios_base::fmtflags Mask>
ios_base& set_field(ios_base& s) noexcept {
  s.setf(Bits, Mask);
  return s;
}
using manipulator = ios_base& (*)(ios_base&) noexcept;
}  // namespace impl

inline constexpr impl::manipulator boolalpha = &impl::set_flags<ios_base::boolalpha>;
inline constexpr impl::manipulator noboolalpha = &impl::clear_flags<ios_base::boolalpha>;
inline constexpr impl::manipulator showbase = &impl::set_flags<ios_base::showbase>;
inline constexpr impl::manipulator noshowbase = &impl::clear_flags<ios_base::showbase>;
inline constexpr impl::manipulator showpoint = &impl::set_flags<ios_base::showpoint>;
inline constexpr impl::manipulator noshowpoint = &impl::clear_flags<ios_base::showpoint>;
inline constexpr impl::manipulator showpos = &impl::set_flags<ios_base::showpos>;
inline constexpr impl::manipulator noshowpos = &impl::clear_flags<ios_base::showpos>;
inline constexpr impl::manipulator skipws = &impl::set_flags<ios_base::skipws>;
inline constexpr impl::manipulator noskipws = &impl::clear_flags<ios_base::skipws>;
inline constexpr impl::manipulator uppercase = &impl::set_flags<ios_base::uppercase>;
inline constexpr impl::manipulator nouppercase = &impl::clear_flags<ios_base::uppercase>;
inline constexpr impl::manipulator unitbuf = &impl::set_flags<ios_base::unitbuf>;
inline constexpr impl::manipulator nounitbuf = &impl::clear_flags<ios_base::unitbuf>;
inline constexpr impl::manipulator left = &impl::set_field<ios_base::left, ios_base::adjustfield>;
inline constexpr impl::manipulator right = &impl::set_field<ios_base::right, ios_base::adjustfield>;
inline constexpr impl::manipulator internal =
    &impl::set_field<ios_base::internal, ios_base::adjustfield>;
inline constexpr impl::manipulator dec = &impl::set_field<ios_base::dec, ios_base::basefield>;
inline constexpr impl::manipulator hex = &impl::set_field<ios_base::hex, ios_base::basefield>;
inline constexpr impl::manipulator oct = &impl::set_field<ios_base::oct, ios_base::basefield>;
inline constexpr impl::manipulator fixed = &impl::set_field<ios_base::fixed, ios_base::floatfield>;
inline constexpr impl::manipulator scientific =
    &impl::set_field<ios_base::scientific, ios_base::floatfield>;
inline constexpr impl::manipulator defaultfloat = &impl::clear_flags<ios_base::floatfield>;

extern template class basic_ios<char>;

}  // namespace zqtc
