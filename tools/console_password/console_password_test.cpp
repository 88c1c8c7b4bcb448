// The password prompt on a terminal: the echo is off before the prompt can
// be seen, and the typed line comes back without its line end; input that
// is no terminal is read as it is, and an empty one is no password.
//
// A child process reads from a pseudo-terminal and writes its prompt into
// a pipe that the test has filled, so that the prompt's write blocks until
// the test drains the pipe. While the write is held, the echo must already
// be off: a prompt written before the echo is switched off would let the
// first characters typed after it show on the screen.
#include "tools/console_password/console_password.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "zqt/base/exception.h"
#include "zqt/base/sstream.h"

namespace {

bool echoOn(int terminal) {
  termios mode{};
  return tcgetattr(terminal, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
}

// Waits until `done` holds, at most `bound`.
template <typename Condition>
bool waitFor(Condition done, std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::yield();
  }
  return true;
}

// Reads what the pipe holds without waiting.
std::string drain(int fd) {
  std::string got;
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return got;
    got.append(chunk, static_cast<std::size_t>(n));
  }
}

TEST(ConsolePassword, TheEchoIsOffBeforeThePromptIsWritten) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slaveName = ptsname(master);
  int prompt[2];
  ASSERT_EQ(pipe2(prompt, O_NONBLOCK), 0);
  // Fill the pipe, then make its writing end blocking for the child.
  const std::string filler(4096, 'f');
  std::size_t filled = 0;
  for (;;) {
    const ssize_t n = write(prompt[1], filler.data(), filler.size());
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  ASSERT_EQ(fcntl(prompt[1], F_SETFL, 0), 0);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();
    const int slave = open(slaveName.c_str(), O_RDWR);
    const int devNull = open("/dev/null", O_WRONLY);
    if (slave < 0 || devNull < 0) _exit(3);
    dup2(slave, 0);
    dup2(devNull, 1);
    dup2(prompt[1], 2);
    zqtc::string password;
    try {
      readPasswordFromConsole(password, "Password: ", platform::standard_handle::error);
    } catch (...) {
      _exit(4);
    }
    _exit(password == "typed secret" ? 0 : 1);
  }
  close(prompt[1]);
  // The child holds its prompt back until the pipe has room: by then the
  // echo is off.
  EXPECT_TRUE(waitFor([&] { return !echoOn(master); }, std::chrono::seconds(5)))
      << "the echo is still on while the prompt is being written";
  ASSERT_EQ(fcntl(prompt[0], F_SETFL, O_NONBLOCK), 0);
  std::string got;
  EXPECT_TRUE(waitFor(
      [&] {
        got += drain(prompt[0]);
        return got.size() >= filled + 10;
      },
      std::chrono::seconds(5)));
  EXPECT_EQ(got.substr(filled), "Password: ");
  const char typed[] = "typed secret\n";
  ASSERT_EQ(write(master, typed, sizeof typed - 1), static_cast<ssize_t>(sizeof typed - 1));
  int status = 0;
  const bool ended =
      waitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, std::chrono::seconds(10));
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  EXPECT_TRUE(ended);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the line read back without its line end";
  close(prompt[0]);
  close(master);
}

// Standard input replaced by a pipe that holds `input` for the scope.
class PipedInput {
 public:
  explicit PipedInput(const std::string& input) {
    int fds[2];
    if (pipe(fds) != 0) return;
    if (!input.empty() && write(fds[1], input.data(), input.size()) < 0) ADD_FAILURE();
    close(fds[1]);
    saved_ = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);
  }
  ~PipedInput() {
    dup2(saved_, 0);
    close(saved_);
  }
  PipedInput(const PipedInput&) = delete;
  PipedInput& operator=(const PipedInput&) = delete;

 private:
  int saved_ = -1;
};

TEST(ConsolePassword, InputThatIsNoTerminalIsReadAsItIsAndAnEmptyOneIsNoPassword) {
  struct Case {
    std::string input;
    const char* password;  // null: refused
  };
  const Case cases[] = {
      {"from a pipe\nnext line\n", "from a pipe"},
      {"no line end", "no line end"},
      {"crlf\r\n", "crlf"},
      {"\n", ""},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const PipedInput piped(c.input);
    zqtc::string password;
    try {
      readPasswordFromConsole(password, "", platform::standard_handle::error);
      EXPECT_NE(c.password, nullptr) << "read from " << c.input.size() << " bytes";
      if (c.password != nullptr) {
        EXPECT_STREQ(password.c_str(), c.password);
      }
    } catch (const zqtc::exception& e) {
      EXPECT_EQ(c.password, nullptr) << c.input;
      EXPECT_EQ(e.error_code(), 91201);
      zqtc_adp::stringstream text;
      e.record()->write_message(text);
      EXPECT_EQ(std::string(text.str().c_str()),
                "System call 'read' failed, rc=61:No data available");
    }
  }
}

}  // namespace
