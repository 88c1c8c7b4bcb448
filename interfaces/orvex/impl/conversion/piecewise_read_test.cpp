// Piecewise reads: the caller converts a value into a small buffer, moves
// its start position on by countDeliveredCharacters and converts again,
// until the value is delivered. The pieces must add up to the whole value,
// in every host type and buffer size, surrogate pairs included.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/delivered_characters.h"
#include "interfaces/orvex/impl/conversion/testing/conversion_outcome.h"
#include "interfaces/orvex/impl/conversion/testing/guarded_host_buffer.h"
#include "interfaces/orvex/impl/conversion/testing/wire_values.h"
#include "interfaces/orvex/sql_type.h"
#include "testing_support/hex_text.h"

namespace ORVEX::Conversion {
namespace {

using testing::Bytes;
using testing::convert;
using testing::GuardedHostBuffer;
using testing_support::upperHex;

std::size_t unitOf(std::int32_t hostType, std::uint32_t typeCode) {
  switch (hostType) {
    case ORVEX_HOSTTYPE_UCS2_BE:
    case ORVEX_HOSTTYPE_UCS2_LE:
      return typeCode == ORVEX_SQLTYPE_BRISCSTRUCT ? 1 : 2;
    case ORVEX_HOSTTYPE_UCS4_BE:
    case ORVEX_HOSTTYPE_UCS4_LE:
      return 4;
    default:
      return 1;
  }
}

// The bytes a read delivered: all of them when it was not cut; else the
// bytes written (the values here never produce the fill byte), less the
// terminator.
std::size_t deliveredBytes(const GuardedHostBuffer& buffer, std::int32_t hostType,
                           std::uint32_t typeCode, bool terminate, bool truncated) {
  if (!truncated) return static_cast<std::size_t>(buffer.indicator());
  const std::vector<std::uint8_t> bytes = buffer.bytes(buffer.length());
  std::size_t n = 0;
  while (n < bytes.size() && bytes[n] != GuardedHostBuffer::FILL) ++n;
  const bool copiesBytes = hostType == ORVEX_HOSTTYPE_BINARY ||
                           (typeCode == ORVEX_SQLTYPE_BRISCSTRUCT &&
                            unitOf(hostType, typeCode) == 1 && hostType != ORVEX_HOSTTYPE_ASCII);
  const std::size_t terminator = terminate && !copiesBytes ? unitOf(hostType, typeCode) : 0;
  return n >= terminator ? n - terminator : 0;
}

// The concatenated pieces of reading `value` in buffers of `bufferLength`.
std::string readPiecewise(std::int32_t typeCode, const Bytes& value, std::int32_t hostType,
                          std::size_t bufferLength, bool terminate) {
  std::string collected;
  std::int64_t position = 1;
  for (int round = 0; round < 200; ++round) {
    GuardedHostBuffer buffer(bufferLength);
    HostVariable host = buffer.variable();
    ConversionOptions options;
    options.terminate = terminate;
    options.startPosition = position;
    options.typeCode = static_cast<std::uint32_t>(typeCode);
    const auto outcome = convert(typeCode, {value.data(), 0}, hostType, host, options);
    EXPECT_FALSE(outcome.failed()) << outcome.message << " at position " << position;
    EXPECT_TRUE(buffer.guardsIntact());
    if (outcome.failed() || outcome.result == ORVEX_NO_DATA_FOUND) break;
    const bool truncated = outcome.result == ORVEX_DATA_TRUNC;
    const std::size_t n = deliveredBytes(buffer, hostType, static_cast<std::uint32_t>(typeCode),
                                         terminate, truncated);
    collected += buffer.text(n);
    const std::int64_t step = countDeliveredCharacters(hostType, host, options, truncated);
    if (!truncated) break;
    if (step == 0) {
      ADD_FAILURE() << "no progress at position " << position;
      break;
    }
    position += step;
  }
  return collected;
}

std::string readWhole(std::int32_t typeCode, const Bytes& value, std::int32_t hostType) {
  GuardedHostBuffer buffer(4096);
  HostVariable host = buffer.variable();
  const auto outcome = convert(typeCode, {value.data(), 0}, hostType, host, ConversionOptions{});
  EXPECT_EQ(outcome.result, ORVEX_OK) << outcome.message;
  return buffer.text(static_cast<std::size_t>(buffer.indicator()));
}

TEST(PiecewiseRead, CharacterValuesAddUpInEveryHostTypeAndBufferSize) {
  // a, U+1F600 (a surrogate pair), b, the euro sign, e-acute, c.
  const Bytes withPair =
      testing::withLengthHeader(testing::cesu8("a\xF0\x9F\x98\x80"
                                               "b\xE2\x82\xAC\xC3\xA9"
                                               "c"));
  const Bytes latin1 = testing::withLengthHeader(
      "a\xC3\xA9"
      "bcdef\xC3\xA9");
  const struct {
    std::int32_t hostType;
    const Bytes& value;
    std::size_t smallest;  // the smallest buffer that holds the widest character
  } cases[] = {
      {ORVEX_HOSTTYPE_UTF8, withPair, 5},    {ORVEX_HOSTTYPE_CESU8, withPair, 7},
      {ORVEX_HOSTTYPE_UCS2_LE, withPair, 4}, {ORVEX_HOSTTYPE_UCS2_BE, withPair, 4},
      {ORVEX_HOSTTYPE_UCS4_LE, withPair, 8}, {ORVEX_HOSTTYPE_UCS4_BE, withPair, 8},
      {ORVEX_HOSTTYPE_BINARY, withPair, 1},  {ORVEX_HOSTTYPE_ASCII, latin1, 2},
  };
  for (const auto& c : cases) {
    const std::string whole = readWhole(ORVEX_SQLTYPE_NVARCHAR, c.value, c.hostType);
    for (std::size_t length = c.smallest; length < whole.size() + 6; ++length) {
      for (const bool terminate : {false, true}) {
        EXPECT_EQ(upperHex(Bytes(whole.begin(), whole.end())),
                  [&] {
                    const std::string got = readPiecewise(ORVEX_SQLTYPE_NVARCHAR, c.value,
                                                          c.hostType, length, terminate);
                    return upperHex(Bytes(got.begin(), got.end()));
                  }())
            << "host " << c.hostType << " buffer " << length << " terminate " << terminate;
      }
    }
  }
}

TEST(PiecewiseRead, BinaryValuesAddUpAsBytesAndAsHexadecimalText) {
  const Bytes value = testing::withLengthHeader("\x01\x23\x45\x67\x89\xAB\xCD\xEF\x20");
  for (const std::int32_t host : {ORVEX_HOSTTYPE_BINARY, ORVEX_HOSTTYPE_ASCII, ORVEX_HOSTTYPE_UTF8,
                                  ORVEX_HOSTTYPE_UCS2_LE, ORVEX_HOSTTYPE_UCS4_BE}) {
    const std::string whole = readWhole(ORVEX_SQLTYPE_VARBINARY, value, host);
    const std::size_t unit = unitOf(host, ORVEX_SQLTYPE_VARBINARY);
    for (std::size_t length = 3 * unit; length < whole.size() + 6; ++length) {
      for (const bool terminate : {false, true}) {
        const std::string got =
            readPiecewise(ORVEX_SQLTYPE_VARBINARY, value, host, length, terminate);
        EXPECT_EQ(upperHex(Bytes(got.begin(), got.end())),
                  upperHex(Bytes(whole.begin(), whole.end())))
            << "host " << host << " buffer " << length << " terminate " << terminate;
      }
    }
  }
}

// Long runs of ASCII around other sequences and a stop, counted by hand.
TEST(DeliveredCharacters, CountsUtf8ThroughLongAsciiRuns) {
  const auto join = [](std::initializer_list<Bytes> pieces) {
    Bytes all;
    for (const Bytes& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
    return all;
  };
  const struct {
    Bytes text;
    std::int64_t expected;
  } cases[] = {
      {Bytes(16, 'a'), 16},
      {Bytes(17, 'a'), 17},
      {join({Bytes(11, 'a'), {0xF0, 0x9F, 0x98, 0x80}, Bytes(9, 'b')}), 22},
      {join({Bytes(8, 'a'), {0xC3, 0xA9}, Bytes(8, 'b'), {0xE2, 0x82, 0xAC}}), 18},
      {join({Bytes(16, 'a'), {0x80}, Bytes(8, 'b')}), 17},
      {join({Bytes(15, 'a'), {0xE2, 0x82}}), 16},
  };
  for (const auto& c : cases) {
    Bytes text = c.text;
    auto indicator = static_cast<std::int64_t>(text.size());
    HostVariable host{text.data(), indicator, &indicator};
    ConversionOptions options;
    options.typeCode = ORVEX_SQLTYPE_NVARCHAR;
    EXPECT_EQ(countDeliveredCharacters(ORVEX_HOSTTYPE_UTF8, host, options, false), c.expected)
        << upperHex(c.text);
  }
}

TEST(DeliveredCharacters, CountsByHostType) {
  std::int64_t indicator = -1;
  std::uint8_t text[16] = {};
  HostVariable host{text, 16, &indicator};
  ConversionOptions options;
  options.typeCode = ORVEX_SQLTYPE_NVARCHAR;
  EXPECT_EQ(countDeliveredCharacters(ORVEX_HOSTTYPE_ASCII, host, options, false), 0);
  // UCS-2 with the terminator, cut, in a buffer of 1 byte: nothing.
  indicator = 10;
  host.bufferLength = 1;
  options.terminate = true;
  EXPECT_EQ(countDeliveredCharacters(ORVEX_HOSTTYPE_UCS2_LE, host, options, true), 0);
  // Host types that are no text count nothing.
  EXPECT_EQ(countDeliveredCharacters(ORVEX_HOSTTYPE_INT4, host, options, false), 0);
  // A four-byte UTF-8 sequence is a surrogate pair of the value: two positions.
  const Bytes utf8 = {'a', 0xF0, 0x9F, 0x98, 0x80, 'b'};
  std::copy(utf8.begin(), utf8.end(), text);
  indicator = 6;
  host.bufferLength = 16;
  options.terminate = false;
  EXPECT_EQ(countDeliveredCharacters(ORVEX_HOSTTYPE_UTF8, host, options, false), 4);
  // A continuation byte in lead position ends the count, counted once.
  text[1] = 0x80;
  EXPECT_EQ(countDeliveredCharacters(ORVEX_HOSTTYPE_UTF8, host, options, false), 2);

  EXPECT_EQ(countCESU8Characters(utf8.data(), 0), 0);
  const std::string pair = testing::cesu8("x\xF0\x9F\x98\x80y");
  const auto* p = reinterpret_cast<const std::uint8_t*>(pair.data());
  EXPECT_EQ(countCESU8Characters(p, pair.size()), 3);
  EXPECT_EQ(countCESU8Characters(p, 4), 1);  // a high surrogate cut off: the count so far
  EXPECT_EQ(countCESU8Characters(p, 6), 1);
}

}  // namespace
}  // namespace ORVEX::Conversion
