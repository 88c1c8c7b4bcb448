// zqtc::buffer_stream (zqt/ext/buffer_stream.h).
#include "zqt/ext/buffer_stream.h"

#include "zqt/base/locale.h"

namespace zqtc {
namespace impl {

buffer_streambuf::buffer_streambuf() noexcept {
  text_[0] = '\0';
  setp(text_, text_ + array_size - 1);
}

buffer_streambuf::int_type buffer_streambuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return 0;
  if (stream_ != nullptr && (stream_->exceptions() & ios_base::badbit) != 0) {
    throw_ios_failure("zqt/ext/buffer_stream", __LINE__, "buffer_stream::overflow");
  }
  return traits_type::eof();
}

int buffer_streambuf::sync() {
  *pptr() = '\0';
  return 0;
}

}  // namespace impl

buffer_stream::buffer_stream() : basic_ostream<char>(impl::stream_no_init) {
  text_buffer_.attach(*this);
  this->init(&text_buffer_);
}

buffer_stream::~buffer_stream() = default;

}  // namespace zqtc
