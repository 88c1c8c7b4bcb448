// zqtc::strstreambuf and zqtc::ostrstream (zqt/ext/strstream.h).
#include "zqt/ext/strstream.h"

#include <cstring>
#include <limits>

#include "zqt/base/bad_alloc.h"

namespace zqtc {

strstreambuf::strstreambuf(allocator& a) noexcept : allocator_(&a) {
  setg(inside_, inside_, inside_);
  setp(inside_, inside_ + inside_size);
}

strstreambuf::~strstreambuf() {
  if (pbase() != inside_) allocator::deallocate(*allocator_, pbase());
}

basic_streambuf<char>* strstreambuf::setbuf(char*, streamsize) { return this; }

void strstreambuf::grow() {
  char* const old = pbase();
  const streamsize size = epptr() - old;
  if (size > std::numeric_limits<streamsize>::max() / 2) throw_bad_alloc(__FILE__, __LINE__);
  const streamsize grown = size > 0 ? 2 * size : 1;
  // Raises zqtc::bad_alloc, leaving the buffer untouched, when memory is out.
  auto* fresh =
      static_cast<char*>(allocator::allocate(*allocator_, static_cast<std::size_t>(grown)));
  std::memcpy(fresh, old, static_cast<std::size_t>(size));
  if (eback() != nullptr) {
    const streamoff getOffset = gptr() - eback();
    const streamoff getEnd = egptr() - eback();
    setg(fresh, fresh + getOffset, fresh + (getEnd > size ? getEnd : size));
  }
  const streamoff putOffset = pptr() - old;
  setp(fresh, fresh + grown);
  pbump(putOffset);
  if (old != inside_) allocator::deallocate(*allocator_, old);
}

strstreambuf::int_type strstreambuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return 0;
  if (pptr() == epptr()) grow();
  if (pptr() == epptr()) return traits_type::eof();
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

strstreambuf::int_type strstreambuf::underflow() {
  if (gptr() == egptr() && pptr() > egptr()) setg(eback(), gptr(), pptr());
  if (gptr() == egptr()) return traits_type::eof();
  return traits_type::to_int_type(*gptr());
}

strstreambuf::int_type strstreambuf::pbackfail(int_type c) {
  if (gptr() == eback()) return traits_type::eof();
  gbump(-1);
  if (traits_type::eq_int_type(c, traits_type::eof())) return 0;
  if (!traits_type::eq(traits_type::to_char_type(c), *gptr()))
    *gptr() = traits_type::to_char_type(c);
  return c;
}

streampos strstreambuf::seekoff(off_type offset, ios_base::seekdir dir, ios_base::openmode which) {
  const bool in = (which & ios_base::in) != 0;
  const bool out = (which & ios_base::out) != 0;
  bool movePut = false;
  bool moveGet = false;
  if (in && out && (dir == ios_base::beg || dir == ios_base::end)) {
    movePut = moveGet = true;
  } else if (in) {
    moveGet = true;
  } else if (out) {
    movePut = true;
  } else {
    return streampos(-1);
  }
  if ((movePut && pptr() == nullptr) || gptr() == nullptr) return streampos(-1);

  char* const start = eback();
  const streamoff extent = (epptr() != nullptr ? epptr() : egptr()) - start;
  streamoff base = 0;
  if (dir == ios_base::end) {
    base = extent;
  } else if (dir == ios_base::cur) {
    base = (movePut ? pptr() : gptr()) - start;
  }
  const streamoff position = offset + base;
  if (position < 0 || position > extent) return streampos(-1);

  if (movePut) {
    char* const target = start + position;
    char* const putStart = target < pbase() ? start : pbase();
    char* const putEnd = epptr();
    setp(putStart, putEnd);
    pbump(target - putStart);
  }
  if (moveGet) {
    char* end = egptr();
    if (position > end - start) end = position > pptr() - start ? epptr() : pptr();
    setg(start, start + position, end);
  }
  return streampos(position);
}

streampos strstreambuf::seekpos(pos_type pos, ios_base::openmode which) {
  return seekoff(pos.offset(), ios_base::beg, which);
}

ostrstream::ostrstream(allocator& a)
    : impl::strstream_buffer_holder(a), basic_ostream<char>(impl::stream_no_init) {
  this->init(&strstream_buffer_);
}

ostrstream::~ostrstream() = default;

}  // namespace zqtc
