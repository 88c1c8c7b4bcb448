#include "interfaces/orvex/impl/text/encoded_string.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/text/unicode_conversion.h"
#include "testing_support/hex_text.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/malloc_allocator.h"
#include "zqt/base/ostream.h"
#include "zqt/base/stdexcept.h"
#include "zqt/testing/stream_doubles.h"

namespace ORVEX {
namespace {

using testing_support::Bytes;
using testing_support::unhex;
using testing_support::upperHex;
using Enc = ORVEX_StringEncodingType;

constexpr Enc::Encoding ALL_ENCODINGS[] = {Enc::Ascii, Enc::UCS2, Enc::UCS2_LE, Enc::UTF8,
                                           Enc::CESU8, Enc::UCS4, Enc::UCS4_LE};

zqtc::allocator& heap() { return zqtc::allocator::get_default(); }

// A malloc allocator that refuses every block of `limit` bytes or more.
class LimitedAllocator : public zqtc_extern::ZqtMallocAllocator {
 public:
  explicit LimitedAllocator(std::size_t limit) noexcept
      : ZqtMallocAllocator("LimitedAllocator", nullptr, 0), limit_(limit) {}
  void* allocate(std::size_t size, const void* caller) noexcept override {
    return size >= limit_ ? nullptr : ZqtMallocAllocator::allocate(size, caller);
  }

 private:
  std::size_t limit_;
};

EncodedString fromHex(const char* hexText, Enc::Encoding encoding) {
  const Bytes data = unhex(hexText);
  return EncodedString(data.data(), static_cast<std::int64_t>(data.size()), encoding, heap());
}

std::string bytesOf(const EncodedString& s) {
  return upperHex(s.buffer(), static_cast<std::size_t>(s.byteLength()));
}

// "text" (7-bit) in `encoding`.
EncodedString inEncoding(const char* text, Enc::Encoding encoding) {
  EncodedString ascii(text, Enc::Ascii, heap());
  EncodedString out(encoding, heap());
  EXPECT_TRUE(out.append(ascii));
  return out;
}

// ---- Storing ----

TEST(EncodedStringSet, KeepsTheValidPrefix) {
  struct Case {
    const char* hexData;
    std::int64_t length;
    Enc::Encoding encoding;
    const char* kept;
    std::int64_t characters;
  };
  const Case cases[] = {
      {"616263 00 646566", 7, Enc::Ascii, "616263", 3},
      {"61C3", 2, Enc::UTF8, "61", 1},
      {"80 61", 2, Enc::UTF8, "", 0},
      {"0061 0062 00", 5, Enc::UCS2, "00610062", 2},
      {"61 EDA0BD 41", 5, Enc::CESU8, "61", 1},
      {"61 EDA0BDEDB880", 7, Enc::CESU8, "61EDA0BDEDB880", 2},
      {"00000061 0000", 6, Enc::UCS4, "00000061", 1},
      {"E9 00", EncodedString::NTS, Enc::Ascii, "E9", 1},
      {"6100 6200 0000", EncodedString::NTS, Enc::UCS2_LE, "61006200", 2},
  };
  for (const Case& c : cases) {
    const Bytes data = unhex(c.hexData);
    EncodedString t(data.data(), c.length, c.encoding, heap());
    EXPECT_EQ(bytesOf(t), c.kept) << c.hexData;
    EXPECT_EQ(t.length(), c.characters) << c.hexData;
    EXPECT_FALSE(t.isNull());
    // The terminator of the unit size follows the text.
    const auto unit = static_cast<std::size_t>(characterUnitSize(c.encoding));
    EXPECT_EQ(std::memcmp(t.buffer() + t.byteLength(), "\0\0\0\0", unit), 0);
    EXPECT_EQ(t.capacity(), static_cast<std::uint64_t>(t.byteLength()) + unit);
  }
}

TEST(EncodedStringSet, NullEmptyAndCopies) {
  EncodedString fresh(heap());
  EXPECT_TRUE(fresh.isNull());
  EXPECT_EQ(fresh.encoding(), Enc::Ascii);
  EXPECT_EQ(fresh.capacity(), 0u);
  EXPECT_STREQ(fresh.buffer(), "");
  EncodedString empty("", Enc::UTF8, heap());
  EXPECT_FALSE(empty.isNull());
  EXPECT_TRUE(empty.isEmpty());
  empty.set(nullptr, 5, Enc::UCS2);
  EXPECT_TRUE(empty.isNull());
  EXPECT_EQ(empty.encoding(), Enc::UCS2);
  EXPECT_EQ(empty.byteLength(), 0);

  zqtc_extern::ZqtMallocAllocator other("other", nullptr, 0);
  const EncodedString text("abc", Enc::Ascii, heap());
  const EncodedString copy(text, other);
  EXPECT_EQ(&copy.allocator(), &other);
  EXPECT_NE(copy.buffer(), text.buffer());
  EXPECT_TRUE(copy.equals(text));
  const EncodedString nullCopy(fresh, other);
  EXPECT_TRUE(nullCopy.isNull());
}

TEST(EncodedStringSet, DataInsideItsOwnBuffer) {
  EncodedString s("abcdef", Enc::Ascii, heap());
  s.set(s.buffer() + 2, 3, Enc::Ascii);
  EXPECT_EQ(bytesOf(s), "636465");
  s.set(s.buffer(), EncodedString::NTS, Enc::Ascii);
  EXPECT_EQ(bytesOf(s), "636465");
}

TEST(EncodedStringSet, RefusesBadLengthsAndEncodings) {
  EncodedString s("abc", Enc::Ascii, heap());
  EXPECT_THROW(s.set("x", -2, Enc::Ascii), zqtc::invalid_argument);
  EXPECT_THROW(s.set("x", 1, static_cast<Enc::Encoding>(6)),
               support::UC::invalid_character_encoding);
  EXPECT_EQ(bytesOf(s), "616263");
}

// A read-only range of `bytes` bytes "a" that costs little memory: one
// block of a memory file mapped again and again.
class RepeatedText {
 public:
  explicit RepeatedText(std::size_t bytes) : size_(bytes) {
    const std::size_t chunk = std::size_t{1} << 20;
    const std::size_t span = (bytes + chunk - 1) / chunk * chunk;
    const int fd = memfd_create("encoded_string_test", 0);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(chunk)) != 0) return;
    void* block = mmap(nullptr, chunk, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (block == MAP_FAILED) return;
    std::memset(block, 'a', chunk);
    munmap(block, chunk);
    void* base = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return;
    base_ = static_cast<char*>(base);
    span_ = span;
    for (std::size_t offset = 0; offset < span; offset += chunk) {
      if (mmap(base_ + offset, chunk, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED) {
        munmap(base_, span_);
        base_ = nullptr;
        break;
      }
    }
    close(fd);
  }
  ~RepeatedText() {
    if (base_ != nullptr) munmap(base_, span_);
  }
  const char* data() const { return base_; }
  std::size_t size() const { return size_; }

 private:
  char* base_ = nullptr;
  std::size_t span_ = 0;
  std::size_t size_;
};

// The longest text passes the length check (the allocator then refuses the
// block); one byte more is refused before anything is allocated.
TEST(EncodedStringSet, LengthLimit) {
  const RepeatedText text(EncodedString::MAX_BYTE_LENGTH + 1);
  if (text.data() == nullptr) GTEST_SKIP() << "cannot map the test text";
  LimitedAllocator limited(1 << 20);
  EncodedString s("abc", Enc::Ascii, limited);
  EXPECT_THROW(s.set(text.data(), EncodedString::MAX_BYTE_LENGTH, Enc::Ascii), zqtc::bad_alloc);
  EXPECT_THROW(s.set(text.data(), EncodedString::MAX_BYTE_LENGTH + 1, Enc::Ascii),
               zqtc::invalid_argument);
  EXPECT_EQ(bytesOf(s), "616263");
}

// ---- Growth ----

TEST(EncodedStringReserve, GeometricUpTo131072) {
  const std::pair<std::int64_t, std::uint64_t> table[] = {
      {33, 64},         {32, 32},         {1, 32},         {100000, 131072},
      {131072, 131072}, {131073, 131073}, {200000, 200000}};
  for (const auto& [want, capacity] : table) {
    EncodedString s(heap());
    s.reserve(want);
    EXPECT_EQ(s.capacity(), capacity) << want;
    EXPECT_FALSE(s.isNull());
    EXPECT_STREQ(s.buffer(), "");
  }
  EncodedString s("abc", Enc::Ascii, heap());
  s.reserve(2);
  EXPECT_EQ(s.capacity(), 4u);
  s.reserve(40);
  EXPECT_EQ(s.capacity(), 64u);
  EXPECT_STREQ(s.buffer(), "abc");
}

TEST(EncodedStringReserve, FallsBackToTheExactSize) {
  LimitedAllocator limited(64);
  EncodedString s("abc", Enc::Ascii, limited);
  s.reserve(33);
  EXPECT_EQ(s.capacity(), 33u);
  EXPECT_STREQ(s.buffer(), "abc");
  EXPECT_THROW(s.reserve(64), zqtc::bad_alloc);
  EXPECT_STREQ(s.buffer(), "abc");
}

// ---- Appending ----

TEST(EncodedStringAppend, ConvertsIntoItsOwnEncoding) {
  EncodedString s("ab", Enc::Ascii, heap());
  EXPECT_TRUE(s.append(fromHex("C3A9", Enc::UTF8)));
  EXPECT_EQ(bytesOf(s), "6162E9");
  EXPECT_TRUE(s.append(fromHex("E4B8AD", Enc::UTF8)));
  EXPECT_EQ(bytesOf(s), "6162E93F");
  EXPECT_EQ(s.length(), 4);
  EncodedString u(Enc::UCS2_LE, heap());
  EXPECT_TRUE(u.append(fromHex("61 F09F9880", Enc::UTF8)));
  EXPECT_EQ(bytesOf(u), "61003DD800DE");
  EXPECT_FALSE(u.isNull());
  EXPECT_EQ(std::memcmp(u.buffer() + u.byteLength(), "\0\0", 2), 0);
}

TEST(EncodedStringAppend, NullSelfAndSameEncoding) {
  EncodedString s("abc", Enc::Ascii, heap());
  const EncodedString none(Enc::UTF8, heap());
  EXPECT_TRUE(s.append(none));
  EXPECT_EQ(bytesOf(s), "616263");
  EXPECT_TRUE(s.append(s));
  EXPECT_EQ(bytesOf(s), "616263616263");
  EXPECT_EQ(s.length(), 6);
  EXPECT_EQ(s.capacity(), 32u);
  EncodedString target(Enc::UTF8, heap());
  EXPECT_TRUE(target.isNull());
  EXPECT_TRUE(target.append(EncodedString("", Enc::UTF8, heap())));
  EXPECT_FALSE(target.isNull());
}

// setConverted against the two-step path it replaces (set in the source's
// encoding, then append into the target's): the same text, null state and
// success for every pair of encodings, and the prefix set() keeps.
TEST(EncodedStringSetConverted, AgreesWithSetThenAppendForEveryPair) {
  struct Case {
    const char* hex;
    Enc::Encoding source;
    std::int64_t length;  // NTS, or the bytes given
  };
  const Case cases[] = {
      {"53454C4543542031", Enc::Ascii, 8},
      {"53454C4543542031", Enc::Ascii, EncodedString::NTS},
      {"61E962", Enc::Ascii, 3},  // an 8-bit character
      // 7-bit texts past the 32- and 8-byte blocks a run is checked in, and
      // an 8-bit character inside a 32-byte block, in the 8-byte block after
      // one, as the last byte of a text and of an 8-byte block
      {"53454C454354202A2046524F4D20545F41424344454647484A4B4C4D4E4F50515253545556575859",
       Enc::Ascii, EncodedString::NTS},
      {"53454C454354202A2046524F4D20545F41424344E94647484A4B4C4D4E4F50515253545556575859",
       Enc::Ascii, EncodedString::NTS},
      {"53454C454354202A2046524F4D20545F41424344454647484A4B4C4D4E4F5051525354E956575859",
       Enc::Ascii, 40},
      {"53454C454354202A2046524F4D20545F41424344454647484A4B4C4DE9", Enc::Ascii, 29},
      {"53454C45435420E9", Enc::Ascii, 8},
      {"53454C4543542031", Enc::Ascii, 5},         // a length short of the text
      {"5345 00 4C45E9", Enc::Ascii, 5},           // a zero byte ends it
      {"61 C3A9 E4B8AD F09F9880", Enc::UTF8, 10},  // 1- to 4-byte characters
      {"61 C3", Enc::UTF8, 2},                     // a character cut short
      {"61 FF 62", Enc::UTF8, 3},                  // a malformed byte ends the text
      {"61 00 62", Enc::UTF8, 3},                  // a zero character ends it
      {"61 EDA0BDEDB880 62", Enc::CESU8, 8},
      {"0061 D83D DE00", Enc::UCS2, 6},
      {"0061 0062 00", Enc::UCS2, 5},  // a partial unit
      {"0001F600 00000061", Enc::UCS4, 8},
      {"", Enc::UTF8, 0},
  };
  for (const Case& c : cases) {
    const Bytes data = unhex(c.hex);
    std::vector<std::uint8_t> terminated(data.begin(), data.end());
    terminated.resize(terminated.size() + 4, 0);
    for (Enc::Encoding target : ALL_ENCODINGS) {
      const EncodedString source(terminated.data(), c.length, c.source, heap());
      EncodedString expected(target, heap());
      expected.set("", 0, target);
      const bool converts = expected.append(source);
      EncodedString actual(target, heap());
      actual.set("old", 3, Enc::Ascii);
      actual.set("", 0, target);
      const std::int64_t kept = actual.setConverted(terminated.data(), c.length, c.source);
      const std::string name = std::string(c.hex) + " to " + std::to_string(target);
      EXPECT_EQ(kept >= 0, converts) << name;
      EXPECT_EQ(actual.encoding(), target) << name;
      EXPECT_FALSE(actual.isNull()) << name;
      if (!converts) {
        EXPECT_EQ(actual.byteLength(), 0) << name;
        continue;
      }
      EXPECT_EQ(kept, source.byteLength()) << name;
      EXPECT_EQ(bytesOf(actual), bytesOf(expected)) << name;
      EXPECT_EQ(actual.length(), expected.length()) << name;
      const auto unit = static_cast<std::size_t>(characterUnitSize(target));
      EXPECT_EQ(std::memcmp(actual.buffer() + actual.byteLength(), "\0\0\0\0", unit), 0) << name;
    }
  }
  // Null data: a null string that keeps its encoding.
  EncodedString s("abc", Enc::UTF8, heap());
  EXPECT_EQ(s.setConverted(nullptr, 3, Enc::UCS2), 0);
  EXPECT_TRUE(s.isNull());
  EXPECT_EQ(s.encoding(), Enc::UTF8);
}

TEST(EncodedStringAppend, FailedConversionKeepsTheOldText) {
  EncodedString s(Enc::UCS2, heap());
  EXPECT_FALSE(s.append(fromHex("0001F600", Enc::UCS4)));  // UCS-4 to UCS-2 holds no U+1F600
  EXPECT_TRUE(s.isNull());
  EXPECT_EQ(s.byteLength(), 0);
  EncodedString t("ab", Enc::Ascii, heap());
  EXPECT_FALSE(t.append(fromHex("00000061", Enc::UCS4)));
  EXPECT_EQ(bytesOf(t), "6162");
  EXPECT_STREQ(t.buffer(), "ab");
  EXPECT_TRUE(t.appendConverted("\xC3\xA9", Enc::UTF8, EncodedString::NTS));
  EXPECT_EQ(bytesOf(t), "6162E9");
}

// ---- Counting, hashing, ordering ----

TEST(EncodedStringLength, ByEncoding) {
  EXPECT_EQ(fromHex("61 C3A9 E4B8AD F09F9880", Enc::UTF8).length(), 4);
  EXPECT_EQ(fromHex("61 EDA0BDEDB880 62", Enc::CESU8).length(), 3);
  EXPECT_EQ(fromHex("0061 D83D DE00", Enc::UCS2).length(), 3);
  EXPECT_EQ(fromHex("0001F600 00000061", Enc::UCS4).length(), 2);
  EXPECT_EQ(EncodedString(heap()).length(), 0);
}

TEST(EncodedStringHash, SevenBitTextHashesAlikeInEveryEncoding) {
  EXPECT_EQ(EncodedString("", Enc::Ascii, heap()).hash(), 0);
  EXPECT_EQ(EncodedString("A", Enc::Ascii, heap()).hash(), 65);
  EXPECT_EQ(EncodedString("AB", Enc::Ascii, heap()).hash(), 2081);
  for (Enc::Encoding e : ALL_ENCODINGS) EXPECT_EQ(inEncoding("AB", e).hash(), 2081) << e;
  // Wrapping arithmetic, returned as a signed value.
  std::uint32_t h = 0;
  const char* text = "SELECT * FROM DUMMY WHERE A = 1";
  for (const char* p = text; *p != 0; ++p) h = h * 31 + static_cast<std::uint8_t>(*p);
  EXPECT_EQ(EncodedString(text, Enc::Ascii, heap()).hash(), static_cast<std::int32_t>(h));
  EXPECT_EQ(fromHex("41 C3A9", Enc::UTF8).hash(), 65);
}

TEST(EncodedStringCompare, AcrossEncodings) {
  const EncodedString abc("abc", Enc::Ascii, heap());
  EXPECT_EQ(abc.compare(inEncoding("abd", Enc::UCS2)), -1);
  EXPECT_EQ(EncodedString("ab", Enc::Ascii, heap()).compare(abc), -1);
  EXPECT_EQ(abc.compare(EncodedString("ab", Enc::Ascii, heap())), 1);
  EXPECT_EQ(abc.compare(EncodedString("abc", Enc::Ascii, heap())), 0);
  EXPECT_EQ(fromHex("E9", Enc::Ascii).compare(EncodedString("a", Enc::Ascii, heap())), 1);
  // A supplementary character: its code point in UTF-8 and CESU-8, two
  // units in UCS-2.
  const EncodedString utf8 = fromHex("F09F9880", Enc::UTF8);
  const EncodedString cesu8 = fromHex("EDA0BDEDB880", Enc::CESU8);
  const EncodedString ucs2 = fromHex("D83DDE00", Enc::UCS2);
  EXPECT_EQ(utf8.compare(cesu8), 0);
  EXPECT_TRUE(utf8.equals(cesu8));
  EXPECT_EQ(ucs2.compare(utf8), -1);
  EXPECT_FALSE(ucs2.equals(utf8));
  for (Enc::Encoding a : ALL_ENCODINGS) {
    for (Enc::Encoding b : ALL_ENCODINGS) {
      const EncodedString x = inEncoding("Key", a);
      const EncodedString y = inEncoding("Kez", b);
      if (a == Enc::UCS4 || a == Enc::UCS4_LE || b == Enc::UCS4 || b == Enc::UCS4_LE) {
        EXPECT_THROW(x.compare(y), support::UC::invalid_character_encoding);
      } else {
        EXPECT_EQ(x.compare(y), -1) << a << " " << b;
        EXPECT_EQ(y.compare(x), 1) << a << " " << b;
        EXPECT_TRUE(x.equals(inEncoding("Key", b))) << a << " " << b;
      }
    }
  }
}

TEST(EncodedStringEquals, LengthsFirst) {
  EXPECT_TRUE(EncodedString("a", Enc::Ascii, heap()).equals(inEncoding("a", Enc::UTF8)));
  // Different character counts are unequal without a comparison (which
  // would raise for UCS-4).
  EXPECT_FALSE(inEncoding("ab", Enc::UCS4).equals(inEncoding("a", Enc::UTF8)));
  EXPECT_TRUE(inEncoding("ab", Enc::UCS4).equals(inEncoding("ab", Enc::UCS4)));
  EXPECT_TRUE(EncodedString("", Enc::UTF8, heap()).equals(EncodedString(Enc::UTF8, heap())));
}

TEST(EncodedStringAffixes, PrefixAndSuffix) {
  for (Enc::Encoding e : {Enc::Ascii, Enc::UCS2, Enc::UCS2_LE, Enc::UTF8, Enc::CESU8}) {
    const EncodedString s = inEncoding("CURRENTSCHEMA", e);
    EXPECT_TRUE(s.startsWith("CURRENT")) << e;
    EXPECT_TRUE(s.startsWith("")) << e;
    EXPECT_FALSE(s.startsWith("current")) << e;
    EXPECT_FALSE(s.startsWith("CURRENTSCHEMAS")) << e;
    EXPECT_TRUE(s.endsWith("SCHEMA", false)) << e;
    EXPECT_FALSE(s.endsWith("schema", false)) << e;
    EXPECT_TRUE(s.endsWith("schema", true)) << e;
    EXPECT_FALSE(s.endsWith("XCURRENTSCHEMA", true)) << e;
  }
  EXPECT_FALSE(EncodedString("", Enc::Ascii, heap()).startsWith("a"));
  EXPECT_TRUE(EncodedString("", Enc::Ascii, heap()).startsWith(""));
  EXPECT_THROW(inEncoding("a", Enc::UCS4).startsWith("a"), support::UC::invalid_character_encoding);
  EXPECT_THROW(inEncoding("a", Enc::UCS4_LE).endsWith("a", true),
               support::UC::invalid_character_encoding);
  // Characters after a supplementary one line up in every encoding.
  EXPECT_TRUE(fromHex("EDA0BDEDB880 7877", Enc::CESU8).endsWith("xw", false));
  EXPECT_TRUE(fromHex("F09F9880 7877", Enc::UTF8).endsWith("XW", true));
  EXPECT_TRUE(fromHex("D83DDE00 00780077", Enc::UCS2).endsWith("xw", false));
}

// The trace masks the values of property keys ending in PASSWORD; the
// key's encoding must not let a key slip through.
TEST(EncodedStringAffixes, IgnoreCaseSuffixInEveryEncoding) {
  for (Enc::Encoding e : ALL_ENCODINGS) {
    EXPECT_TRUE(inEncoding("proxy_password", e).endsWithIgnoreCase("PROXY_PASSWORD")) << e;
    EXPECT_TRUE(inEncoding("PASSWORD", e).endsWithIgnoreCase("password")) << e;
    EXPECT_TRUE(inEncoding("myPassWord", e).endsWithIgnoreCase("PASSWORD")) << e;
    EXPECT_FALSE(inEncoding("password2", e).endsWithIgnoreCase("PASSWORD")) << e;
    EXPECT_FALSE(inEncoding("word", e).endsWithIgnoreCase("PASSWORD")) << e;
  }
  EXPECT_TRUE(fromHex("F09F9880 7061737377 6F7264", Enc::UTF8).endsWithIgnoreCase("PASSWORD"));
  EXPECT_TRUE(fromHex("0001F600 00000050 00000057 00000044", Enc::UCS4).endsWithIgnoreCase("pwd"));
  EXPECT_FALSE(EncodedString(static_cast<Enc::Encoding>(6), heap()).endsWithIgnoreCase("a"));
}

// ---- Sizes in other encodings ----

TEST(EncodedStringByteLengthIn, TableValues) {
  const EncodedString latin = fromHex("61E9", Enc::Ascii);
  EXPECT_EQ(latin.byteLengthIn(Enc::UTF8), 3);
  EXPECT_EQ(latin.byteLengthIn(Enc::CESU8), 3);
  EXPECT_EQ(latin.byteLengthIn(Enc::UCS2), 4);
  EXPECT_EQ(latin.byteLengthIn(Enc::Ascii), 2);
  // A UCS-2 surrogate counts alone: a pair counts 6 towards UTF-8.
  const EncodedString ucs2 = fromHex("0061 D83D DE00", Enc::UCS2);
  EXPECT_EQ(ucs2.byteLengthIn(Enc::UTF8), 7);
  EXPECT_EQ(ucs2.byteLengthIn(Enc::CESU8), 7);
  EXPECT_EQ(ucs2.byteLengthIn(Enc::UCS2_LE), 6);
  EXPECT_EQ(ucs2.byteLengthIn(Enc::UCS4_LE), EncodedString::LENGTH_UNKNOWN);
  const EncodedString cesu8 = fromHex("61 EDA0BDEDB880", Enc::CESU8);
  EXPECT_EQ(cesu8.byteLengthIn(Enc::UCS2), 6);
  EXPECT_EQ(cesu8.byteLengthIn(Enc::UTF8), 5);
  EXPECT_EQ(cesu8.byteLengthIn(Enc::Ascii), 2);
  const EncodedString ucs4 = fromHex("00000061 0001F600 00200000", Enc::UCS4);
  EXPECT_EQ(ucs4.byteLengthIn(Enc::UTF8), 1 + 4 + 5);
  EXPECT_EQ(ucs4.byteLengthIn(Enc::CESU8), 1 + 6 + 6);
  EXPECT_EQ(ucs4.byteLengthIn(Enc::UCS4), 12);
  EXPECT_EQ(ucs4.byteLengthIn(Enc::UCS4_LE), EncodedString::LENGTH_UNKNOWN);
  EXPECT_EQ(ucs4.byteLengthIn(Enc::UCS2_LE), EncodedString::LENGTH_UNKNOWN);
  EXPECT_EQ(latin.byteLengthIn(static_cast<Enc::Encoding>(6)), EncodedString::LENGTH_UNKNOWN);
}

// Every source and target encoding against the table of byteLengthIn, over
// one text per source: U+0061, U+00E9, U+4E2D and U+1F600, and in CESU-8
// and UCS-4 also a character of five UTF-8 bytes (U+200000). -4 marks the
// pairs that are not sized; 6 is an encoding without descriptor.
TEST(EncodedStringByteLengthIn, EveryPairOfEncodings) {
  constexpr std::int64_t U = EncodedString::LENGTH_UNKNOWN;
  const auto none = static_cast<Enc::Encoding>(6);
  constexpr std::size_t TARGETS = 8;
  const Enc::Encoding targets[TARGETS] = {Enc::Ascii, Enc::UCS2, Enc::UCS2_LE, Enc::UTF8,
                                          Enc::CESU8, Enc::UCS4, Enc::UCS4_LE, none};
  const struct {
    Enc::Encoding source;
    const char* text;
    std::int64_t sizes[TARGETS];  // in the order of `targets`
  } rows[] = {
      // chars 2, bytes 2: 2 per byte into UCS-2; 1 or 2 per byte into UTF-8.
      {Enc::Ascii, "61E9", {2, 4, 4, 3, 3, U, U, U}},
      // 5 units: per unit 1, 2, 3, and 3 for each surrogate.
      {Enc::UCS2, "0061 00E9 4E2D D83D DE00", {5, 10, 10, 12, 12, U, U, U}},
      {Enc::UCS2_LE, "6100 E900 2D4E 3DD8 00DE", {5, 10, 10, 12, 12, U, U, U}},
      // 4 chars: U+1F600 is a surrogate pair in UCS-2, 6 bytes in CESU-8.
      {Enc::UTF8, "61 C3A9 E4B8AD F09F9880", {4, 10, 10, 10, 12, U, U, U}},
      // 5 chars: the pair and the five-byte sequence count 4 towards UCS-2;
      // into UTF-8 the pair is 4 bytes, the rest as it stands.
      {Enc::CESU8, "61 C3A9 E4B8AD EDA0BDEDB880 F888808080", {5, 14, 14, 15, 17, U, U, U}},
      // 5 chars: 1 to 5 bytes by value into UTF-8, 6 from U+10000 into CESU-8.
      {Enc::UCS4, "00000061 000000E9 00004E2D 0001F600 00200000", {5, U, U, 15, 18, 20, U, U}},
      {Enc::UCS4_LE, "61000000 E9000000 2D4E0000 00F60100 00002000", {5, U, U, 15, 18, U, 20, U}},
  };
  for (const auto& row : rows) {
    const EncodedString s = fromHex(row.text, row.source);
    ASSERT_EQ(s.byteLength(), static_cast<std::int64_t>(unhex(row.text).size())) << row.text;
    for (std::size_t t = 0; t < TARGETS; ++t) {
      EXPECT_EQ(s.byteLengthIn(targets[t]), row.sizes[t]) << row.source << " -> " << targets[t];
    }
  }
}

// Supplementary characters take a surrogate pair (4 bytes) in UCS-2, and
// overlong sequences are copied as they stand into CESU-8 and UTF-8: every
// pair that is sized counts what the conversion writes.
TEST(EncodedStringByteLengthIn, CountsWhatTheConversionWrites) {
  const EncodedString utf8 = fromHex("61 F09F9880 F4908080 C080 E08080", Enc::UTF8);
  EXPECT_EQ(utf8.byteLengthIn(Enc::UCS2), 2 + 4 + 2 + 2 + 2);
  EXPECT_EQ(utf8.byteLengthIn(Enc::CESU8), 1 + 6 + 6 + 2 + 3);
  const EncodedString cesu8 = fromHex("C080 E08080 EDB880", Enc::CESU8);
  EXPECT_EQ(cesu8.byteLengthIn(Enc::UTF8), 2 + 3 + 3);
  for (const EncodedString* s : {&utf8, &cesu8}) {
    for (Enc::Encoding target : ALL_ENCODINGS) {
      std::vector<std::uint8_t> out(static_cast<std::size_t>(4 * s->byteLength() + 4));
      std::size_t written = 0;
      if (support::UC::convertString(target, out.data(), out.size(), &written, false, s->encoding(),
                                     s->buffer(), static_cast<std::size_t>(s->byteLength()),
                                     nullptr) == support::UC::CONVERT_SUCCESS &&
          s->byteLengthIn(target) != EncodedString::LENGTH_UNKNOWN) {
        EXPECT_EQ(s->byteLengthIn(target), static_cast<std::int64_t>(written))
            << s->encoding() << " -> " << target;
      }
    }
  }
}

struct CodecCase {
  std::int32_t source;
  std::int32_t target;
  const char* sourceHex;
  const char* targetHex;
  std::int32_t pairResult;
  std::int32_t stop;
  const char* sourceLengths;
  const char* targetLengths;
};

const CodecCase CODEC_CASES[] = {
#include "interfaces/orvex/impl/text/testing/conversion_test_cases.inc"
};

// Against Python's codecs: exact, except the counts that the table keeps
// high for UCS-2 surrogate pairs (6 towards UTF-8, 2 towards ASCII), and
// the pairs it does not size (every source into UCS-4 of another encoding,
// UCS-4 into UCS-2), which give -4 even where the conversion carries them.
TEST(EncodedStringByteLengthIn, MatchesPythonCodecs) {
  const auto isUCS4 = [](std::int32_t e) { return e == Enc::UCS4 || e == Enc::UCS4_LE; };
  const auto isUCS2 = [](std::int32_t e) { return e == Enc::UCS2 || e == Enc::UCS2_LE; };
  for (const CodecCase& c : CODEC_CASES) {
    if (c.pairResult != 0 || c.stop >= 0) continue;
    const auto source = static_cast<Enc::Encoding>(c.source);
    const auto target = static_cast<Enc::Encoding>(c.target);
    const EncodedString s = fromHex(c.sourceHex, source);
    if (source != target && (isUCS4(target) || (isUCS4(source) && isUCS2(target)))) {
      EXPECT_EQ(s.byteLengthIn(target), EncodedString::LENGTH_UNKNOWN)
          << c.sourceHex << " -> " << c.target;
      continue;
    }
    const auto expected = static_cast<std::int64_t>(unhex(c.targetHex).size());
    const bool pairsCountHigh = (source == Enc::UCS2 || source == Enc::UCS2_LE) &&
                                (target == Enc::UTF8 || target == Enc::Ascii);
    if (pairsCountHigh) {
      EXPECT_GE(s.byteLengthIn(target), expected) << c.sourceHex << " -> " << c.target;
    } else {
      EXPECT_EQ(s.byteLengthIn(target), expected) << c.sourceHex << " -> " << c.target;
    }
  }
}

// ---- Copying into application buffers ----

struct BufferResult {
  ORVEX_Retcode rc;
  std::string bytes;
  std::int64_t needed;
};

BufferResult copyOut(const EncodedString& s, Enc::Encoding target, std::int64_t length,
                     bool terminate) {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(length), 0xAA);
  std::int64_t needed = -99;
  std::uint8_t dummy = 0xAA;
  const ORVEX_Retcode rc =
      s.convertToBuffer(length == 0 ? &dummy : buffer.data(), target, length, &needed, terminate);
  return {rc, upperHex(Bytes(buffer.begin(), buffer.end())), needed};
}

TEST(EncodedStringConvertToBuffer, SameEncoding) {
  const EncodedString abc("abc", Enc::Ascii, heap());
  struct Case {
    std::int64_t length;
    bool terminate;
    ORVEX_Retcode rc;
    const char* bytes;
  };
  const Case cases[] = {
      {3, true, ORVEX_DATA_TRUNC, "616200"}, {4, true, ORVEX_OK, "61626300"},
      {3, false, ORVEX_OK, "616263"},        {2, false, ORVEX_DATA_TRUNC, "6100"},
      {0, false, ORVEX_DATA_TRUNC, ""},      {0, true, ORVEX_DATA_TRUNC, ""},
      {5, false, ORVEX_OK, "616263AAAA"},
  };
  for (const Case& c : cases) {
    const BufferResult r = copyOut(abc, Enc::Ascii, c.length, c.terminate);
    EXPECT_EQ(r.rc, c.rc) << c.length << c.terminate;
    EXPECT_EQ(r.bytes, c.bytes) << c.length << c.terminate;
    EXPECT_EQ(r.needed, 3) << c.length << c.terminate;
  }
}

// A truncated copy ends on a whole character: never half a UTF-8
// sequence, half a UCS-2 unit or half a surrogate pair.
TEST(EncodedStringConvertToBuffer, TruncationKeepsWholeCharacters) {
  struct Case {
    const char* hexText;
    Enc::Encoding encoding;
    Enc::Encoding target;
    std::int64_t length;
    bool terminate;
    const char* bytes;
    std::int64_t needed;
  };
  const Case cases[] = {
      {"61 C3A9", Enc::UTF8, Enc::UTF8, 3, true, "6100AA", 3},
      {"61 C3A9", Enc::UTF8, Enc::UTF8, 2, false, "6100", 3},
      {"61 EDA0BDEDB880", Enc::CESU8, Enc::CESU8, 6, true, "6100AAAAAAAA", 7},
      {"0061 0062", Enc::UCS2, Enc::UCS2, 5, true, "00610000AA", 4},
      {"0061 D83DDE00", Enc::UCS2, Enc::UCS2, 6, true, "00610000AAAA", 6},
      // Converting copies: without terminator the last unit still becomes
      // zero, and the text before it ends on a whole character.
      {"61 E9 62", Enc::Ascii, Enc::UTF8, 3, false, "610000", 4},
      {"61 E9 62", Enc::Ascii, Enc::UTF8, 3, true, "610000", 4},
      {"0061 D83DDE00", Enc::UCS2, Enc::UTF8, 4, false, "61AAAA00", 7},
      {"61 F09F9880", Enc::UTF8, Enc::UCS2_LE, 5, false, "6100AA0000", 6},
      {"61 62 F09F9880", Enc::UTF8, Enc::UCS2_LE, 7, false, "61006200AA0000", 8},
      {"61 F09F9880", Enc::UTF8, Enc::UCS2_LE, 1, true, "AA", 6},
  };
  for (const Case& c : cases) {
    const BufferResult r = copyOut(fromHex(c.hexText, c.encoding), c.target, c.length, c.terminate);
    SCOPED_TRACE(::testing::Message() << c.hexText << " -> " << c.target << " " << c.length);
    EXPECT_EQ(r.rc, ORVEX_DATA_TRUNC);
    EXPECT_EQ(r.bytes, c.bytes);
    EXPECT_EQ(r.needed, c.needed);
  }
}

TEST(EncodedStringConvertToBuffer, ConvertingCopies) {
  const EncodedString text = fromHex("61 F09F9880", Enc::UTF8);
  BufferResult r = copyOut(text, Enc::UCS2, 8, true);
  EXPECT_EQ(r.rc, ORVEX_OK);
  EXPECT_EQ(r.bytes, "0061D83DDE000000");
  EXPECT_EQ(r.needed, 6);
  r = copyOut(text, Enc::UCS2, 6, false);
  EXPECT_EQ(r.rc, ORVEX_OK);
  EXPECT_EQ(r.needed, 6);
  r = copyOut(text, Enc::UCS4_LE, 16, false);
  EXPECT_EQ(r.rc, ORVEX_OK);
  EXPECT_EQ(r.bytes,
            "6100000000F60100"
            "AAAAAAAAAAAAAAAA");
  // A copy the conversion cannot make.
  r = copyOut(fromHex("0001F600", Enc::UCS4), Enc::UCS2, 8, true);
  EXPECT_EQ(r.rc, ORVEX_NOT_OK);
  EXPECT_EQ(r.needed, -99);
  // A null buffer asks for the length only.
  std::int64_t needed = 0;
  EXPECT_EQ(text.convertToBuffer(nullptr, Enc::UCS2, 0, &needed, false), ORVEX_DATA_TRUNC);
  EXPECT_EQ(needed, 6);
  EXPECT_EQ(text.convertToBuffer(nullptr, Enc::UCS2, 8, &needed, false), ORVEX_NOT_OK);
  EXPECT_EQ(text.convertToBuffer(nullptr, Enc::UCS2, 0, nullptr, true), ORVEX_DATA_TRUNC);
}

TEST(EncodedStringAppendTo, TemplateLibraryString) {
  zqtc::string out;
  const EncodedString text = fromHex("61 C3A9", Enc::UTF8);
  text.appendTo(out, Enc::UTF8);
  text.appendTo(out, Enc::Ascii);
  text.appendTo(out, Enc::UCS2);
  EXPECT_EQ(upperHex(out.data(), out.size()),
            "61C3A9"
            "61E9"
            "006100E9");
  fromHex("0001F600", Enc::UCS4).appendTo(out, Enc::UCS2);
  EXPECT_EQ(out.size(), 9u);
}

// ---- Text kept in the string's own storage ----

// A malloc allocator that counts the blocks it hands out and takes back.
class CountingAllocator : public zqtc_extern::ZqtMallocAllocator {
 public:
  CountingAllocator() noexcept : ZqtMallocAllocator("CountingAllocator", nullptr, 0) {}
  void* allocate(std::size_t size, const void* caller) noexcept override {
    ++allocated;
    return ZqtMallocAllocator::allocate(size, caller);
  }
  void deallocate(void* block, const void* caller) noexcept override {
    ++deallocateCalls;
    if (block != nullptr) ++freed;
    ZqtMallocAllocator::deallocate(block, caller);
  }
  int allocated = 0;
  int freed = 0;
  int deallocateCalls = 0;  // a null block included
};

bool liesIn(const void* p, const void* object, std::size_t size) {
  const auto* at = static_cast<const std::uint8_t*>(p);
  const auto* begin = static_cast<const std::uint8_t*>(object);
  return at >= begin && at < begin + size;
}

TEST(InlineEncodedString, AShortTextStaysInTheStringALongerOneGoesToABlock) {
  CountingAllocator counted;
  {
    InlineEncodedString<24> s(Enc::Ascii, counted);
    EXPECT_TRUE(s.isNull());
    EXPECT_STREQ(s.buffer(), "");
    s.set("SQLCURS_4294967295", EncodedString::NTS, Enc::Ascii);  // 18 bytes and the terminator
    EXPECT_STREQ(s.buffer(), "SQLCURS_4294967295");
    EXPECT_TRUE(liesIn(s.buffer(), &s, sizeof s));
    EXPECT_EQ(counted.allocated, 0);
    // From ASCII into UTF-8 in place too, the four bytes a source byte
    // may take included.
    InlineEncodedString<64> converted(Enc::UTF8, counted);
    EXPECT_EQ(converted.setConverted("SELECT 1 \xE9", EncodedString::NTS, Enc::Ascii), 10);
    EXPECT_EQ(bytesOf(converted), "53454C454354203120C3A9");
    EXPECT_EQ(counted.allocated, 0);

    const std::string longer(40, 'x');
    s.set(longer.c_str(), EncodedString::NTS, Enc::Ascii);
    EXPECT_EQ(s.buffer(), longer);
    EXPECT_FALSE(liesIn(s.buffer(), &s, sizeof s));
    EXPECT_EQ(counted.allocated, 1);
    s.set("short", EncodedString::NTS, Enc::Ascii);  // the block stays, large enough
    EXPECT_STREQ(s.buffer(), "short");
    EXPECT_EQ(counted.allocated, 1);
    EXPECT_EQ(counted.freed, 0);
  }
  EXPECT_EQ(counted.freed, 1);  // the block; never the string's own storage
}

TEST(InlineEncodedString, MovingCopiesTheTextOutOfTheOwnStorage) {
  CountingAllocator counted;
  InlineEncodedString<24> s(Enc::UTF8, counted);
  s.set("\xC3\xA9t\xC3\xA9", EncodedString::NTS, Enc::UTF8);
  {
    EncodedString moved(std::move(static_cast<EncodedString&>(s)));
    EXPECT_EQ(bytesOf(moved), "C3A974C3A9");
    EXPECT_EQ(moved.length(), 3);
    EXPECT_FALSE(liesIn(moved.buffer(), &s, sizeof s));
    EXPECT_EQ(counted.allocated, 1);
    EXPECT_TRUE(s.isNull());
    EXPECT_STREQ(s.buffer(), "");
  }
  EXPECT_EQ(counted.freed, 1);
  s.set("again", EncodedString::NTS, Enc::UTF8);  // the own storage again
  EXPECT_TRUE(liesIn(s.buffer(), &s, sizeof s));
  EXPECT_EQ(counted.allocated, 1);
}

TEST(InlineEncodedString, ANullOneAppendedChangesNothing) {
  InlineEncodedString<24> none(Enc::Ascii, heap());
  EncodedString target(Enc::Ascii, heap());
  EXPECT_TRUE(target.append(none));
  EXPECT_TRUE(target.isNull());
  EncodedString text("abc", Enc::Ascii, heap());
  EXPECT_TRUE(text.append(none));
  EXPECT_STREQ(text.buffer(), "abc");
}

// A string gives back the block it holds, once, and calls its allocator
// for nothing when it holds none: never given text, moved from, or in its
// own storage.
TEST(EncodedStringRelease, GivesBackItsBlockOnceAndNothingForNothing) {
  const std::string longer(40, 'x');
  struct Case {
    const char* name;
    void (*use)(zqtc::allocator&, const std::string&);
    int blocks;
  };
  const Case cases[] = {
      {"never given text", [](zqtc::allocator& a, const std::string&) {
         EncodedString s(Enc::Ascii, a);
       }, 0},
      {"given text", [](zqtc::allocator& a, const std::string& text) {
         EncodedString s(Enc::Ascii, a);
         s.set(text.c_str(), EncodedString::NTS, Enc::Ascii);
       }, 1},
      {"given text twice", [](zqtc::allocator& a, const std::string& text) {
         EncodedString s(Enc::Ascii, a);
         s.set(text.c_str(), EncodedString::NTS, Enc::Ascii);
         s.set("short", EncodedString::NTS, Enc::Ascii);
       }, 1},
      {"moved from", [](zqtc::allocator& a, const std::string& text) {
         EncodedString s(text.c_str(), Enc::Ascii, a);
         EncodedString moved(std::move(s));
       }, 1},
      {"in its own storage", [](zqtc::allocator& a, const std::string&) {
         InlineEncodedString<24> s(Enc::Ascii, a);
         s.set("short", EncodedString::NTS, Enc::Ascii);
       }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingAllocator counted;
    c.use(counted, longer);
    EXPECT_EQ(counted.allocated, c.blocks);
    EXPECT_EQ(counted.freed, c.blocks);
    EXPECT_EQ(counted.deallocateCalls, c.blocks);
  }
}

// ---- Printing ----

TEST(PrintEncodingName, NamesAndUnknownValues) {
  const std::pair<std::int32_t, const char*> table[] = {
      {1, "ASCII"},        {2, "UCS2 (BE)"}, {3, "UCS2 (LE) (native)"}, {4, "UTF8"},
      {5, "CESU8"},        {8, "UCS4 (BE)"}, {9, "UCS4 (LE) (native)"}, {6, "(unknown 6)"},
      {-1, "(unknown -1)"}};
  for (const auto& [encoding, name] : table) {
    zqtc::testing::scripted_buffer buffer;
    zqtc::ostream out(&buffer);
    printEncodingName(out, encoding);
    EXPECT_EQ(buffer.written(), name);
  }
}

}  // namespace
}  // namespace ORVEX
