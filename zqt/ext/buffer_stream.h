// zqtc::buffer_stream, a bounded text stream: an output stream whose text
// lives in a 256-character array inside the object, for short texts built
// without any allocation (a path, a line prefix).
//
// Rules this file keeps:
// * At most 255 characters are kept. A character written when 255 are kept
//   is dropped and sets badbit; when the exception mask holds badbit, the
//   write raises ios_base::failure "buffer_stream::overflow" instead (with
//   badbit set). Nothing is written after that while the stream is bad.
// * A NUL follows the text after every sync (flush, std::endl), so str()
//   is then a C string; size() is the text's length at any time.
// * A stream belongs to one thread at a time; it cannot be copied or moved.
#pragma once

#include "zqt/base/ostream.h"

namespace zqtc {

class buffer_stream;

namespace impl {

// The stream buffer of a buffer_stream: the put area is the first 255
// characters of the array, the last one is room for the NUL.
class buffer_streambuf : public basic_streambuf<char> {
 public:
  static constexpr streamsize array_size = 256;

  buffer_streambuf() noexcept;

  // The stream whose exception mask decides what a full array does.
  void attach(const ios_base& stream) noexcept { stream_ = &stream; }

  const char* str() const noexcept { return text_; }
  streamsize size() const noexcept { return pptr() - pbase(); }

 protected:
  // The array is full: raises the failure when the stream's mask holds
  // badbit, else eof() (the stream sets badbit); c is dropped. 0 for eof().
  int_type overflow(int_type c) override;
  // Writes the NUL after the text; 0.
  int sync() override;

 private:
  const ios_base* stream_ = nullptr;  // not owned
  char text_[array_size];
};

// The buffer of a buffer_stream, a base placed before the stream part so
// that it exists when the stream is initialised on it.
class buffer_stream_holder {
 protected:
  buffer_stream_holder() noexcept = default;
  ~buffer_stream_holder() = default;

  buffer_streambuf text_buffer_;
};

}  // namespace impl

class buffer_stream : private impl::buffer_stream_holder, public basic_ostream<char> {
 public:
  // The characters kept at most.
  static constexpr streamsize capacity = impl::buffer_streambuf::array_size - 1;

  // A good, empty stream; str() is the empty C string.
  buffer_stream();
  ~buffer_stream() override;

  // The text written (NUL-terminated after a sync) and its length.
  const char* str() const noexcept { return text_buffer_.str(); }
  streamsize size() const noexcept { return text_buffer_.size(); }
};

}  // namespace zqtc
