// Base64 against Python's base64 module on random data of every length from
// 0 to 100, in both alphabets and back, and the rules of the edge cases:
// the RFC 4648 vectors, characters 62 and 63, the output length that
// decides the last group, the other alphabet, the argument checks.
#include "crypto/shared/primitive/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto/shared/common/buffer.h"
#include "crypto/shared/primitive/testing/python_base64_reference.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::Primitive {
namespace {

using testing::Bytes;

std::string encoded(const Bytes& input, bool urlSafe) {
  zqtc::string out(zqtc::allocator::get_default());
  Base64::encode(input.data(), input.size(), out, urlSafe);
  return std::string(out.data(), out.size());
}

Bytes decoded(const std::string& text, std::size_t length, bool urlSafe) {
  Bytes out(length);
  Base64::decode(text.data(), text.size(), out.data(), out.size(), urlSafe);
  return out;
}

// What a call raises: its class and message, or "" when it raises nothing.
template <class Call>
std::string raised(Call&& call) {
  try {
    call();
  } catch (const zqtc::invalid_argument& e) {
    return std::string("invalid_argument ") + e.what();
  } catch (const zqtc::runtime_error& e) {
    return std::string("runtime_error ") + e.what();
  } catch (const zqtc::logic_error& e) {
    return std::string("logic_error ") + e.what();
  }
  return "";
}

TEST(Base64, EqualsPythonOnRandomDataOfEveryLengthUpTo100AndDecodesBack) {
  std::mt19937_64 random(20240611);
  std::vector<Bytes> inputs;
  for (std::size_t n = 1; n <= 100; ++n) inputs.push_back(testing::randomBytes(random, n));
  // Every byte value at every position of a group, in both alphabets.
  Bytes all(256);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
  inputs.push_back(all);
  const std::vector<testing::PythonBase64> python = testing::pythonBase64Of(inputs);
  ASSERT_EQ(python.size(), inputs.size()) << "python3 with its base64 module could not be run";
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const Bytes& input = inputs[i];
    SCOPED_TRACE("length " + std::to_string(input.size()));
    EXPECT_EQ(encoded(input, false), python[i].standard);
    EXPECT_EQ(encoded(input, true), python[i].urlSafe);
    const std::string standard = python[i].standard;
    EXPECT_EQ(decoded(standard, Base64::decodedLength(standard.data(), standard.size()), false),
              input);
    // URL-safe text without padding decodes once padded to a group.
    std::string url = python[i].urlSafe;
    while (url.size() % 4 != 0) url += '=';
    EXPECT_EQ(decoded(url, input.size(), true), input);
  }
  // Length 0 is refused, where Python gives the empty text.
  const std::uint8_t none[1] = {0};
  zqtc::string out(zqtc::allocator::get_default());
  EXPECT_EQ(raised([&] { Base64::encode(none, 0, out); }), "invalid_argument size is 0");
}

TEST(Base64, Rfc4648VectorsInBothAlphabets) {
  const struct {
    const char* input;
    const char* standard;
    const char* urlSafe;
  } vectors[] = {
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
  };
  for (const auto& v : vectors) {
    const Bytes input = testing::bytesOf(v.input);
    EXPECT_EQ(encoded(input, false), v.standard) << v.input;
    EXPECT_EQ(encoded(input, true), v.urlSafe) << v.input;
  }
  EXPECT_EQ(encoded(Bytes{0xFB, 0xFF}, false), "+/8=");
  EXPECT_EQ(encoded(Bytes{0xFB, 0xFF}, true), "-_8");
}

TEST(Base64, TheOutputLengthDecidesTheLastGroupAndOtherAlphabetsAreRefused) {
  // "QQ==" is the one byte "A".
  EXPECT_EQ(decoded("QQ==", 1, false), (Bytes{'A'}));
  EXPECT_EQ(decoded("QQ==", 3, false), (Bytes{'A', 0, 0}));
  EXPECT_EQ(raised([] { decoded("QQ==", 4, false); }), "logic_error out_end - out");
  EXPECT_EQ(raised([] { decoded("QUJD", 0, false); }), "logic_error out_end - out");
  EXPECT_EQ(raised([] { decoded("QUJDRA==", 1, false); }), "logic_error out_end - out");
  EXPECT_EQ(raised([] { decoded("-_8=", 2, false); }), "runtime_error failed to decode");
  EXPECT_EQ(decoded("-_8=", 2, true), (Bytes{0xFB, 0xFF}));
  EXPECT_EQ(raised([] { decoded("+/8=", 2, true); }), "runtime_error failed to decode");
  EXPECT_EQ(raised([] { decoded("QU\nD", 3, false); }), "runtime_error failed to decode");
  // "=" decodes as 0 wherever it stands.
  EXPECT_EQ(decoded("Q=Q=", 3, false), (Bytes{0x40, 0x04, 0x00}));
}

TEST(Base64, ArgumentChecks) {
  const char text[] = "abcde";
  EXPECT_EQ(raised([&] { Base64::checkInput(text, 5, true); }), "invalid_argument invalid size");
  EXPECT_EQ(raised([&] { Base64::checkInput(text, 5, false); }), "");
  EXPECT_EQ(raised([&] { Base64::checkInput(text, 4, true); }), "");
  EXPECT_EQ(raised([] { Base64::checkInput(nullptr, 4, true); }), "invalid_argument input is NULL");
  EXPECT_EQ(raised([&] { Base64::checkInput(text, 0, false); }), "invalid_argument size is 0");
  zqtc::string out(zqtc::allocator::get_default());
  EXPECT_EQ(raised([&] { Base64::encode(nullptr, 3, out); }), "invalid_argument input is NULL");
  EXPECT_EQ(Base64::decodedLength("Zm8=", 4), 2u);
  EXPECT_EQ(Base64::decodedLength("Zg==", 4), 1u);
  EXPECT_EQ(Base64::decodedLength("Zm9v", 4), 3u);
  EXPECT_EQ(Base64::decodedLength(nullptr, 4), 0u);
  EXPECT_EQ(raised([] { Base64::decodedLength("Z===", 4); }), "invalid_argument invalid padding");
  EXPECT_EQ(raised([] { Base64::decodedLength("Zm9v====", 8); }), "invalid_argument invalid padding");
}

TEST(Base64, DecodingIntoABuffer) {
  struct Case {
    const char* text;
    const char* bytes;
    std::size_t length;
  };
  for (const Case& c : {Case{"Zm9v", "foo", 3}, Case{"Zm8=", "fo", 2}, Case{"Zg==", "f", 1},
                        Case{"AAEC/w==", "\x00\x01\x02\xff", 4}}) {
    for (bool terminate : {false, true}) {
      DynamicBuffer out(zqtc::allocator::get_default());
      out.assign("previous content", 16);
      Base64::decodeToBuffer(c.text, std::strlen(c.text), out, terminate);
      ASSERT_EQ(out.size(), c.length) << c.text;
      EXPECT_EQ(std::memcmp(out.data(), c.bytes, c.length), 0) << c.text;
      if (terminate) {
        EXPECT_EQ(out.data()[c.length], 0) << c.text;
      }
    }
  }
  DynamicBuffer out(zqtc::allocator::get_default());
  EXPECT_EQ(raised([&] { Base64::decodeToBuffer("Zm9", 3, out, false); }), "invalid_argument invalid size");
  EXPECT_EQ(raised([&] { Base64::decodeToBuffer("", 0, out, false); }), "invalid_argument size is 0");
  EXPECT_EQ(raised([&] { Base64::decodeToBuffer(nullptr, 4, out, false); }), "invalid_argument input is NULL");
  EXPECT_EQ(raised([&] { Base64::decodeToBuffer("Zm9v!A==", 8, out, false); }), "runtime_error failed to decode");
  EXPECT_EQ(raised([&] { Base64::decodeToBuffer("Z===", 4, out, false); }), "invalid_argument invalid padding");
}

}  // namespace
}  // namespace Crypto::Primitive
