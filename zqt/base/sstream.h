// String streams: zqtc::basic_stringbuf, a stream buffer whose storage is one
// zqtc::basic_string, and the streams that embed one: basic_stringstream
// (input and output), basic_ostringstream (output only) and
// zqtc_adp::basic_stringstream (the input/output stream on the program's
// default allocator, the form ordinary code builds texts in).
//
// Rules this file keeps:
// * The put area spans the whole capacity of the string, so insertions
//   write straight into its spare room; the string's own size catches up
//   only when the text is taken out. The string is private (never shared)
//   whenever the buffer writes.
// * The high-water mark (the end of the get area) is the length of the text
//   written or given so far; every operation that looks at the readable
//   text first raises it to the put position. Seeks stay within
//   [0, high-water].
// * The areas start over the string's storage on the first insertion;
//   when the put area is full the text moves to a new string of capacity
//   max(2 x capacity, 512) on the buffer's allocator.
// * Taking the text out (str) empties the buffer: a second str gives an
//   empty text, and further insertions start a new one. On the buffer's own
//   allocator the text is handed over without a copy.
// * Growth failures raise what the string raises (zqtc::underflow_error,
//   zqtc::overflow_error, zqtc::bad_alloc); the stream above turns them into
//   badbit.
#pragma once

#include "zqt/base/allocator.h"
#include "zqt/base/istream.h"
#include "zqt/base/string.h"

namespace zqtc {

template <class CharT, class Traits = char_traits<CharT>>
class basic_stringbuf : public basic_streambuf<CharT, Traits> {
 public:
  using string_type = basic_string<CharT, Traits>;
  using int_type = typename Traits::int_type;
  using pos_type = streampos;
  using off_type = streamoff;

  // An empty text on `a`; no area is set up before the first insertion.
  explicit basic_stringbuf(ios_base::openmode mode = ios_base::in | ios_base::out,
                           allocator& a = allocator::get_default());
  // A private copy of s on `a`; with app or ate the put position starts at
  // its end.
  basic_stringbuf(const string_type& s, ios_base::openmode mode,
                  allocator& a = allocator::get_default());
  ~basic_stringbuf() override;

  // Takes the text out onto `a` (see the top of the file).
  string_type str(allocator& a);
  string_type str() { return str(get_allocator()); }
  // Exchanges the text with s: s receives the text written so far and the
  // buffer goes on from s's former contents (copied when s is a view).
  void str(string_type& s);

  allocator& get_allocator() const noexcept { return text_.get_allocator(); }

 protected:
  // Empties the text and puts the areas over the caller's n characters at
  // p, which become the text (and cannot grow). Null or negative n: nothing.
  basic_stringbuf* setbuf(CharT* p, streamsize n) override;
  pos_type seekoff(off_type offset, ios_base::seekdir dir, ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, ios_base::openmode which) override;
  streamsize showmanyc() override;
  int_type underflow() override;
  int_type pbackfail(int_type c) override;
  int_type overflow(int_type c) override;

 private:
  // The areas over the text: get [data, data + size) (an empty one at
  // data + size without in), put [data, data + capacity) with the put
  // position at data, or at data + size with app or ate.
  void set_up_areas();
  // The same areas with the read position at get_offset and the write
  // position at put_offset.
  void set_up_areas(streamoff get_offset, streamoff put_offset);
  // Moves the get end up to the put position when that lies beyond it.
  void raise_high_water() noexcept;
  // The text length max(put position, get end) - start of the areas.
  streamoff written_length() const noexcept;
  // True while the areas lie over a caller's array (setbuf).
  bool on_foreign_array() const noexcept;

  string_type text_;
  ios_base::openmode mode_;
};

namespace impl {

// The string buffer of a string stream and the operations on its text. A
// base of the stream, placed before the stream part, so that the buffer
// exists when the stream part is initialised on it.
template <class CharT, class Traits>
class string_stream_text {
 public:
  using string_type = basic_string<CharT, Traits>;

  // Takes the text out onto `a`, or onto the stream's allocator.
  string_type str(allocator& a) { return string_buffer_.str(a); }
  string_type str() { return string_buffer_.str(); }
  // Exchanges the text with s (basic_stringbuf::str).
  void str(string_type& s) { string_buffer_.str(s); }

  basic_stringbuf<CharT, Traits>* rdbuf() noexcept { return &string_buffer_; }

 protected:
  string_stream_text(ios_base::openmode mode, allocator& a) : string_buffer_(mode, a) {}
  ~string_stream_text() = default;

  basic_stringbuf<CharT, Traits> string_buffer_;
};

}  // namespace impl

template <class CharT, class Traits = char_traits<CharT>>
class basic_stringstream : public impl::string_stream_text<CharT, Traits>,
                           public basic_iostream<CharT, Traits> {
 public:
  // A good, empty stream (in | out) whose text lives on `a`.
  explicit basic_stringstream(allocator& a, ios_base::iostate mask = ios_base::goodbit)
      : impl::string_stream_text<CharT, Traits>(ios_base::in | ios_base::out, a),
        basic_iostream<CharT, Traits>(impl::stream_no_init) {
    this->init(&this->string_buffer_, mask);
  }
  ~basic_stringstream() override;

  using impl::string_stream_text<CharT, Traits>::rdbuf;
};

template <class CharT, class Traits = char_traits<CharT>>
class basic_ostringstream : public impl::string_stream_text<CharT, Traits>,
                            public basic_ostream<CharT, Traits> {
 public:
  // A good, empty output stream whose text lives on `a`.
  explicit basic_ostringstream(allocator& a)
      : impl::string_stream_text<CharT, Traits>(ios_base::out, a),
        basic_ostream<CharT, Traits>(impl::stream_no_init) {
    this->init(&this->string_buffer_);
  }
  ~basic_ostringstream() override;

  using impl::string_stream_text<CharT, Traits>::rdbuf;
};

using stringbuf = basic_stringbuf<char>;
using stringstream = basic_stringstream<char>;
using ostringstream = basic_ostringstream<char>;

extern template class basic_stringbuf<char>;
extern template class basic_stringstream<char>;
extern template class basic_ostringstream<char>;

}  // namespace zqtc

namespace zqtc_adp {

// A string stream on the program's default allocator.
template <class CharT, class Traits = zqtc::char_traits<CharT>>
class basic_stringstream : public zqtc::basic_stringstream<CharT, Traits> {
 public:
  explicit basic_stringstream(zqtc::ios_base::iostate mask = zqtc::ios_base::goodbit)
      : zqtc::basic_stringstream<CharT, Traits>(zqtc::allocator::get_default(), mask) {}
};

using stringstream = basic_stringstream<char>;

}  // namespace zqtc_adp
