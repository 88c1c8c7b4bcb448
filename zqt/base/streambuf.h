// zqtc::basic_streambuf, the stream buffer under every stream of the
// template library, and the two buffer iterators through which the number,
// money and time facets read and write: zqtc::istreambuf_iterator and
// zqtc::ostreambuf_iterator. Compiled for char and char16_t (the 2-byte
// facets write through char16_t buffers); only char buffers carry streams.
//
// Rules this file keeps:
// * A buffer has a get area [eback, egptr) with the read position gptr and
//   a put area [pbase, epptr) with the write position pptr; either may be
//   empty (all three pointers equal, or null). Putting, peeking and taking
//   one character and the copy loops of xsputn and xsgetn work on these
//   pointers directly and call the virtual operations only when an area is
//   exhausted.
// * Virtual operations report end of file (and failure) by Traits::eof();
//   they may also raise, and a stream turns what they raise into badbit
//   (zqt/base/ostream.h).
// * The base operations change nothing: underflow, uflow, pbackfail and
//   overflow give eof(), seeks give the invalid position, sync and
//   showmanyc give 0, setbuf gives the buffer itself.
// * A buffer belongs to one thread at a time; the stream above never owns
//   or destroys it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/char_traits.h"
#include "zqt/base/ios_base.h"
#include "zqt/base/iosfwd.h"

namespace zqtc {

template <class CharT, class Traits = char_traits<CharT>>
class basic_streambuf : public non_copyable, public non_copyconstructible {
 public:
  using char_type = CharT;
  using traits_type = Traits;
  using int_type = typename Traits::int_type;
  using pos_type = streampos;
  using off_type = streamoff;

  virtual ~basic_streambuf();

  // ---- Locale ----

  locale getloc() const noexcept { return locale_; }
  // Tells the buffer (imbue), then stores loc; returns the previous locale.
  locale pubimbue(const locale& loc) {
    const locale old = locale_;
    imbue(loc);
    locale_ = loc;
    return old;
  }

  // ---- Buffer and positioning ----

  basic_streambuf* pubsetbuf(CharT* p, streamsize n) { return setbuf(p, n); }
  pos_type pubseekoff(off_type offset, ios_base::seekdir dir,
                      ios_base::openmode which = ios_base::in | ios_base::out) {
    return seekoff(offset, dir, which);
  }
  pos_type pubseekpos(pos_type pos, ios_base::openmode which = ios_base::in | ios_base::out) {
    return seekpos(pos, which);
  }
  // sync: 0 on success, -1 on failure.
  int pubsync() { return sync(); }

  // ---- Input ----

  // Characters readable without blocking: the rest of the get area, else
  // showmanyc (-1: none will come).
  streamsize in_avail() {
    return gcur_ < gend_ ? static_cast<streamsize>(gend_ - gcur_) : showmanyc();
  }
  // The next character without taking it, or eof().
  int_type sgetc() { return gcur_ < gend_ ? Traits::to_int_type(*gcur_) : underflow(); }
  // Takes the next character, or gives eof().
  int_type sbumpc() { return gcur_ < gend_ ? Traits::to_int_type(*gcur_++) : uflow(); }
  // Takes one character and peeks at the one after it.
  int_type snextc() {
    return Traits::eq_int_type(sbumpc(), Traits::eof()) ? Traits::eof() : sgetc();
  }
  // Up to n characters into s; returns how many were read (0 for n <= 0).
  streamsize sgetn(CharT* s, streamsize n) { return xsgetn(s, n); }
  // Steps back over c (pbackfail when the previous character differs or
  // there is none).
  int_type sputbackc(CharT c) {
    if (gbeg_ < gcur_ && Traits::eq(c, gcur_[-1])) return Traits::to_int_type(*--gcur_);
    return pbackfail(Traits::to_int_type(c));
  }
  int_type sungetc() {
    return gbeg_ < gcur_ ? Traits::to_int_type(*--gcur_) : pbackfail(Traits::eof());
  }

  // ---- Output ----

  // Stores c at the put position, else hands it to overflow; eof() when
  // the buffer cannot take it.
  int_type sputc(CharT c) {
    if (pcur_ < pend_) {
      *pcur_++ = c;
      return Traits::to_int_type(c);
    }
    return overflow(Traits::to_int_type(c));
  }
  // Writes up to n characters from s; returns how many were taken.
  streamsize sputn(const CharT* s, streamsize n) { return xsputn(s, n); }

 protected:
  // All pointers null, a copy of the global locale.
  basic_streambuf() = default;

  CharT* eback() const noexcept { return gbeg_; }
  CharT* gptr() const noexcept { return gcur_; }
  CharT* egptr() const noexcept { return gend_; }
  void gbump(streamoff n) noexcept { gcur_ += n; }
  void setg(CharT* begin, CharT* current, CharT* end) noexcept {
    gbeg_ = begin;
    gcur_ = current;
    gend_ = end;
  }

  CharT* pbase() const noexcept { return pbeg_; }
  CharT* pptr() const noexcept { return pcur_; }
  CharT* epptr() const noexcept { return pend_; }
  void pbump(streamoff n) noexcept { pcur_ += n; }
  // The put area [begin, end), written from begin.
  void setp(CharT* begin, CharT* end) noexcept {
    pbeg_ = pcur_ = begin;
    pend_ = end;
  }

  // ---- Virtual operations, in the order of the virtual table ----

  // Told of a new locale before it is stored; the base does nothing.
  virtual void imbue(const locale& loc);
  virtual basic_streambuf* setbuf(CharT* p, streamsize n);
  virtual pos_type seekoff(off_type offset, ios_base::seekdir dir, ios_base::openmode which);
  virtual pos_type seekpos(pos_type pos, ios_base::openmode which);
  virtual int sync();
  // Characters that will certainly come; -1 when none will.
  virtual streamsize showmanyc();
  // Copies from the get area and calls uflow for more, until n characters
  // or end of file.
  virtual streamsize xsgetn(CharT* s, streamsize n);
  // Refills the get area; the next character (not taken) or eof().
  virtual int_type underflow();
  // underflow, then takes the character.
  virtual int_type uflow();
  // Puts c back before the read position; eof() when it cannot. c =
  // eof() asks to step back without changing the character.
  virtual int_type pbackfail(int_type c);
  // Copies into the put area and calls overflow for each character that
  // does not fit, until all n are taken or overflow gives eof().
  virtual streamsize xsputn(const CharT* s, streamsize n);
  // Makes room and stores c (c = eof(): only makes room); eof() on failure.
  virtual int_type overflow(int_type c);

 private:
  // Line extraction appends runs of the get area in one step.
  template <class, class>
  friend class basic_istream;

  CharT* gbeg_ = nullptr;
  CharT* gcur_ = nullptr;
  CharT* gend_ = nullptr;
  CharT* pbeg_ = nullptr;
  CharT* pcur_ = nullptr;
  CharT* pend_ = nullptr;
  locale locale_;
};

// Writes characters into a buffer: each one goes into the put area when
// there is room, else to overflow. The first eof() from overflow marks the
// iterator failed and every later character is dropped; an iterator made
// for a null buffer starts failed. The stream that handed out the iterator
// turns a failed one into badbit.
template <class CharT, class Traits = char_traits<CharT>>
class ostreambuf_iterator {
 public:
  using char_type = CharT;
  using traits_type = Traits;
  using streambuf_type = basic_streambuf<CharT, Traits>;

  explicit ostreambuf_iterator(streambuf_type* buffer) noexcept
      : buffer_(buffer), failed_(buffer == nullptr) {}

  ostreambuf_iterator& operator=(CharT c) {
    if (!failed_ && Traits::eq_int_type(buffer_->sputc(c), Traits::eof())) failed_ = true;
    return *this;
  }
  // Writes the n characters at s in one step, as n assignments would.
  ostreambuf_iterator& put(const CharT* s, streamsize n) {
    if (!failed_ && n > 0 && buffer_->sputn(s, n) != n) failed_ = true;
    return *this;
  }
  ostreambuf_iterator& operator*() noexcept { return *this; }
  ostreambuf_iterator& operator++() noexcept { return *this; }
  ostreambuf_iterator& operator++(int) noexcept { return *this; }

  // True once a character could not be written.
  bool failed() const noexcept { return failed_; }

 private:
  streambuf_type* buffer_;
  bool failed_;
};

// Reads characters from a buffer. The iterator looks at the next character
// (sgetc) when it is first asked for it and takes it (sbumpc) on increment.
// It is at its end when it has no buffer or the buffer reports end of file;
// from then on it has dropped the buffer. Two iterators are equal when both
// are at their end or both are not; the default-constructed iterator is the
// end iterator.
template <class CharT, class Traits = char_traits<CharT>>
class istreambuf_iterator {
 public:
  using char_type = CharT;
  using traits_type = Traits;
  using int_type = typename Traits::int_type;
  using streambuf_type = basic_streambuf<CharT, Traits>;

  istreambuf_iterator() noexcept = default;
  explicit istreambuf_iterator(streambuf_type* buffer) noexcept : buffer_(buffer) {}

  // The next character; only valid when the iterator is not at its end.
  CharT operator*() const {
    at_end();
    return Traits::to_char_type(ahead_);
  }
  // Takes the character looked at (or the next one).
  istreambuf_iterator& operator++() {
    if (buffer_ != nullptr) {
      buffer_->sbumpc();
      ahead_ = Traits::eof();
    }
    return *this;
  }

  // Peeks when nothing is looked at yet; drops the buffer at end of file.
  bool at_end() const {
    if (buffer_ == nullptr) return true;
    if (Traits::eq_int_type(ahead_, Traits::eof())) {
      ahead_ = buffer_->sgetc();
      if (Traits::eq_int_type(ahead_, Traits::eof())) {
        buffer_ = nullptr;
        return true;
      }
    }
    return false;
  }
  bool equal(const istreambuf_iterator& other) const { return at_end() == other.at_end(); }
  friend bool operator==(const istreambuf_iterator& a, const istreambuf_iterator& b) {
    return a.equal(b);
  }

 private:
  mutable streambuf_type* buffer_ = nullptr;
  mutable int_type ahead_ = Traits::eof();  // eof(): nothing looked at
};

extern template class basic_streambuf<char>;
extern template class basic_streambuf<char16_t>;

}  // namespace zqtc
