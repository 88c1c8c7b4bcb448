#include "interfaces/orvex/impl/wire_types/value_length_header.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing_support/command_output.h"
#include "testing_support/hex_text.h"

namespace ORVEX::WireTypes {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Status = LengthHeader::Status;

// The lines the test server's codec (testing/length_header_reference.py)
// prints for `commands`, one a command; empty when it could not run.
std::vector<std::string> referenceAnswers(const std::vector<std::string>& commands) {
  char path[] = "/tmp/length_header_commands_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  {
    std::ofstream out(path);
    for (const std::string& c : commands) out << c << "\n";
  }
  const std::string source = CALDER_SOURCE_DIR;
  int status = 0;
  const std::string text = testing_support::commandOutput(
      "PYTHONPATH='" + source + "/testserver' PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 '" +
          source + "/interfaces/orvex/impl/wire_types/testing/length_header_reference.py' '" +
          path + "'",
      &status);
  std::remove(path);
  if (status != 0) return {};
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string hex(const Bytes& bytes) {
  return testing_support::upperHex(bytes.data(), bytes.size());
}

// The reference's decode command of `bytes` ("-" for none).
std::string decodeCommand(const Bytes& bytes) {
  return "decode " + (bytes.empty() ? std::string("-") : hex(bytes));
}

// What this reader makes of `bytes` as one whole field, in the codec's
// words: the header read within the bytes, and its value within them too.
std::string outcomeOf(const Bytes& bytes) {
  // A copy of exactly these bytes: a read past them is a heap overflow.
  const Bytes copy(bytes);
  const LengthHeader header = readLengthHeader(copy.data(), copy.data() + copy.size());
  if (header.isNull()) return "null";
  if (!header.fitsWithin(copy.size())) return "fail";
  return "value " + std::to_string(header.length);
}

// The lengths around each boundary of the forms, a large one and NULL.
const std::optional<std::uint32_t> LENGTHS[] = {0,     1,     245,   246,     32767,
                                                32768, 65535, 65536, 1000000, std::nullopt};

Bytes headerOf(std::optional<std::uint32_t> length, bool longForm = false) {
  if (!length) return {LENGTH_HEADER_NULL};
  Bytes header(LENGTH_HEADER_MAX_SIZE, 0xEE);
  const std::uint32_t written = writeLengthHeader(header.data(), *length, longForm);
  EXPECT_EQ(written, lengthHeaderSize(*length, longForm)) << *length;
  header.resize(written);
  return header;
}

// Every length of the table written, sized and read back; each field cut
// short at every byte of its header, without its last value byte and
// whole; the long form of each length read back: byte for byte and
// outcome for outcome as the test server's codec writes and reads them.
TEST(ValueLengthHeader, WrittenSizedAndReadBackAsTheTestServerCodecDoes) {
  std::vector<std::string> commands;
  std::vector<std::string> expected;
  std::vector<std::string> what;
  for (const std::optional<std::uint32_t> length : LENGTHS) {
    const std::string name = length ? std::to_string(*length) : "NULL";
    const Bytes header = headerOf(length);
    commands.push_back("encode " + (length ? std::to_string(*length) : std::string("null")));
    expected.push_back(hex(header));
    what.push_back(name + ": the header written");
    Bytes field = header;
    field.resize(header.size() + length.value_or(0), 0x5A);
    const LengthHeader read = readLengthHeader(field.data(), field.data() + field.size());
    EXPECT_EQ(read.size, header.size()) << name;
    EXPECT_EQ(read.length, length.value_or(0)) << name;
    EXPECT_EQ(read.status, length ? Status::Value : Status::Null) << name;
    std::vector<std::size_t> cuts;
    for (std::size_t k = 0; k <= header.size(); ++k) cuts.push_back(k);
    if (field.size() > header.size() + 1) cuts.push_back(field.size() - 1);
    if (field.size() > header.size()) cuts.push_back(field.size());
    for (const std::size_t k : cuts) {
      const Bytes cut(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(k));
      commands.push_back(decodeCommand(cut));
      expected.push_back(outcomeOf(cut));
      what.push_back(name + " cut to " + std::to_string(k) + " bytes");
    }
    if (length) {
      Bytes longField = headerOf(length, true);
      EXPECT_EQ(longField.size(), 5u) << name;
      longField.resize(5 + *length, 0x5A);
      commands.push_back(decodeCommand(longField));
      expected.push_back(outcomeOf(longField));
      what.push_back(name + " in the long form");
    }
  }
  const std::vector<std::string> answers = referenceAnswers(commands);
  ASSERT_EQ(answers.size(), commands.size()) << "the reference did not answer every command";
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(expected[i], answers[i]) << what[i];
  }
}

// Every first byte, before the same four bytes and a few of value, and the
// 4-byte length at and past the largest: read as the codec reads them.
// The reader's own status tells the two kinds of failure apart.
TEST(ValueLengthHeader, EveryFirstByteAndTheLargestLengthAsTheCodecReadsThem) {
  std::vector<std::string> commands;
  std::vector<std::string> expected;
  std::vector<Bytes> fields;
  for (int first = 0; first <= 255; ++first) {
    Bytes field = {static_cast<std::uint8_t>(first), 3, 0, 0, 0};
    field.resize(field.size() + 8, 0x41);
    fields.push_back(field);
  }
  fields.push_back({LENGTH_HEADER_INT32, 0xFF, 0xFF, 0xFF, 0x7F});
  fields.push_back({LENGTH_HEADER_INT32, 0x00, 0x00, 0x00, 0x80});
  fields.push_back({LENGTH_HEADER_INT32, 0xFF, 0xFF, 0xFF, 0xFF});
  for (const Bytes& field : fields) {
    commands.push_back(decodeCommand(field));
    expected.push_back(outcomeOf(field));
  }
  const std::vector<std::string> answers = referenceAnswers(commands);
  ASSERT_EQ(answers.size(), commands.size()) << "the reference did not answer every command";
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(expected[i], answers[i]) << hex(fields[i]);
  }

  const struct {
    Bytes bytes;
    Status status;
    std::uint8_t size;
    std::uint32_t length;
  } cases[] = {
      {{}, Status::CutShort, 0, 0},
      {{245}, Status::Value, 1, 245},
      {{246}, Status::CutShort, 0, 0},
      {{246, 0xFF}, Status::CutShort, 0, 0},
      {{246, 0xFF, 0xFF}, Status::Value, 3, 65535},
      {{247, 1, 2, 3}, Status::CutShort, 0, 0},
      {{247, 0xFF, 0xFF, 0xFF, 0x7F}, Status::Value, 5, LENGTH_HEADER_MAX_LENGTH},
      {{247, 0, 0, 0, 0x80}, Status::Reserved, 0, 0},
      {{248}, Status::Reserved, 0, 0},
      {{254, 0, 0, 0, 0}, Status::Reserved, 0, 0},
      {{255}, Status::Null, 1, 0},
  };
  for (const auto& c : cases) {
    const Bytes copy(c.bytes);
    const LengthHeader header = readLengthHeader(copy.data(), copy.data() + copy.size());
    EXPECT_EQ(header.status, c.status) << hex(c.bytes);
    EXPECT_EQ(header.size, c.size) << hex(c.bytes);
    EXPECT_EQ(header.length, c.length) << hex(c.bytes);
  }
}

// The sizer and the writer agree for every length up to 70,000 and at the
// largest, and the reader gives each length back.
TEST(ValueLengthHeader, EveryLengthWrittenIsReadBack) {
  std::vector<std::uint32_t> lengths;
  for (std::uint32_t n = 0; n <= 70000; ++n) lengths.push_back(n);
  lengths.push_back(LENGTH_HEADER_MAX_LENGTH);
  for (const bool longForm : {false, true}) {
    for (const std::uint32_t n : lengths) {
      std::uint8_t out[LENGTH_HEADER_MAX_SIZE];
      const std::uint32_t written = writeLengthHeader(out, n, longForm);
      ASSERT_EQ(written, lengthHeaderSize(n, longForm)) << n;
      const LengthHeader header = readLengthHeader(out, out + written);
      ASSERT_TRUE(header.isValue()) << n;
      ASSERT_EQ(header.size, written) << n;
      ASSERT_EQ(header.length, n) << n;
    }
  }
}

}  // namespace
}  // namespace ORVEX::WireTypes
