// The routines every converter shares: the value length header, byte copy,
// text delivery in every width, the DECIMAL host description and packed
// decimal output.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/decimal_host_variable.h"
#include "interfaces/orvex/impl/conversion/host_delivery.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/conversion/testing/guarded_host_buffer.h"
#include "interfaces/orvex/impl/conversion/testing/wire_values.h"
#include "interfaces/orvex/impl/conversion/value_length_header.h"
#include "testing_support/hex_text.h"

namespace ORVEX::Conversion {
namespace {

using testing::Bytes;
using testing::GuardedHostBuffer;
using testing_support::upperHex;

// The SQL code of the runtime error `run` raises, 0 when it raises none.
std::int32_t raisedSqlCode(const std::function<void()>& run) {
  try {
    run();
  } catch (const OutputConversionException& e) {
    e.caught();
    return e.error().getErrorCode(0);
  }
  return 0;
}

TEST(ValueLengthHeader, EveryLeadByte) {
  const ConversionOptions options;
  std::uint32_t length = 99;
  const auto read = [&](const Bytes& header) {
    return readLengthHeader(header.data(), header.data() + header.size(), length,
                            RuntimeError::CONVERSION_FROM_TYPE_FAILED, options);
  };
  const Bytes shortForm = {3, 'a', 'b', 'c'};
  EXPECT_EQ(read(shortForm), shortForm.data() + 1);
  EXPECT_EQ(length, 3u);
  const Bytes medium = {246, 0x2C, 0x01};
  EXPECT_EQ(read(medium), medium.data() + 3);
  EXPECT_EQ(length, 300u);
  const Bytes wide = {247, 0x01, 0x00, 0x01, 0x00};
  EXPECT_EQ(read(wide), wide.data() + 5);
  EXPECT_EQ(length, 65537u);
  const Bytes null = {255};
  EXPECT_EQ(read(null), nullptr);
  EXPECT_EQ(length, 0u);
  for (int lead = 248; lead <= 254; ++lead) {
    const Bytes bad = {static_cast<std::uint8_t>(lead), 0, 0, 0, 0};
    EXPECT_EQ(raisedSqlCode([&] { read(bad); }), -10427) << lead;
  }
  // Without header the DatabaseValue gives the length; a first byte 255 is
  // NULL there too, an empty value is no NULL.
  ConversionOptions noHeader;
  noHeader.hasLengthHeader = false;
  const Bytes raw = {255, 1};
  EXPECT_TRUE(readValueBytes({raw.data(), 2}, noHeader).isNull);
  EXPECT_FALSE(readValueBytes({raw.data(), 0}, noHeader).isNull);
  EXPECT_EQ(readValueBytes({raw.data() + 1, 1}, noHeader).length, 1u);
}

// With a header, the value's bytes bound the reading: a header or data
// that run past them is the bad header's runtime error 33 (-10427), for
// every cut of a 300-byte value of each form (a length of 0 leaves the
// bound to the caller); the whole value reads.
TEST(ValueLengthHeader, AValueCutShortIsRefusedWithinItsBytes) {
  const ConversionOptions withHeader;
  Bytes shortField(1 + 200, 'a');
  shortField[0] = 200;
  Bytes mediumField = {246, 0x2C, 0x01};
  mediumField.resize(3 + 300, 'b');
  Bytes longField = {247, 0x2C, 0x01, 0x00, 0x00};
  longField.resize(5 + 300, 'c');
  for (const Bytes* field : {&shortField, &mediumField, &longField}) {
    for (std::size_t k = 1; k <= field->size(); ++k) {
      // A copy of exactly the first k bytes: a read past them overflows.
      const Bytes cut(field->begin(), field->begin() + static_cast<std::ptrdiff_t>(k));
      const DatabaseValue value{cut.data(), static_cast<std::uint32_t>(cut.size())};
      if (k < field->size()) {
        EXPECT_EQ(raisedSqlCode([&] { readValueBytes(value, withHeader); }), -10427)
            << upperHex(cut.data(), k < 5 ? k : 5) << " cut to " << k;
      } else {
        const ValueBytes bytes = readValueBytes(value, withHeader);
        EXPECT_FALSE(bytes.isNull);
        EXPECT_EQ(bytes.length, field == &shortField ? 200u : 300u);
        EXPECT_EQ(bytes.data + bytes.length, cut.data() + cut.size());
      }
    }
  }
  const Bytes null = {255};
  EXPECT_TRUE(readValueBytes({null.data(), 1}, withHeader).isNull);
  // The 4-byte length is signed: 2^31 and above is no length.
  const Bytes negative = {247, 0x00, 0x00, 0x00, 0x80};
  EXPECT_EQ(raisedSqlCode([&] { readValueBytes({negative.data(), 5}, withHeader); }), -10427);
}

TEST(ByteCopy, CutsAtTheBufferAndChopsBlanks) {
  const struct {
    std::string bytes;
    std::size_t buffer;
    bool chop;
    std::int64_t indicator;
    ORVEX_Retcode result;
  } cases[] = {
      {"abc", 3, false, 3, ORVEX_OK}, {"abc", 2, false, 3, ORVEX_DATA_TRUNC},
      {"ab  ", 2, true, 2, ORVEX_OK}, {"ab  ", 2, false, 4, ORVEX_DATA_TRUNC},
      {"", 0, false, 0, ORVEX_OK},    {"   ", 0, true, 0, ORVEX_OK},
  };
  for (const auto& c : cases) {
    GuardedHostBuffer buffer(c.buffer);
    HostVariable host = buffer.variable();
    ConversionOptions options;
    options.chopBlanks = c.chop;
    options.terminate = true;  // never a terminator for bytes
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    EXPECT_EQ(copyBytesToHost(bytes, c.bytes.size(), host, options), c.result) << c.bytes;
    EXPECT_EQ(buffer.indicator(), c.indicator) << c.bytes;
    EXPECT_TRUE(buffer.guardsIntact());
  }
  // No indicator: the bytes are still copied.
  GuardedHostBuffer buffer(4);
  HostVariable host = buffer.variableWithoutIndicator();
  EXPECT_EQ(copyBytesToHost(reinterpret_cast<const std::uint8_t*>("xy"), 2, host, {}), ORVEX_OK);
  EXPECT_EQ(buffer.text(2), "xy");
}

TEST(TextDelivery, EveryWidthByteOrderAndTerminator) {
  const struct {
    std::int32_t hostType;
    std::size_t buffer;
    bool terminate;
    const char* expectedHex;  // the buffer's written bytes
    std::int64_t indicator;
    ORVEX_Retcode result;
  } cases[] = {
      {2, 4, true, "2D313200", 4, ORVEX_DATA_TRUNC},  // -123 into 4 bytes
      {2, 5, true, "2D31323300", 4, ORVEX_OK},
      {2, 4, false, "2D313233", 4, ORVEX_OK},
      {2, 0, false, "", 4, ORVEX_DATA_TRUNC},
      {21, 10, true, "2D003100320033000000", 8, ORVEX_OK},  // LE: the character first
      {20, 9, true, "002D003100320000", 8, ORVEX_DATA_TRUNC},
      {20, 9, false, "002D003100320033", 8, ORVEX_OK},
      {20, 1, true, "", 8, ORVEX_DATA_TRUNC},
      {42, 8, true, "2D00000000000000", 16, ORVEX_DATA_TRUNC},
      {41, 16, false, "0000002D000000310000003200000033", 16, ORVEX_OK},
      {41, 3, false, "", 16, ORVEX_DATA_TRUNC},
  };
  for (const auto& c : cases) {
    GuardedHostBuffer buffer(c.buffer + 1);  // one spare byte shows a write past the room
    HostVariable host = buffer.variable();
    host.bufferLength = static_cast<std::int64_t>(c.buffer);
    ConversionOptions options;
    options.terminate = c.terminate;
    const std::size_t written = std::string(c.expectedHex).size() / 2;
    EXPECT_EQ(textDeliveryFor(c.hostType)("-123", 4, host, options), c.result)
        << c.hostType << "/" << c.buffer;
    EXPECT_EQ(upperHex(buffer.bytes(written)), c.expectedHex) << c.hostType << "/" << c.buffer;
    EXPECT_TRUE(buffer.untouchedFrom(written > c.buffer ? c.buffer : written));
    EXPECT_TRUE(buffer.untouchedFrom(c.buffer));
    EXPECT_EQ(buffer.indicator(), c.indicator);
  }
  EXPECT_EQ(textDeliveryFor(ORVEX_HOSTTYPE_INT4), nullptr);
}

TEST(DecimalHostVariable, DescribedByTheBufferLengthOrTheIndicator) {
  GuardedHostBuffer buffer(8);
  const ConversionOptions options;
  HostVariable byLength{buffer.data(), 0x40000F02, nullptr};
  DecimalHostLength d = decodeDecimalHostLength(byLength, options);
  EXPECT_EQ(d.precision, 15);
  EXPECT_EQ(d.scale, 2);
  EXPECT_EQ(d.byteLength, 8u);
  std::int64_t word = 0x40000703;
  HostVariable byIndicator{buffer.data(), 8, &word};
  d = decodeDecimalHostLength(byIndicator, options);
  EXPECT_EQ(d.precision, 7);
  EXPECT_EQ(d.scale, 3);
  EXPECT_EQ(d.byteLength, 8u);
  // Bits above 31 are not tested.
  word = 0x1234567840000703;
  EXPECT_EQ(decodeDecimalHostLength(byIndicator, options).precision, 7);

  HostVariable plain{buffer.data(), 8, nullptr};
  EXPECT_EQ(raisedSqlCode([&] { decodeDecimalHostLength(plain, options); }), -10416);
  word = 8;
  EXPECT_EQ(raisedSqlCode([&] { decodeDecimalHostLength(byIndicator, options); }), -10416);
  word = 0x40001D03;  // 15 bytes needed
  EXPECT_EQ(raisedSqlCode([&] { decodeDecimalHostLength(byIndicator, options); }), -10427);
}

TEST(PackedDecimal, PlacesDigitsByPrecisionAndScale) {
  const struct {
    std::vector<std::uint8_t> digits;
    std::int64_t exponent;
    bool negative;
    std::int32_t precision;
    std::int32_t scale;
    std::size_t byteLength;
    const char* packed;
    ORVEX_Retcode result;
  } cases[] = {
      {{1, 2, 3, 4, 5, 6}, 3, false, 15, 2, 8, "000000000012345C", ORVEX_DATA_TRUNC},
      {{1, 2, 3, 4, 5}, 5, false, 7, 2, 4, "1234500C", ORVEX_OK},
      {{1, 2, 3, 4, 5}, 5, true, 7, 2, 8, "1234500D00000000", ORVEX_OK},
      {{1, 2, 5}, 2, false, 5, 1, 3, "00125C", ORVEX_OK},
      {{1, 2, 5, 5}, 2, false, 5, 1, 3, "00125C", ORVEX_DATA_TRUNC},
      {{1, 2, 5, 0}, 2, false, 5, 1, 3, "00125C", ORVEX_DATA_TRUNC},
      {{}, 0, false, 5, 1, 3, "00000C", ORVEX_OK},
      {{0}, 0, true, 4, 0, 3, "00000D", ORVEX_DATA_TRUNC},  // 0.0: one fraction digit
      {{5}, -2, false, 4, 4, 3, "00050C", ORVEX_OK},        // 0.005 as P4 S4: even P, pad nibble
      {{9}, -9, false, 3, 2, 2, "000C", ORVEX_DATA_TRUNC},  // every digit dropped
      {{1}, 0, false, 0, 0, 1, "0C", ORVEX_DATA_TRUNC},
      // Eight digits and more, starting at either nibble of a byte (the
      // bytes from Python's decimal, quantized to the scale).
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5},
       11,
       false,
       20,
       4,
       11,
       "000000123456789012345C",
       ORVEX_OK},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5},
       12,
       true,
       20,
       4,
       11,
       "000001234567890123450D",
       ORVEX_OK},
      {{9, 8, 7, 6, 5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3},
       16,
       false,
       20,
       4,
       11,
       "098765432198765430000C",
       ORVEX_OK},
      {{1, 2, 3, 4, 5, 6, 7, 8}, 8, false, 21, 5, 12, "000000001234567800000C00", ORVEX_OK},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8},
       9,
       true,
       19,
       8,
       10,
       "0012345678912345678D",
       ORVEX_OK},
  };
  for (const auto& c : cases) {
    GuardedHostBuffer buffer(c.byteLength);
    HostVariable host = buffer.variable();
    const DecimalHostLength target{c.precision, c.scale, c.byteLength};
    EXPECT_EQ(writePackedDecimal(c.digits.data(), c.digits.size(), c.exponent, c.negative, host,
                                 target, ConversionOptions{}, false),
              c.result)
        << c.packed;
    EXPECT_EQ(upperHex(buffer.bytes(c.byteLength)), c.packed);
    EXPECT_EQ(buffer.indicator(), (c.precision + 2) / 2);
    EXPECT_EQ(host.bufferLength, static_cast<std::int64_t>(c.byteLength));
    EXPECT_TRUE(buffer.guardsIntact());
  }
  // The truncation report can be suppressed.
  GuardedHostBuffer buffer(3);
  HostVariable host = buffer.variable();
  const std::uint8_t digits[] = {1, 2, 5, 5};
  EXPECT_EQ(writePackedDecimal(digits, 4, 2, false, host, {5, 1, 3}, ConversionOptions{}, true),
            ORVEX_OK);
}

TEST(PackedDecimal, OverflowNamesTheValue) {
  GuardedHostBuffer buffer(8);
  HostVariable host = buffer.variable();
  const std::uint8_t one[] = {1};
  try {
    writePackedDecimal(one, 1, 15, false, host, {15, 2, 8}, ConversionOptions{}, false);
    FAIL() << "no overflow";
  } catch (const OutputConversionException& e) {
    e.caught();
    EXPECT_EQ(e.returnCode(), ORVEX_OVERFLOW);
    EXPECT_STREQ(e.valueText(), ".1E15");
    EXPECT_NE(std::string(e.error().getErrorText(0))
                  .find("value '.1E15', target precision 15, "
                        "target scale 2"),
              std::string::npos);
  }
  const std::uint8_t digits[] = {1, 2, 3, 4, 5};
  try {
    writePackedDecimal(digits, 5, -3, true, host, {1, 5, 8}, ConversionOptions{}, false);
    FAIL() << "no overflow";
  } catch (const OutputConversionException& e) {
    e.caught();
    EXPECT_STREQ(e.valueText(), "-.12345E-3");
  }
  EXPECT_TRUE(buffer.untouchedFrom(0));
}

// What one packed write left: the bytes, result, indicator and buffer
// length, or the overflow's value text.
struct PackedOutcome {
  std::string bytes;
  ORVEX_Retcode result = ORVEX_NOT_OK;
  std::int64_t indicator = 0;
  std::int64_t bufferLength = 0;
  std::string overflowText;
  bool guardsIntact = false;
  bool operator==(const PackedOutcome&) const = default;
};

template <class Write>
PackedOutcome packedOutcome(const DecimalHostLength& target, Write&& write) {
  GuardedHostBuffer buffer(target.byteLength);
  HostVariable host = buffer.variable();
  PackedOutcome out;
  try {
    out.result = write(host);
  } catch (const OutputConversionException& e) {
    e.caught();
    out.overflowText = e.valueText();
  }
  out.bytes = upperHex(buffer.bytes(target.byteLength));
  out.indicator = buffer.indicator();
  out.bufferLength = host.bufferLength;
  out.guardsIntact = buffer.guardsIntact();
  return out;
}

// The field written from a Decimal128's binary coefficient is the field
// its digits give, for every precision up to 40 (fields shorter and longer
// than 16 bytes), scales from 0 to P, and coefficients at the edges of the
// 64-bit integer the binary form uses (the largest 64-bit coefficients and
// beyond, powers of ten, integers of 19 and 20 digits).
TEST(PackedDecimal, FromTheCoefficientAsFromItsDigits) {
  std::vector<Decimal128> values;
  const std::uint64_t edges[] = {0,
                                 1,
                                 9,
                                 10,
                                 99999999,
                                 100000000,
                                 9999999999999999ull,
                                 10000000000000000ull,
                                 999999999999999999ull,
                                 9999999999999999999ull,
                                 10000000000000000000ull,
                                 18446744073709551615ull};
  for (const std::uint64_t c : edges) {
    for (const std::int32_t e : {-21, -20, -19, -5, -4, -1, 0, 1, 3, 19, 20}) {
      values.push_back(Decimal128::make(false, 0, c, e));
      values.push_back(Decimal128::make(true, 0, c, e));
    }
  }
  // A coefficient beyond 64 bits, and random ones of every length.
  values.push_back(Decimal128::make(false, 1, 0, -4));
  values.push_back(Decimal128::make(true, 0x1ED09BEAD87C0ull, 0x378D8E63FFFFFFFFull, -30));
  std::mt19937_64 random(53);
  for (int i = 0; i < 40; ++i) {
    std::uint64_t c = random() >> (random() % 64);
    values.push_back(Decimal128::make((random() & 1) != 0, 0, c,
                                      static_cast<std::int32_t>(random() % 30) - 22));
  }
  for (std::int32_t p = 0; p <= 40; ++p) {
    for (const std::int32_t s : {0, 1, p / 2, p}) {
      if (s > p) continue;
      const std::size_t fieldBytes = static_cast<std::size_t>(p + 2) / 2;
      // Bytes behind the field (zeroed too) for every fifth precision.
      for (const std::size_t extra : {std::size_t{0}, std::size_t{3}}) {
        if (extra != 0 && p % 5 != 0) continue;
        const DecimalHostLength target{p, s, fieldBytes + extra};
        for (const Decimal128& v : values) {
          const PackedOutcome binary = packedOutcome(target, [&](HostVariable& host) {
            return writePackedDecimal(v, host, target, ConversionOptions{}, false);
          });
          const PackedOutcome digits = packedOutcome(target, [&](HostVariable& host) {
            std::uint8_t d[Decimal128::MAX_DIGITS];
            const std::size_t n = Decimal128::getDigits(v, d);
            return writePackedDecimal(d, n, static_cast<std::int64_t>(n) + v.exponent(),
                                      v.isNegative(), host, target, ConversionOptions{}, false);
          });
          ASSERT_EQ(binary, digits) << "P " << p << " S " << s << " coefficient " << v.low
                                    << " exponent " << v.exponent() << ": " << binary.bytes
                                    << " against " << digits.bytes;
          ASSERT_TRUE(binary.guardsIntact);
        }
      }
    }
  }
}

TEST(FixedSizeHostValues, NeedTheirSizeInTheBuffer) {
  GuardedHostBuffer buffer(3);
  HostVariable host = buffer.variable();
  const std::uint32_t v = 7;
  EXPECT_EQ(raisedSqlCode([&] { storeFixed(&v, sizeof v, host, ConversionOptions{}); }), -10401);
  EXPECT_TRUE(buffer.untouchedFrom(0));
  EXPECT_TRUE(buffer.guardsIntact());
}

}  // namespace
}  // namespace ORVEX::Conversion
