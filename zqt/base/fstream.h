// File streams: zqtc::basic_filebuf, the stream buffer over a file, and
// zqtc::basic_fstream, the input and output stream that embeds one. Built
// for char (the capture and replay files of the wire protocol's socket
// channel are written and read through them).
//
// Rules this file keeps:
// * Characters pass through the locale's code conversion facet (codecvt):
//   a facet that converts nothing (noconv) lets the buffers hold the file's
//   bytes themselves; another facet converts between an internal buffer of
//   characters and an external buffer of bytes, a constant-width one with
//   the counts checked.
// * Regular files opened with binary and read without conversion are read
//   through memory-mapped windows of at most 1 MiB instead of copies.
// * Up to 8 characters can be put back before the get area of a window.
// * At most one of input and output mode is on; switching needs a seek. A
//   conversion or write failure switches to error mode, which the next
//   seek leaves.
// * Text mode is binary mode on this platform: a line end is LF in the
//   stream and on disk, and no byte ends the input early.
// * Failures are results (eof(), the invalid position, a null from open
//   and close), never exceptions; only allocation failures and a missing
//   facet in imbue raise. The stream turns results into its state.
// * A file the stream creates or opens for writing is owner-only (0600,
//   whatever the umask; an existing file is set to 0600), is never reached
//   through a symbolic link and must be a regular file of the effective
//   user: the files written through these streams record whole sessions.
//
// Open modes (ate and binary may be added to each):
//   in               an existing file, read
//   out, out|trunc   created or cut to 0, written
//   out|app, app     created or kept, every write at the end
//   in|out           an existing file, read and written
//   in|out|trunc     created or cut to 0, read and written
//   out|write_through  as out, each write reaching the disk before it returns
// Any other combination fails.
//
// A buffer and its stream belong to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"
#include "zqt/base/allocator.h"
#include "zqt/base/codecvt.h"
#include "zqt/base/istream.h"

namespace zqtc {

template <class CharT, class Traits = char_traits<CharT>>
class basic_filebuf : public basic_streambuf<CharT, Traits> {
 public:
  using int_type = typename Traits::int_type;
  using pos_type = streampos;
  using off_type = streamoff;
  using facet_type = codecvt<CharT, char, std::int32_t>;

  // The open mode bit of a file written through (synced after each write).
  static constexpr ios_base::openmode write_through = 0x40;
  // The put-back area before a window, in characters.
  static constexpr std::size_t putback_size = 8;
  // The largest window a mapped read maps.
  static constexpr std::uint64_t window_limit = 1048576;

  // Closed; the buffers come from `a` on first use. The facet of the
  // global locale is taken when it has one.
  explicit basic_filebuf(allocator& a = allocator::get_default());
  ~basic_filebuf() override;
  basic_filebuf(const basic_filebuf&) = delete;
  basic_filebuf& operator=(const basic_filebuf&) = delete;

  // Opens `name` in `mode` (table above); null when it is open already or
  // the file cannot be opened so.
  basic_filebuf* open(const char* name, ios_base::openmode mode);
  // Writes what is pending and closes the file; null when it was not open
  // or writing or closing failed. The buffer is closed afterwards either way.
  basic_filebuf* close();
  bool is_open() const noexcept { return file_.is_open(); }

 protected:
  void imbue(const locale& loc) override;
  basic_streambuf<CharT, Traits>* setbuf(CharT* p, streamsize n) override;
  pos_type seekoff(off_type offset, ios_base::seekdir dir, ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, ios_base::openmode which) override;
  int sync() override;
  streamsize showmanyc() override;
  int_type underflow() override;
  int_type pbackfail(int_type c) override;
  int_type overflow(int_type c) override;

 private:
  // Width, conversion and facet from `facet`.
  void take_facet(const facet_type& facet) noexcept;
  bool allocate_buffers();
  void free_buffers() noexcept;
  bool enter_input();
  bool enter_output();
  void leave_putback() noexcept;
  void release_window() noexcept;
  bool map_window();
  // Makes the external bytes the get area (char without conversion).
  int_type deliver_external() noexcept;
  bool flush_output();
  bool write_bytes(const char* data, std::size_t size) noexcept;
  bool write_unshift();
  void enter_error() noexcept;
  void clear_modes() noexcept;
  std::int64_t file_position() const noexcept;

  allocator* allocator_;
  platform::file_descriptor file_;
  ios_base::openmode mode_ = 0;
  bool regular_ = false;

  const facet_type* facet_ = nullptr;
  bool constant_width_ = true;
  bool no_conversion_ = true;
  std::int32_t width_ = 1;
  std::int32_t max_width_ = 1;

  bool input_ = false;
  bool output_ = false;
  bool error_ = false;
  bool putback_ = false;

  CharT* internal_ = nullptr;  // owned unless the caller gave it
  bool internal_owned_ = false;
  std::size_t internal_size_ = 0;
  char* external_ = nullptr;  // owned
  std::size_t external_size_ = 0;
  char* converted_ = nullptr;  // first external byte not yet converted
  char* data_end_ = nullptr;   // end of the external bytes read
  std::int32_t state_ = 0;
  std::int32_t end_state_ = 0;

  void* window_ = nullptr;
  std::uint64_t window_length_ = 0;
  std::uint64_t window_offset_ = 0;  // file offset of the window's first byte

  CharT* saved_begin_ = nullptr;
  CharT* saved_current_ = nullptr;
  CharT* saved_end_ = nullptr;
  CharT putback_area_[putback_size];
};

template <class CharT, class Traits = char_traits<CharT>>
class basic_fstream : public basic_iostream<CharT, Traits> {
 public:
  // Not open; the buffer's storage comes from `a`.
  explicit basic_fstream(allocator& a = allocator::get_default())
      : basic_iostream<CharT, Traits>(impl::stream_no_init), buffer_(a) {
    this->init(&buffer_);
  }
  // Opens `name` in `mode` as open does.
  basic_fstream(const char* name, ios_base::openmode mode, allocator& a = allocator::get_default())
      : basic_fstream(a) {
    open(name, mode);
  }
  ~basic_fstream() override;

  // Success clears the state; failure sets failbit.
  void open(const char* name, ios_base::openmode mode) {
    if (buffer_.open(name, mode) != nullptr) {
      this->clear();
    } else {
      this->setstate(ios_base::failbit);
    }
  }
  // Failure sets failbit.
  void close() {
    if (buffer_.close() == nullptr) this->setstate(ios_base::failbit);
  }
  bool is_open() const noexcept { return buffer_.is_open(); }
  basic_filebuf<CharT, Traits>* rdbuf() noexcept { return &buffer_; }

 private:
  basic_filebuf<CharT, Traits> buffer_;
};

using filebuf = basic_filebuf<char>;
using fstream = basic_fstream<char>;

extern template class basic_filebuf<char>;
extern template class basic_fstream<char>;

}  // namespace zqtc
