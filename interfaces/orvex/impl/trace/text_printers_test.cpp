#include "interfaces/orvex/impl/trace/text_printers.h"

#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/trace/testing/encoded_texts.h"
#include "testing_support/hex_text.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

using testing::ALL_ENCODINGS;
using testing::CapturedStream;
using testing::Enc;
using testing::encodeText;
using testing_support::Bytes;
using testing_support::unhex;

std::string encoded(std::int32_t encoding, const void* data, std::int64_t length,
                    std::uint64_t limit = 0) {
  CapturedStream out;
  printEncodedString(out.out(), {encoding, data, length, limit});
  return out.text();
}

std::string host(std::int32_t encoding, const void* data, std::int64_t length,
                 std::uint64_t limit = 0) {
  CapturedStream out;
  printHostString(out.out(), {encoding, data, length, limit});
  return out.text();
}

std::string hostValue(std::int32_t encoding, const void* data, std::int64_t bufferLength,
                      const std::int64_t* indicator) {
  CapturedStream out;
  printHostValue(out.out(), {encoding, data, bufferLength, indicator});
  return out.text();
}

// A text of every kind of character, in UTF-8 as the trace must show it.
const std::u32string MIXED = U"a\u00e9\u4e2d\U0001F600z";

TEST(PrintEncodedString, EveryEncodingBecomesUTF8) {
  for (const Enc::Encoding encoding : ALL_ENCODINGS) {
    if (encoding == Enc::Ascii) continue;
    // UCS-2 is written unit by unit: a surrogate pair as two three-byte
    // sequences.
    const bool units = encoding == Enc::UCS2 || encoding == Enc::UCS2_LE;
    const std::string utf8 = encodeText(MIXED, units ? Enc::CESU8 : Enc::UTF8);
    const std::string bytes = encodeText(MIXED, encoding);
    EXPECT_EQ(encoded(encoding, bytes.data(), static_cast<std::int64_t>(bytes.size())), utf8)
        << encoding;
    // Zero-terminated: one zero unit of the encoding ends the text.
    const std::string terminated = bytes + std::string(characterUnitSize(encoding), '\0') + "junk";
    EXPECT_EQ(encoded(encoding, terminated.data(), -1), utf8) << encoding;
  }
  EXPECT_EQ(encoded(Enc::Ascii, "caf\xE9", 4), "caf\xC3\xA9");
  EXPECT_EQ(encoded(Enc::Ascii, "caf\xE9", -1), "caf\xC3\xA9");
}

TEST(PrintEncodedString, EdgeCases) {
  // UCS-2 of byte length 5: two characters, the odd byte dropped.
  EXPECT_EQ(encoded(Enc::UCS2, "\0A\0B\0", 5), "AB");
  // A zero-terminated UCS-4 big-endian letter.
  const Bytes ucs4 = unhex("00000041 00000000");
  EXPECT_EQ(encoded(Enc::UCS4, ucs4.data(), -1), "A");
  // A zero unit of UCS-2 sits at an even offset: "\x01\0\0\x02" holds two
  // characters, no terminator.
  const Bytes ucs2 = unhex("0100 0002 0000");
  EXPECT_EQ(encoded(Enc::UCS2_LE, ucs2.data(), -1), "\x01\xC8\x80");
  EXPECT_EQ(encoded(Enc::UTF8, nullptr, 3), "(null)");
  EXPECT_EQ(encoded(Enc::UCS2, nullptr, -1), "(null)");
  EXPECT_EQ(encoded(Enc::UTF8, "abc\0def", -1), "abc");
  EXPECT_EQ(encoded(Enc::UTF8, "abc\0def", 7), std::string("abc\0def", 7));
  EXPECT_EQ(encoded(Enc::UCS2, "\0A", -3), "");  // not the encoded text's marker
  EXPECT_EQ(encoded(6, "\0A", 2), "*** UNSUPPORTED ENCODING((unknown 6)) ***");
  EXPECT_EQ(encoded(0, "x", -1), "*** UNSUPPORTED ENCODING((unknown 0)) ***");
}

TEST(PrintEncodedString, LimitCutsConvertedTextsOnly) {
  std::u32string hundred(100, U'\u00e9');
  const std::string ucs2 = encodeText(hundred, Enc::UCS2);
  std::string expected;
  for (int i = 0; i < 64; ++i) expected += "\xC3\xA9";
  EXPECT_EQ(encoded(Enc::UCS2, ucs2.data(), 200, 64), expected + "...");
  EXPECT_EQ(encoded(Enc::UCS2, ucs2.data(), 128, 64), expected);  // exactly 64: no dots
  const std::string utf8 = encodeText(hundred, Enc::UTF8);
  EXPECT_EQ(encoded(Enc::UTF8, utf8.data(), 200, 64), utf8);  // UTF-8 is never cut
  // A CESU-8 surrogate pair is one character.
  const std::string cesu = encodeText(U"\U0001F600\U0001F600", Enc::CESU8);
  EXPECT_EQ(encoded(Enc::CESU8, cesu.data(), 12, 1), "\xF0\x9F\x98\x80...");
}

TEST(PrintEncodedString, EncodedStringsAndTheirNullState) {
  zqtc::allocator& heap = zqtc::allocator::get_malloc_allocator();
  CapturedStream out;
  const std::string ucs2 = encodeText(U"\u00e9t\u00e9", Enc::UCS2_LE);
  const EncodedString text(ucs2.data(), 6, Enc::UCS2_LE, heap);
  const EncodedString null(heap);
  const EncodedString empty("", Enc::Ascii, heap);
  out.out() << text << "|" << null << "|" << empty << "|";
  printEncodedString(out.out(), text, 2);
  EXPECT_EQ(out.text(), "\xC3\xA9t\xC3\xA9|(null)||\xC3\xA9t...");
}

TEST(PrintHostString, ASCIIAsItStandsAndTheHostMarker) {
  EXPECT_EQ(host(Enc::Ascii, "caf\xE9", 4), "caf\xE9");
  EXPECT_EQ(host(Enc::Ascii, "caf\xE9 and more", -3, 2), "caf\xE9 and more");  // no limit
  const std::string ucs2 = encodeText(U"h\u00e9", Enc::UCS2_LE) + std::string(2, '\0');
  EXPECT_EQ(host(Enc::UCS2_LE, ucs2.data(), -3), "h\xC3\xA9");
  EXPECT_EQ(host(Enc::UCS2_LE, ucs2.data(), -1), "");  // -1 is no length for host texts
  EXPECT_EQ(host(Enc::UTF8, nullptr, 0), "(null)");
  EXPECT_EQ(host(7, "\0\0\0", 4), "*** UNSUPPORTED ENCODING((unknown 7)) ***");
}

TEST(PrintHostValue, LengthFromTheIndicatorWithinTheBuffer) {
  const char buffer[8] = {'a', 'b', 'c', 0, 'x', 'x', 'x', 'x'};
  const std::int64_t nts = -3;
  const std::int64_t two = 2;
  const std::int64_t tooLong = 100;  // an output value that was cut
  const std::int64_t nullIndicator = -1;
  EXPECT_EQ(hostValue(Enc::Ascii, buffer, 8, &nts), "abc");
  EXPECT_EQ(hostValue(Enc::Ascii, buffer, 8, &two), "ab");
  EXPECT_EQ(hostValue(Enc::Ascii, buffer, 8, &tooLong), std::string(buffer, 8));
  EXPECT_EQ(hostValue(Enc::Ascii, buffer, 8, nullptr), std::string(buffer, 8));
  EXPECT_EQ(hostValue(Enc::Ascii, buffer, 8, &nullIndicator), "<string could not be printed>");
  EXPECT_EQ(hostValue(Enc::Ascii, nullptr, 8, &two), "(null)");
  EXPECT_EQ(hostValue(6, buffer, 8, &two), "<string could not be printed>");
  const char nts4[] = {'a', 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(hostValue(Enc::UCS4_LE, nts4, 8, &nts), "a");
}

// A buffer whose first overflow raises.
class FailingBuffer : public zqtc::basic_streambuf<char> {
 public:
  explicit FailingBuffer(bool outOfMemory) : outOfMemory_(outOfMemory) {}
  std::string text;

 protected:
  int_type overflow(int_type c) override {
    if (!failed_) {
      failed_ = true;
      if (outOfMemory_) zqtc::throw_bad_alloc(__FILE__, __LINE__);
      throw std::runtime_error("buffer failed");
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) text += traits_type::to_char_type(c);
    return c;
  }

 private:
  bool outOfMemory_;
  bool failed_ = false;
};

TEST(PrintHostValue, FailuresArePrintedNotRaised) {
  for (const bool outOfMemory : {true, false}) {
    FailingBuffer buffer(outOfMemory);
    zqtc::ostream out(&buffer, zqtc::ios_base::badbit);
    const std::int64_t length = 3;
    printHostValue(out, {Enc::UTF8, "abc", 3, &length});
    EXPECT_EQ(buffer.text, outOfMemory ? "<string value not printed - out of memory>"
                                       : "<string value not printed>");
  }
}

}  // namespace
}  // namespace ORVEX
