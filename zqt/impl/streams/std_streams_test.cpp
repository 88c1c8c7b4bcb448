// The standard streams through pipes: a child process writes to cout and
// cerr and reads cin; the parent sees the bytes on the handles.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "zqt/base/iostream.h"
#include "zqt/base/std_streambuf.h"
#include "zqt/testing/stream_doubles.h"

namespace zqtc {
namespace {

using testing::run_child;

std::size_t line_length(int thread) { return 5000 + static_cast<std::size_t>(thread) * 1337; }

TEST(StandardStreams, OutputLinesKeepTheirLineFeedAndContinueAfterAFlush) {
  const auto result = run_child("", [] {
    ostream& out = cout();
    out.put('a').put('b').put('\n').put('c').put('d');
    out.flush();
    out << "ef\n";
    out.flush();
  });
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "ab\ncdef\n");
}

TEST(StandardStreams, OutputStaysInTheBufferUntilAFlushOrAFullArea) {
  const auto result = run_child("", [] {
    cout() << "kept";
    cerr() << "[" << static_cast<int>(cout().rdbuf()->pubsync() == 0) << "]";
  });
  EXPECT_EQ(result.out, "kept");
  EXPECT_EQ(result.err, "[1]");

  const auto unflushed = run_child("", [] { cout() << "lost at exit"; });
  EXPECT_EQ(unflushed.out, "");  // nothing flushes the standard streams at exit
}

TEST(StandardStreams, AFullAreaWithoutALineGoesOutAsItIs) {
  const auto result = run_child("", [] {
    const std::string block(1024, 'x');
    cout().write(block.data(), 1024).put('y');
    cerr() << "after " << 1 << '\n';  // the 1024 characters are out already
  });
  EXPECT_EQ(result.out, std::string(1024, 'x'));
  EXPECT_EQ(result.err, "after 1\n");
}

TEST(StandardStreams, CompleteLinesLeaveAFullAreaAndTheRestMovesUp) {
  const auto result = run_child("", [] {
    std::string text = "line one\n" + std::string(1015, 'z');  // 1024 characters
    cout().write(text.data(), static_cast<streamsize>(text.size())).put('!');
    cerr() << "mark";
    cout().flush();
  });
  EXPECT_EQ(result.out, "line one\n" + std::string(1015, 'z') + "!");
}

TEST(StandardStreams, TextBeforeANulIsDropped) {
  const auto result = run_child("", [] {
    cout().write("x\0y\n", 4);
    cout().flush();
    cerr().write("a\0b\n", 4);
  });
  EXPECT_EQ(result.out, "y\n");
  EXPECT_EQ(result.err, "b\n");
}

TEST(StandardStreams, ErrorTextIsOutWithoutAFlush) {
  const auto result = run_child("", [] {
    cerr() << "no flush";
    cerr() << 42;
  });
  EXPECT_EQ(result.err, "no flush42");
}

TEST(StandardStreams, AClosedHandleIsBadbit) {
  const auto result = run_child("", [] {
    close(1);
    close(2);
    cout() << "x\n";
    cout().flush();
    cerr() << "y";
    _exit(cout().bad() && cerr().bad() ? 0 : 1);
  });
  EXPECT_EQ(result.exit_code, 0);
}

TEST(StandardStreams, ConsoleLinesLoseOnlyTheirCarriageReturn) {
  const auto result = run_child("secret\nabc\r\nx\r\rz\n\nlast", [] {
    string line(allocator::get_default());
    while (getline(cin(), line)) {
      cout() << "[" << line << "]";
    }
    cout().flush();
  });
  EXPECT_EQ(result.out, "[secret][abc][x\r\rz][][last]");
}

TEST(StandardStreams, ASingleByteIsInputNotTheEnd) {
  const auto result = run_child("y", [] {
    const auto c = cin().get();
    cout() << static_cast<char>(c) << (cin().get() == char_traits<char>::eof() ? "|end" : "|more");
    cout().flush();
  });
  EXPECT_EQ(result.out, "y|end");
}

TEST(StandardStreams, LinesLongerThanOneReadArriveWhole) {
  std::string input;
  for (int n : {1023, 1024, 1025, 3000})
    input += std::string(static_cast<std::size_t>(n), 'q') + "\r\n";
  const auto result = run_child(input, [] {
    string line(allocator::get_default());
    while (getline(cin(), line))
      cout() << line.size() << ',' << (line.find('\r') == string::npos) << ' ';
    cout().flush();
  });
  EXPECT_EQ(result.out, "1023,1 1024,1 1025,1 3000,1 ");
}

TEST(StandardStreams, ACarriageReturnSplitFromItsLineFeedIsStillALineEnd) {
  // 1023 characters and a carriage return fill the first read exactly.
  const std::string input = std::string(1023, 'a') + "\r\nb\r";
  const auto result = run_child(input, [] {
    string line(allocator::get_default());
    while (getline(cin(), line)) cout() << line.size() << ' ';
    cout() << (line == "b\r" ? "lone cr kept" : "?");
    cout().flush();
  });
  EXPECT_EQ(result.out, "1023 2 lone cr kept");
}

TEST(StandardStreams, NumbersFromStandardInput) {
  const auto result = run_child("  12 -7\n", [] {
    std::int64_t a = 0;
    int b = 0;
    cin() >> a >> b;
    cout() << a + b << endl;
  });
  EXPECT_EQ(result.out, "5\n");
}

TEST(StandardStreams, ReadingFlushesStandardOutputFirst) {
  const auto result = run_child("answer\n", [] {
    cout() << "Password: ";
    string line(allocator::get_default());
    getline(cin(), line);
    cerr() << "read " << line;  // standard output was written before the read
  });
  EXPECT_EQ(result.out, "Password: ");
  EXPECT_EQ(result.err, "read answer");
}

TEST(StandardStreams, ErrorFirstStillTiesInputToOutput) {
  const auto result = run_child("", [] {
    ostream& err = cerr();
    err << (cin().tie() == &cout() ? "tied" : "untied");
    err << (cout().tie() == nullptr && err.tie() == nullptr ? " alone" : " ?");
    err << (cin().exceptions() == 0 && cout().exceptions() == 0 && err.exceptions() == 0 ? " 0"
                                                                                         : " ?");
  });
  EXPECT_EQ(result.err, "tied alone 0");
}

// Threads write whole lines to cerr at once; no line may contain another
// thread's text. The lines are longer than the pipe writes the system keeps
// whole by itself.
TEST(StandardStreams, ConcurrentErrorWritesNeverInterleave) {
  constexpr int kThreads = 8;
  constexpr int kLines = 60;
  const auto result = run_child("", [] {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([t] {
        std::string line(line_length(t), static_cast<char>('A' + t));
        line += '\n';
        for (int i = 0; i < kLines; ++i) {
          cerr().write(line.data(), static_cast<streamsize>(line.size()));
        }
      });
    }
    for (std::thread& t : threads) t.join();
  });
  ASSERT_FALSE(result.timed_out);
  int lines = 0;
  std::size_t start = 0;
  while (start < result.err.size()) {
    const std::size_t end = result.err.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = result.err.substr(start, end - start);
    const int t = line[0] - 'A';
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    ASSERT_EQ(line, std::string(line_length(t), line[0]));
    ++lines;
    start = end + 1;
  }
  EXPECT_EQ(lines, kThreads * kLines);
}

TEST(StandardErrorLock, IsRecursiveAndExcludesOtherThreads) {
  using lock = impl::standard_error_lock;
  EXPECT_FALSE(lock::held_by_caller());
  {
    const lock outer;
    const lock inner;
    EXPECT_TRUE(lock::held_by_caller());
    bool other_held = true;
    std::thread other([&] {
      other_held = lock::held_by_caller();
      // Would wait here for the lock; only probe it.
    });
    other.join();
    EXPECT_FALSE(other_held);
  }
  EXPECT_FALSE(lock::held_by_caller());

  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&counter] {
      for (int i = 0; i < 10000; ++i) {
        const lock hold;
        const lock again;
        ++counter;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
}

}  // namespace
}  // namespace zqtc
