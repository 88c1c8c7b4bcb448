// zqtc::std_streambuf, the handle operations and the standard-error lock
// (zqt/base/std_streambuf.h).
#include "zqt/base/std_streambuf.h"

#include <cstring>

#include "platform/thread.h"
#include "zqt/base/import.h"

namespace zqtc {

// ---- The standard-error lock ----

namespace {

// The owning thread's id (0 when free) and its recursion depth, which only
// the owner touches.
std::atomic<std::uint64_t> g_error_owner{0};
std::uint32_t g_error_depth = 0;

}  // namespace

void impl::standard_error_lock::acquire() noexcept {
  const std::uint64_t self = platform::current_thread_id();
  if (g_error_owner.load(std::memory_order_relaxed) == self) {
    ++g_error_depth;
    return;
  }
  for (;;) {
    std::uint64_t owner = 0;
    if (g_error_owner.compare_exchange_weak(owner, self, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
      g_error_depth = 1;
      return;
    }
    if (owner != 0) g_error_owner.wait(owner, std::memory_order_relaxed);
  }
}

void impl::standard_error_lock::release() noexcept {
  if (--g_error_depth != 0) return;
  g_error_owner.store(0, std::memory_order_release);
  g_error_owner.notify_one();
}

bool impl::standard_error_lock::held_by_caller() noexcept {
  return g_error_owner.load(std::memory_order_relaxed) == platform::current_thread_id();
}

// ---- Handle operations ----

std::size_t impl::file_write(platform::standard_handle handle, const char* begin,
                             const char* end) noexcept {
  const auto size = static_cast<std::size_t>(end - begin);
  if (handle != platform::standard_handle::error) {
    return platform::write_standard(handle, begin, size);
  }
  const standard_error_lock hold;
  return platform::write_standard(handle, begin, size);
}

bool impl::file_flush(platform::standard_handle) noexcept { return true; }

std::size_t impl::console_read(platform::standard_handle handle, char* area,
                               std::size_t size) noexcept {
  return platform::read_standard(handle, area, size);
}

// ---- The buffer ----

std_streambuf::std_streambuf(std::uint32_t handle_index) noexcept
    : handle_(static_cast<platform::standard_handle>(handle_index)),
      mode_(handle_index == 0 ? ios_base::in : ios_base::out),
      error_(handle_index == 2) {
  if (handle_index == 0) {
    setg(buffer_, buffer_, buffer_);
  } else if (handle_index == 1) {
    setp(buffer_, buffer_ + buffer_size);
  }
  // The error buffer has no put area: every character reaches overflow or
  // xsputn, which write it at once.
}

std_streambuf::~std_streambuf() = default;

bool std_streambuf::write_all(const char*& from, const char* to) noexcept {
  const std::size_t written = impl::file_write(handle_, from, to);
  const bool complete = written == static_cast<std::size_t>(to - from);
  from += written;
  return complete;
}

bool std_streambuf::write_prefix_if_due() {
  if (!line_start_) return true;
  line_start_ = false;
  const char* prefix = zqtc_extern::stream_prefix_hook(prefix_, sizeof prefix_ - 1);
  if (prefix == nullptr) return true;
  char line[sizeof prefix_ + 1];
  const std::size_t length = strnlen(prefix, sizeof prefix_ - 1);
  std::memcpy(line, prefix, length);
  line[length] = '\t';
  const char* from = line;
  return write_all(from, line + length + 1);
}

const char* std_streambuf::write_lines(const char* begin, const char* end, bool& failed) {
  const char* pending = begin;  // the first byte not yet written
  const char* line = begin;     // the start of the line being scanned
  for (const char* p = begin; p != end; ++p) {
    if (*p == '\0') {
      // The unwritten text of this line goes with the NUL.
      if (!write_all(pending, line)) {
        failed = true;
        return pending;
      }
      pending = line = p + 1;
    } else if (*p == '\n') {
      if (line_start_) {
        // Complete lines gather into one write until a prefix comes between.
        if (!write_all(pending, line) || !write_prefix_if_due()) {
          failed = true;
          return pending;
        }
      }
      line = p + 1;
      line_start_ = true;
    }
  }
  if (!write_all(pending, line)) {
    failed = true;
    return pending;
  }
  return line;
}

std::size_t std_streambuf::write_text(const char* begin, const char* end, bool& failed) {
  const char* rest = write_lines(begin, end, failed);
  if (!failed && rest != end) {
    if (!write_prefix_if_due() || !write_all(rest, end)) failed = true;
  }
  return static_cast<std::size_t>(rest - begin);
}

std_streambuf::int_type std_streambuf::overflow(int_type c) {
  if ((mode_ & ios_base::out) == 0) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (error_) {
    const char one = traits_type::to_char_type(c);
    return xsputn(&one, 1) == 1 ? c : traits_type::eof();
  }
  if (pptr() < epptr()) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  bool failed = false;
  const char* rest = write_lines(pbase(), pptr(), failed);
  if (!failed && rest == pbase()) {
    // One unfinished line fills the area: it goes out as it is.
    if (!write_prefix_if_due() || !write_all(rest, pptr())) failed = true;
  }
  if (failed && rest == pbase()) return traits_type::eof();  // the handle took nothing
  const auto kept = static_cast<std::size_t>(pptr() - rest);
  std::memmove(buffer_, rest, kept);
  setp(buffer_, buffer_ + buffer_size);
  pbump(static_cast<streamoff>(kept));
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

streamsize std_streambuf::xsputn(const char* s, streamsize n) {
  if (!error_) return basic_streambuf::xsputn(s, n);
  if ((mode_ & ios_base::out) == 0 || n <= 0) return 0;
  const impl::standard_error_lock hold;
  bool failed = false;
  return static_cast<streamsize>(write_text(s, s + n, failed));
}

int std_streambuf::sync() {
  if ((mode_ & ios_base::out) == 0 || pptr() == pbase()) return 0;
  bool failed = false;
  write_text(pbase(), pptr(), failed);
  setp(buffer_, buffer_ + buffer_size);
  impl::file_flush(handle_);
  return failed ? -1 : 0;
}

streamsize std_streambuf::showmanyc() {
  if ((mode_ & ios_base::in) == 0) return -1;
  if (gptr() == egptr() && traits_type::eq_int_type(underflow(), traits_type::eof())) return -1;
  return egptr() - gptr();
}

std_streambuf::int_type std_streambuf::underflow() {
  if ((mode_ & ios_base::in) == 0) return traits_type::eof();
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  setg(buffer_, buffer_, buffer_);
  return read_input();
}

std_streambuf::int_type std_streambuf::read_input() {
  for (;;) {
    std::size_t have = 0;
    if (pending_cr_) {
      buffer_[have++] = '\r';
      pending_cr_ = false;
    }
    const std::size_t got = impl::console_read(handle_, buffer_ + have, buffer_size - have);
    if (got == 0 && have == 0) return traits_type::eof();
    std::size_t n = have + got;
    // Drop each carriage return directly before a line feed.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (buffer_[i] == '\r' && i + 1 < n && buffer_[i + 1] == '\n') continue;
      buffer_[kept++] = buffer_[i];
    }
    n = kept;
    // A carriage return at the end of a read may belong to a line end that
    // the next read completes; it waits for it (or for the end of input).
    if (got != 0 && buffer_[n - 1] == '\r') {
      pending_cr_ = true;
      --n;
    }
    if (n == 0) continue;
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(buffer_[0]);
  }
}

}  // namespace zqtc
