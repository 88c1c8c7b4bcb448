// zqtc::strstreambuf, a stream buffer over a character array that grows on
// demand, and zqtc::ostrstream, the output stream over one.
//
// Rules this file keeps:
// * The buffer starts in a 16-character array inside the object, so short
//   texts need no allocation. When the put area is full the array doubles;
//   grown arrays come from the buffer's allocator and go back to it. A
//   growth that finds no memory raises zqtc::bad_alloc and leaves the
//   buffer as it was (the stream above then sets badbit).
// * The written text is [str(), str() + pcount()): the put area from its
//   start to the put position. It is not NUL-terminated.
// * Everything written can be read back through the get area, which
//   reaches up to the put position whenever a read needs more.
// * A buffer belongs to one thread at a time; it cannot be copied or moved.
#pragma once

#include "zqt/base/allocator.h"
#include "zqt/base/ostream.h"

namespace zqtc {

class strstreambuf : public basic_streambuf<char> {
 public:
  static constexpr streamsize inside_size = 16;

  // Get and put area over the inside array; grown arrays come from `a`,
  // which must outlive the buffer.
  explicit strstreambuf(allocator& a = allocator::get_default()) noexcept;
  // Frees the current array unless it is the inside one.
  ~strstreambuf() override;

  // The start of the written text and its length.
  const char* str() const noexcept { return pbase(); }
  streamsize pcount() const noexcept { return pptr() - pbase(); }
  // The size of the current array.
  streamsize capacity() const noexcept { return epptr() - pbase(); }

 protected:
  // Does nothing; returns the buffer.
  basic_streambuf* setbuf(char* p, streamsize n) override;
  // Moves the get and/or put position: with in | out and a seek from the
  // beginning or the end both, else the get position (in) or the put
  // position (out). Positions count from the start of the array and reach
  // at most its end; the result is the new position, -1 on failure.
  pos_type seekoff(off_type offset, ios_base::seekdir dir, ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, ios_base::openmode which) override;
  // Makes everything written readable; the next character or eof().
  int_type underflow() override;
  // Steps back one character, storing c there when it differs; eof() at
  // the start; 0 for c = eof().
  int_type pbackfail(int_type c) override;
  // Grows the array when the put area is full, then stores c; 0 for c =
  // eof().
  int_type overflow(int_type c) override;

 private:
  // Moves the text to an array of twice the put area's size.
  void grow();

  char inside_[inside_size];
  allocator* allocator_;
};

namespace impl {

// The buffer of an ostrstream, a base placed before the stream part so that
// it exists when the stream is initialised on it.
class strstream_buffer_holder {
 protected:
  explicit strstream_buffer_holder(allocator& a) noexcept : strstream_buffer_(a) {}
  ~strstream_buffer_holder() = default;

  strstreambuf strstream_buffer_;
};

}  // namespace impl

class ostrstream : private impl::strstream_buffer_holder, public basic_ostream<char> {
 public:
  // A good, empty stream whose grown arrays come from `a`.
  explicit ostrstream(allocator& a = allocator::get_default());
  ~ostrstream() override;

  strstreambuf* rdbuf() noexcept { return &strstream_buffer_; }
  // The written text (strstreambuf::str, pcount).
  const char* str() const noexcept { return strstream_buffer_.str(); }
  streamsize pcount() const noexcept { return strstream_buffer_.pcount(); }
};

}  // namespace zqtc
