// The developer trace: the thread prefix on every line of a message, the
// located warning line, a message cut at the buffer with its warning, the
// illegal encoding, the pattern match, and lines of several threads that
// never interleave; written to a capturing stream.
#include "interfaces/securestore/runtime/developer_trace.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/securestore/runtime/runtime_threads.h"

namespace {

struct CapturingStream {
  DpTrcStream stream{&CapturingStream::append, &CapturingStream::ignore, &CapturingStream::none};
  std::string text;

  static void append(DpTrcStream* self, const char* data, std::size_t length) {
    reinterpret_cast<CapturingStream*>(self)->text.append(data, length);
  }
  static void ignore(DpTrcStream*) {}
  static std::int64_t none(DpTrcStream*) { return -1; }
};

// The va_list forms called with arguments.
__attribute__((format(printf, 3, 4))) void traceWith(DpTrcHandle handle, std::int32_t flags,
                                                     const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  DpTrc(handle, DPTRC_ENCODING_UNICODE, flags, format, arguments);
  va_end(arguments);
}
__attribute__((format(printf, 3, 4))) void locatedWith(DpTrcHandle handle, std::int32_t encoding,
                                                       const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  DpTrcLocated(handle, encoding, 3, format, arguments);
  va_end(arguments);
}

class DeveloperTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    DpTrcResetSettings();
    DpTrcSetTimeStampMode(0);
    DpTrcSetLevel(2);
  }
  void TearDown() override { DpTrcResetSettings(); }

  DpTrcHandle handle() { return reinterpret_cast<DpTrcHandle>(&out_.stream); }
  static std::string prefix() {
    char buffer[32];
    const std::int32_t length = DpTrcThreadPrefix(buffer, sizeof buffer);
    return std::string(buffer, static_cast<std::size_t>(length));
  }

  CapturingStream out_;
};

TEST_F(DeveloperTrace, TheThreadPrefixStartsEveryLine) {
  char id[12];
  EXPECT_EQ(prefix(), std::string("[Thr ") + ThrIdToText(id, ThrGetCurrentId()) + "] ");
  DpTrcLock();
  DpTrcPrint(handle(), "one\ntwo\nthree %d\n", 3);
  DpTrcUnlock();
  EXPECT_EQ(out_.text, prefix() + "one\n" + prefix() + "two\n" + prefix() + "three 3\n");
}

TEST_F(DeveloperTrace, ALocatedWarningNamesFileAndLine) {
  DpTrcLock();
  DpTrcSetLocation("/src/store/a_long_file_name.cpp", 77);
  DpTrcWarning(handle(), "disk %s\n", "full");
  DpTrcSetLocation("C:\\src\\rng.c", 5);
  DpTrcError(handle(), "failed");
  DpTrcUnlock();
  EXPECT_EQ(out_.text, prefix() + "*** WARNING => disk full [a_long_file_ 77]\n" + prefix() +
                           "*** ERROR => failed [rng.c        5]\n");
}

TEST_F(DeveloperTrace, AMessageLongerThanTheBufferIsCutAndMarked) {
  const std::string longText(DPTRC_BUFFER_SIZE + 100, 'x');
  DpTrcLock();
  DpTrcPrint(handle(), "%s", longText.c_str());
  DpTrcUnlock();
  const std::string warning = "\n*** WARNING => data was truncated\n";
  ASSERT_GT(out_.text.size(), warning.size());
  EXPECT_EQ(out_.text.substr(out_.text.size() - warning.size()), warning);
  EXPECT_LE(out_.text.size(), DPTRC_BUFFER_SIZE + warning.size());
  EXPECT_EQ(out_.text.rfind(prefix() + "xxxx", 0), 0u);
}

TEST_F(DeveloperTrace, AnIllegalEncodingIsReported) {
  DpTrcLock();
  DpTrcSetLocation("x.c", 1);
  locatedWith(handle(), 3, "never %d", 1);
  DpTrcUnlock();
  EXPECT_NE(out_.text.find("*** ERROR => Illegal encoding(3) for Trace [dptrace "),
            std::string::npos)
      << out_.text;
  EXPECT_EQ(out_.text.find("never"), std::string::npos);
}

TEST_F(DeveloperTrace, LinesOfSeveralThreadsDoNotInterleave) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 200; ++i) {
        DpTrcLock();
        traceWith(handle(), 0, "thread %d line %03d of a message\n", t, i);
        DpTrcUnlock();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  std::size_t lines = 0;
  for (std::size_t at = 0; at < out_.text.size(); ++lines) {
    const std::size_t end = out_.text.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = out_.text.substr(at, end - at);
    ASSERT_EQ(line.size(), std::string("thread 0 line 000 of a message").size()) << line;
    at = end + 1;
  }
  EXPECT_EQ(lines, 800u);
}

TEST(DeveloperTraceMatch, Patterns) {
  struct Case {
    const char* text;
    const char* pattern;
    std::int32_t found;
  } cases[] = {
      {"abcde", "b?d", 1}, {"abcde", "?cd", 0}, {"abcde", "*cd", 1},
      {"xa*y", "a\\*", 1}, {"abc", "a\\*", 0},  {"abc", "", 0},
      {"abc", "abcd", 0},  {"ABC", "abc", 0},   {"a long text", "l*t", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DpTrcMatch(c.text, c.pattern), c.found) << c.text << " " << c.pattern;
  }
}

}  // namespace
