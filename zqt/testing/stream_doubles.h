// Test doubles for the stream tests: a stream buffer whose every failure can
// be scripted, and a child process with its standard handles on pipes.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

#include "zqt/base/exception.h"
#include "zqt/base/streambuf.h"

namespace zqtc::testing {

// Input from a fixed text and output into a string, through areas of
// `area` characters. Each failure is switched on by a member: overflow
// refusing once `accept` characters were taken, sync giving -1, overflow,
// underflow or sync raising a zqtc::exception (code 4711) or a
// std::exception.
class scripted_buffer : public basic_streambuf<char> {
 public:
  enum class raise { none, library, standard };
  static constexpr std::int32_t library_code = 4711;

  // Raises what `kind` names (nothing for raise::none).
  static void raise_scripted(raise kind) {
    if (kind == raise::library) {
      exception e("buffer.cpp", 1, library_code, "buffer failed");
      raise_exception(e);
    }
    if (kind == raise::standard) throw std::runtime_error("buffer failed");
  }

  explicit scripted_buffer(std::string input = "", std::size_t area = 4)
      : input_(std::move(input)), area_(area < sizeof out_ ? area : sizeof out_) {
    setp(out_, out_ + area_);
  }

  // Everything written so far, the put area included.
  std::string written() const { return sink_ + std::string(pbase(), pptr()); }

  std::size_t accept = static_cast<std::size_t>(-1);
  int sync_result = 0;
  raise raise_on_overflow = raise::none;
  raise raise_on_underflow = raise::none;
  raise raise_on_sync = raise::none;
  int syncs = 0;
  int overflows = 0;
  int underflows = 0;

 protected:
  // Kept out of line: GCC's speculative devirtualization would otherwise
  // inline them into calls on other stream buffers of the same test
  // program and warn about their areas there (-Warray-bounds).
  [[gnu::noinline]] int_type overflow(int_type c) override {
    ++overflows;
    raise_scripted(raise_on_overflow);
    sink_.append(pbase(), pptr());
    setp(out_, out_ + area_);
    if (traits_type::eq_int_type(c, traits_type::eof())) return 0;
    if (sink_.size() >= accept) return traits_type::eof();
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  [[gnu::noinline]] int_type underflow() override {
    ++underflows;
    raise_scripted(raise_on_underflow);
    if (read_ >= input_.size()) return traits_type::eof();
    const std::size_t n = std::min(area_, input_.size() - read_);
    input_.copy(in_, n, read_);
    read_ += n;
    setg(in_, in_, in_ + n);
    return traits_type::to_int_type(in_[0]);
  }
  int sync() override {
    ++syncs;
    raise_scripted(raise_on_sync);
    return sync_result;
  }

 private:
  std::string input_;
  std::size_t read_ = 0;
  std::size_t area_;
  std::string sink_;
  char in_[64];
  char out_[64];
};

// What a child process wrote and how it ended.
struct child_result {
  std::string out;  // standard output
  std::string err;  // standard error
  int exit_code;    // -1 when it did not end normally (or timed out)
  bool timed_out;
};

// Runs `body` in a child process whose standard input reads `input` and
// whose standard output and error go to pipes; the child ends with exit code
// 0 after `body`. The parent waits at most `timeout_ms` and kills the child
// after that.
inline child_result run_child(const std::string& input, const std::function<void()>& body,
                              int timeout_ms = 20000) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {"", "", -1, false};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    try {
      body();
    } catch (...) {
      _exit(99);
    }
    _exit(0);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Small inputs fit the pipe: written at once, then the end of input.
  [[maybe_unused]] const ssize_t sent = write(in[1], input.data(), input.size());
  close(in[1]);

  child_result result{"", "", -1, false};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  if (result.timed_out) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!result.timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

}  // namespace zqtc::testing
