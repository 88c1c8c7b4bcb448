// zqtc::std_streambuf, the stream buffer over one of the process's standard
// handles under zqtc::cin, zqtc::cout and zqtc::cerr (zqt/base/iostream.h),
// the handle operations it uses, and the standard-error lock.
//
// Rules this file keeps:
// * Text mode, always. Output: a line ends in the line feed the caller
//   wrote (this platform writes no carriage return in front of it); at the
//   start of each line the embedding program's line prefix
//   (zqtc_extern::stream_prefix_hook), when it gives one, is written
//   followed by a tab; text that is still unwritten when a NUL character
//   follows it is dropped together with the NUL. Input: each carriage
//   return directly before a line feed is dropped; every other byte,
//   the line feed included, reaches the stream as it was read, and a line
//   longer than one read arrives in pieces that together hold it whole.
// * Standard output (index 1) collects up to 1024 characters and writes out
//   complete lines when the area is full or on sync (a flush of the
//   stream, or a read from standard input, which is tied to it); a full
//   area that holds no complete line goes out as it is.
// * Standard error (index 2) keeps nothing: the text of each operation goes
//   to the handle before the operation returns, and the text of one write
//   (sputn, so one stream write or text insertion) goes out while the
//   standard-error lock is held, so the output of other threads never lands
//   inside it. The lock is recursive and process-wide: every write to the
//   standard-error handle through these operations takes it.
// * A failed write makes overflow give eof() and sync -1 (the stream then
//   has badbit); nothing is retried. Characters the handle did not take
//   stay in the area.
// * Standard input (index 0) reads up to 1024 bytes at a time; a failed
//   read counts as the end of input.
// * A buffer is used by one thread at a time, except that the error buffer
//   may be written from several threads at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/standard_handle.h"
#include "zqt/base/streambuf.h"

namespace zqtc {

class std_streambuf : public basic_streambuf<char> {
 public:
  static constexpr std::size_t buffer_size = 1024;

  // The buffer over standard input (0), output (1) or error (2).
  explicit std_streambuf(std::uint32_t handle_index) noexcept;
  ~std_streambuf() override;

 protected:
  // Writes out what the put area holds (complete lines, then the
  // unfinished rest without a line end); -1 when a write failed.
  int sync() override;
  // -1 unless this is the input buffer; else the characters readable now,
  // reading when there are none (-1 at the end of input).
  streamsize showmanyc() override;
  int_type underflow() override;
  // The error buffer writes the run at once under the standard-error lock;
  // the others copy it into the put area.
  streamsize xsputn(const char* s, streamsize n) override;
  int_type overflow(int_type c) override;
  // Reads the next piece of input into the get area; its first character,
  // or eof() at the end of input.
  virtual int_type read_input();

 private:
  // Writes the complete lines of [begin, end) (text mode, see the top).
  // Returns the start of what is left: the unfinished last line, or the
  // first byte the handle did not take (then `failed` is set).
  const char* write_lines(const char* begin, const char* end, bool& failed);
  // write_lines, then the unfinished rest without a line end; the number
  // of bytes of [begin, end) dealt with (all of them unless `failed`).
  std::size_t write_text(const char* begin, const char* end, bool& failed);
  // At the start of a line: writes the line prefix (if the hook gives one)
  // and a tab; false when the write failed. Clears the line-start flag.
  bool write_prefix_if_due();
  // Writes [from, to); false when the handle took less, with `from` moved
  // past what it took.
  bool write_all(const char*& from, const char* to) noexcept;

  platform::standard_handle handle_;
  ios_base::openmode mode_;  // in for index 0, out for 1 and 2
  bool error_;               // the standard-error buffer
  bool line_start_ = true;   // the next character written begins a line
  bool pending_cr_ = false;  // a carriage return ended the last read
  char prefix_[128];
  char buffer_[buffer_size];
};

namespace impl {

// The handle operations of the standard buffers. Each write to the
// standard-error handle takes the standard-error lock for its duration.
//
// Writes [begin, end); returns the number of bytes the handle took.
std::size_t file_write(platform::standard_handle handle, const char* begin,
                       const char* end) noexcept;
// Makes written data visible: nothing to do on this platform (the data is
// with the operating system once the write returns). Always true.
bool file_flush(platform::standard_handle handle) noexcept;
// One read of up to `size` bytes into `area`; the number of bytes read, 0
// at the end of input or on failure.
std::size_t console_read(platform::standard_handle handle, char* area, std::size_t size) noexcept;

// The process-wide lock of the standard-error handle: recursive, owned by a
// thread. Held for each write to the handle, and by the error buffer for
// the whole of one run of text. Waiting threads sleep until it is free.
class standard_error_lock {
 public:
  standard_error_lock() noexcept { acquire(); }
  ~standard_error_lock() { release(); }
  standard_error_lock(const standard_error_lock&) = delete;
  standard_error_lock& operator=(const standard_error_lock&) = delete;

  static void acquire() noexcept;
  static void release() noexcept;
  // True when the calling thread holds the lock.
  static bool held_by_caller() noexcept;
};

}  // namespace impl

}  // namespace zqtc
