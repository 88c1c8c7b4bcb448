#include "interfaces/orvex/impl/text/unicode_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "testing_support/hex_text.h"

namespace support::UC {
namespace {

using testing_support::Bytes;
using testing_support::unhex;
using testing_support::upperHex;

// ---- Against Python's codecs ----

struct CodecCase {
  std::int32_t source;
  std::int32_t target;
  const char* sourceHex;
  const char* targetHex;      // of the characters the pair carries
  std::int32_t pairResult;    // engine result of a pair not supported at all
  std::int32_t stop;          // the first character the pair cannot carry, or -1
  const char* sourceLengths;  // bytes per character
  const char* targetLengths;
};

const CodecCase CODEC_CASES[] = {
#include "interfaces/orvex/impl/text/testing/conversion_test_cases.inc"
};

// UTF-8 holding encoded surrogates, into the targets that carry them.
const CodecCase SURROGATE_CASES[] = {
#include "interfaces/orvex/impl/text/testing/utf8_surrogate_cases.inc"
};

// Byte patterns that Python's strict UTF-8 decoder refuses at their first
// byte, each ending in a 7-bit byte.
const char* const INVALID_UTF8[] = {
#include "interfaces/orvex/impl/text/testing/invalid_utf8_patterns.inc"
};

std::vector<std::size_t> lengths(const char* text) {
  std::vector<std::size_t> out;
  std::istringstream in(text);
  for (std::size_t n; in >> n;) out.push_back(n);
  return out;
}

// What the engine must do with a room of `room` bytes, worked out from the
// per-character byte counts alone.
struct Expected {
  EngineResult result;
  std::size_t written;
  std::size_t consumed;
};

Expected expectedEngine(const CodecCase& c, std::size_t room) {
  const std::vector<std::size_t> source = lengths(c.sourceLengths);
  const std::vector<std::size_t> target = lengths(c.targetLengths);
  if (room == 0) return {ENGINE_TARGET_TOO_SMALL, 0, 0};
  if (source.empty()) return {ENGINE_OK, 0, 0};
  if (c.pairResult != 0) return {static_cast<EngineResult>(c.pairResult), 0, 0};
  const std::size_t limit = c.stop < 0 ? source.size() : static_cast<std::size_t>(c.stop);
  Expected e{ENGINE_OK, 0, 0};
  std::size_t i = 0;
  for (; i < limit && e.written + target[i] <= room; ++i) {
    e.written += target[i];
    e.consumed += source[i];
  }
  if (i < limit)
    e.result = ENGINE_TARGET_TOO_SMALL;
  else if (c.stop >= 0)
    e.result = ENGINE_SOURCE_UNSUPPORTED;
  return e;
}

// The convertString result of each engine result 0-7.
ConvertResult publicOf(EngineResult r) {
  const ConvertResult table[] = {CONVERT_SUCCESS, CONVERT_SOURCE_INCOMPLETE,
                                 CONVERT_ERROR,   CONVERT_TARGET_TOO_SMALL,
                                 CONVERT_ERROR,   CONVERT_ERROR,
                                 CONVERT_ERROR,   CONVERT_ERROR};
  return table[r];
}

constexpr std::uint8_t UNTOUCHED = 0xAA;

// `bytes` in an allocation of exactly their size, so that the address
// sanitizer reports any read past their end.
Bytes exactly(const Bytes& bytes) { return Bytes(bytes.begin(), bytes.end()); }

// Converts into a buffer of exactly `room` bytes (so that any write past it
// is caught by the address sanitizer) and checks result, bytes, stop
// position and that nothing behind the written bytes changed.
void checkConversion(const CodecCase& c, std::size_t room, bool terminate) {
  const Bytes source = exactly(unhex(c.sourceHex));
  const Bytes fullTarget = unhex(c.targetHex);
  const auto unit = static_cast<std::size_t>(encodingDescriptor(c.target)->terminatorSize);
  Expected e{};
  ConvertResult result;
  if (terminate && room < unit) {
    e = {ENGINE_SOURCE_INVALID, 0, 0};
    result = CONVERT_ERROR;
  } else if (terminate && room == unit) {
    e = {ENGINE_OK, unit, 0};
    result = source.empty() ? CONVERT_SUCCESS : CONVERT_TARGET_TOO_SMALL;
  } else {
    e = expectedEngine(c, terminate ? room - unit : room);
    result = publicOf(e.result);
    if (terminate) e.written += unit;
  }
  std::vector<std::uint8_t> out(room, UNTOUCHED);
  std::uint8_t dummy = 0;
  void* target = room == 0 ? &dummy : out.data();
  std::size_t written = 99;
  const void* stop = nullptr;
  const ConvertResult got = convertString(c.target, target, room, &written, terminate, c.source,
                                          source.data(), source.size(), &stop);
  SCOPED_TRACE(::testing::Message() << c.source << " -> " << c.target << " " << c.sourceHex
                                    << " room " << room << (terminate ? " terminated" : ""));
  ASSERT_EQ(got, result);
  ASSERT_EQ(written, e.written);
  EXPECT_EQ(stop, source.data() + e.consumed);
  Bytes expected;
  if (!terminate) {
    expected.assign(fullTarget.begin(), fullTarget.begin() + static_cast<std::ptrdiff_t>(written));
  } else if (room > unit) {
    expected.assign(fullTarget.begin(),
                    fullTarget.begin() + static_cast<std::ptrdiff_t>(e.written - unit));
    expected.insert(expected.end(), unit, 0);
  } else if (room == unit) {
    expected.assign(unit, 0);
  }
  EXPECT_EQ(upperHex(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written))),
            upperHex(expected));
  for (std::size_t i = written; i < room; ++i) ASSERT_EQ(out[i], UNTOUCHED) << "byte " << i;
}

TEST(ConvertString, MatchesPythonCodecsWithEveryRoom) {
  for (const CodecCase& c : CODEC_CASES) {
    const std::size_t full = unhex(c.targetHex).size();
    const auto unit = static_cast<std::size_t>(encodingDescriptor(c.target)->terminatorSize);
    for (std::size_t room :
         {full, full + 3, full / 2, full > 0 ? full - 1 : 0, std::size_t{1}, std::size_t{0}}) {
      checkConversion(c, room, false);
    }
    for (std::size_t room : {full + unit, full + unit + 2, full + unit - 1, unit, unit - 1}) {
      checkConversion(c, room, true);
    }
  }
}

// Every room from 0 to the whole length on the texts with supplementary
// characters: the conversion stops at whole characters, never between the
// two halves of a surrogate pair.
TEST(ConvertString, StopsAtWholeCharactersInEveryRoom) {
  for (const CodecCase& c : CODEC_CASES) {
    const std::size_t full = unhex(c.targetHex).size();
    if (full > 64) continue;
    for (std::size_t room = 0; room <= full; ++room) checkConversion(c, room, false);
  }
}

// The long texts of mixed scripts, of 7-bit runs of every length between
// other characters, and of encoded surrogates, in every room from nothing
// to all of them: the bulk path of the UTF-8 converters hands over to the
// checked one wherever the room runs short, at whole characters.
TEST(ConvertString, LongTextsAndSurrogatesInEveryRoom) {
  for (const CodecCase& c : CODEC_CASES) {
    const std::size_t full = unhex(c.targetHex).size();
    if (full <= 64) continue;  // StopsAtWholeCharactersInEveryRoom has them
    for (std::size_t room = 0; room <= full + 2; ++room) checkConversion(c, room, false);
  }
  for (const CodecCase& c : SURROGATE_CASES) {
    const std::size_t full = unhex(c.targetHex).size();
    for (std::size_t room = 0; room <= full + 2; ++room) checkConversion(c, room, false);
    checkConversion(c, full + 4, true);
  }
}

// The bytes before each character of a UTF-8 case's source, and before
// each of its target (one more entry: the whole).
struct Boundaries {
  std::vector<std::size_t> source;
  std::vector<std::size_t> target;
};

Boundaries boundaries(const CodecCase& c) {
  Boundaries b;
  for (auto [from, to] : {std::pair{c.sourceLengths, &b.source}, {c.targetLengths, &b.target}}) {
    const std::vector<std::size_t> each = lengths(from);
    to->assign(1, 0);
    std::partial_sum(each.begin(), each.end(), std::back_inserter(*to));
  }
  return b;
}

// The `written` bytes of `out` are the first of `target`, and the byte
// behind them is untouched.
void expectTargetPrefix(const std::vector<std::uint8_t>& out, std::size_t written,
                        const Bytes& target) {
  ASSERT_LE(written, target.size());
  const auto n = static_cast<std::ptrdiff_t>(written);
  ASSERT_EQ(upperHex(Bytes(out.begin(), out.begin() + n)),
            upperHex(Bytes(target.begin(), target.begin() + n)));
  ASSERT_EQ(out[written], UNTOUCHED);
}

// The UTF-8 cases whose pair carries every character (a copy into UTF-8
// itself does not look inside: left out where `withCopy` is false).
template <class Check>
void eachCarriedUTF8Case(bool withCopy, Check check) {
  for (const std::span<const CodecCase> cases :
       {std::span<const CodecCase>(CODEC_CASES), std::span<const CodecCase>(SURROGATE_CASES)}) {
    for (const CodecCase& c : cases) {
      if (c.source == 4 && c.pairResult == 0 && c.stop < 0 && (withCopy || c.target != 4)) {
        check(c);
      }
    }
  }
}

// A UTF-8 source cut after every one of its bytes, into room for all of it:
// the whole characters before the cut are converted, a character the cut
// runs through is left, and the source is then incomplete.
TEST(ConvertString, UTF8CutAtEveryByte) {
  eachCarriedUTF8Case(true, [](const CodecCase& c) {
    const Bytes source = unhex(c.sourceHex);
    const Bytes target = unhex(c.targetHex);
    const Boundaries at = boundaries(c);
    std::size_t whole = 0;  // characters wholly before the cut
    for (std::size_t cut = 0; cut <= source.size(); ++cut) {
      while (whole + 1 < at.source.size() && at.source[whole + 1] <= cut) ++whole;
      const Bytes cutSource =
          exactly(Bytes(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(cut)));
      std::vector<std::uint8_t> out(target.size() + 1, UNTOUCHED);
      std::size_t written = 0;
      const void* stop = nullptr;
      const ConvertResult got = convertString(c.target, out.data(), out.size(), &written, false, 4,
                                              cutSource.data(), cut, &stop);
      SCOPED_TRACE(::testing::Message()
                   << "-> " << c.target << " " << c.sourceHex << " cut " << cut);
      ASSERT_EQ(got, at.source[whole] == cut ? CONVERT_SUCCESS : CONVERT_SOURCE_INCOMPLETE);
      ASSERT_EQ(written, at.target[whole]);
      ASSERT_EQ(stop, cutSource.data() + at.source[whole]);
      ASSERT_NO_FATAL_FAILURE(expectTargetPrefix(out, written, target));
    }
  });
}

// Each invalid pattern put before every character of every UTF-8 text (and
// at its end): the characters before it are converted, as Python converts
// them, and the conversion stops at its first byte.
TEST(ConvertString, InvalidUTF8BeforeEveryCharacter) {
  eachCarriedUTF8Case(false, [](const CodecCase& c) {
    const Bytes source = unhex(c.sourceHex);
    const Bytes target = unhex(c.targetHex);
    const Boundaries at = boundaries(c);
    for (const char* pattern : INVALID_UTF8) {
      const Bytes bad = unhex(pattern);
      for (std::size_t i = 0; i < at.source.size(); ++i) {
        Bytes text(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(at.source[i]));
        text.insert(text.end(), bad.begin(), bad.end());
        text.insert(text.end(), source.begin() + static_cast<std::ptrdiff_t>(at.source[i]),
                    source.end());
        text = exactly(text);
        std::vector<std::uint8_t> out(target.size() + 8, UNTOUCHED);
        std::size_t written = 0;
        const void* stop = nullptr;
        const ConvertResult got = convertString(c.target, out.data(), out.size(), &written, false,
                                                4, text.data(), text.size(), &stop);
        SCOPED_TRACE(::testing::Message() << "-> " << c.target << " " << pattern
                                          << " before character " << i << " of " << c.sourceHex);
        ASSERT_EQ(got, CONVERT_ERROR);
        ASSERT_EQ(written, at.target[i]);
        ASSERT_EQ(stop, text.data() + at.source[i]);
        ASSERT_NO_FATAL_FAILURE(expectTargetPrefix(out, written, target));
      }
    }
  });
}

// ---- The rules the codecs do not know ----

struct MalformedCase {
  std::int32_t source;
  const char* sourceHex;
  std::int32_t target;
  ConvertResult result;
  const char* writtenHex;
  std::size_t consumed;
};

constexpr std::int32_t A = 1, U2 = 2, U2L = 3, U8 = 4, C8 = 5, U4 = 8, U4L = 9;

const MalformedCase MALFORMED_CASES[] = {
    // UTF-8: stray and bad continuation bytes, truncated sequences.
    {U8, "6180", U2, CONVERT_ERROR, "0061", 1},
    {U8, "6180", C8, CONVERT_ERROR, "61", 1},
    {U8, "6180", A, CONVERT_ERROR, "61", 1},
    {U8, "6180", U8, CONVERT_SUCCESS, "6180", 2},  // a copy does not look inside
    {U8, "61C3", U2, CONVERT_SOURCE_INCOMPLETE, "0061", 1},
    {U8, "61C3", U8, CONVERT_SOURCE_INCOMPLETE, "61", 1},
    {U8, "61E4B8", U4L, CONVERT_SOURCE_INCOMPLETE, "61000000", 1},
    {U8, "61F09F98", C8, CONVERT_SOURCE_INCOMPLETE, "61", 1},
    {U8, "61C341", U2L, CONVERT_ERROR, "6100", 1},
    {U8, "61E44142", U2, CONVERT_ERROR, "0061", 1},
    {U8, "E441", A, CONVERT_ERROR, "", 0},
    // Leads the ASCII and CESU-8 targets refuse; overlong forms pass elsewhere.
    {U8, "C080", A, CONVERT_ERROR, "", 0},
    {U8, "C080", U2, CONVERT_SUCCESS, "0000", 2},
    {U8, "C080", C8, CONVERT_SUCCESS, "C080", 2},
    {U8, "E4B8AD", A, CONVERT_SUCCESS, "3F", 3},
    {U8, "C3A9", A, CONVERT_SUCCESS, "E9", 2},
    {U8, "F0808080", C8, CONVERT_ERROR, "", 0},  // four bytes below U+10000
    {U8, "F4908080", C8, CONVERT_ERROR, "", 0},  // above U+10FFFF
    {U8, "F4908080", U2, CONVERT_SUCCESS, "FFFD", 4},
    {U8, "F4908080", A, CONVERT_SUCCESS, "3F", 4},
    {U8, "F888808080", U2L, CONVERT_SUCCESS, "FDFF", 5},
    {U8, "F888808080", C8, CONVERT_ERROR, "", 0},
    {U8, "F888808080", U4, CONVERT_SUCCESS, "00200000", 5},
    // Encoded surrogates: carried by UCS-2, UTF-8 and CESU-8, refused by UCS-4.
    {U8, "EDA080", U2, CONVERT_SUCCESS, "D800", 3},
    {U8, "EDB080", U4, CONVERT_ERROR, "", 0},
    {U8, "EDA080", U4L, CONVERT_ERROR, "", 0},
    {U8, "EDA080", C8, CONVERT_SUCCESS, "EDA080", 3},
    // CESU-8: broken, cut and lone surrogates.
    {C8, "EDA0BD41", U8, CONVERT_ERROR, "", 0},
    {C8, "EDA0BD41", U4, CONVERT_ERROR, "", 0},
    {C8, "EDA0BD41", U2, CONVERT_SUCCESS, "D83D0041", 4},
    {C8, "EDA0BD41", A, CONVERT_SUCCESS, "3F41", 4},
    {C8, "EDA0BD", U8, CONVERT_SOURCE_INCOMPLETE, "", 0},
    {C8, "EDA0BD", U4L, CONVERT_SOURCE_INCOMPLETE, "", 0},
    {C8, "EDA0BD", U2, CONVERT_SUCCESS, "D83D", 3},
    {C8, "61EDA0BDEDB8", U8, CONVERT_SOURCE_INCOMPLETE, "61", 1},
    {C8, "61EDA0BDEDB8", U2L, CONVERT_SOURCE_INCOMPLETE, "61003DD8", 4},
    {C8, "EDB880", U8, CONVERT_SUCCESS, "EDB880", 3},
    {C8, "EDB880", U4, CONVERT_ERROR, "", 0},
    {C8, "EDB880", U2, CONVERT_SUCCESS, "DE00", 3},
    {C8, "EDA0BDEDB880", U8, CONVERT_SUCCESS, "F09F9880", 6},
    {C8, "EDA0BDEDB880", A, CONVERT_SUCCESS, "3F", 6},
    {C8, "F09F9880", U8, CONVERT_ERROR, "", 0},
    {C8, "F09F9880", U2, CONVERT_ERROR, "", 0},
    // Four- to six-byte sequences above U+10FFFF become U+FFFD in UCS-2.
    {C8, "F4908080", U2, CONVERT_SUCCESS, "FFFD", 4},
    {C8, "61F888808080", U2, CONVERT_SUCCESS, "0061FFFD", 6},
    {C8, "FBBFBFBFBF", U2L, CONVERT_SUCCESS, "FDFF", 5},
    {C8, "FC8480808080", U2, CONVERT_SUCCESS, "FFFD", 6},
    {C8, "FDBFBFBFBFBF41", U2L, CONVERT_SUCCESS, "FDFF4100", 7},
    {C8, "F8888080", U2, CONVERT_SOURCE_INCOMPLETE, "", 0},
    {C8, "F09F9880", A, CONVERT_SUCCESS, "3F", 4},
    {C8, "80", U2, CONVERT_ERROR, "", 0},
    {C8, "C180", A, CONVERT_ERROR, "", 0},
    // UCS-2: lone surrogates.
    {U2, "D83D", U8, CONVERT_SOURCE_INCOMPLETE, "", 0},
    {U2, "D83D", C8, CONVERT_SUCCESS, "EDA0BD", 2},
    {U2, "D83D", A, CONVERT_SUCCESS, "3F", 2},
    {U2, "D83D", U2L, CONVERT_SUCCESS, "3DD8", 2},
    {U2, "D83D", U4, CONVERT_ERROR, "", 0},
    {U2, "D83D0041", U8, CONVERT_ERROR, "", 0},
    {U2, "D83D0041", C8, CONVERT_SUCCESS, "EDA0BD41", 4},
    {U2, "DE00D83D", A, CONVERT_SUCCESS, "3F", 4},  // two surrogates, one "?"
    {U2, "DE00D83D", U8, CONVERT_SOURCE_INCOMPLETE, "EDB880", 2},
    {U2L, "3DD800DE", U8, CONVERT_SUCCESS, "F09F9880", 4},
    {U2, "006100", U8, CONVERT_SOURCE_INCOMPLETE, "61", 2},
    {U2, "DC00", U4, CONVERT_ERROR, "", 0},
    // UCS-4: values outside what a target holds, partial units.
    {U4, "00110000", U8, CONVERT_SUCCESS, "F4908080", 4},
    {U4, "00110000", C8, CONVERT_ERROR, "", 0},
    {U4, "00110000", U2, CONVERT_ERROR, "", 0},
    {U4, "0000D800", U2, CONVERT_ERROR, "", 0},
    {U4, "7FFFFFFF", U8, CONVERT_SUCCESS, "FDBFBFBFBFBF", 4},
    {U4, "80000000", U8, CONVERT_ERROR, "", 0},
    {U4L, "FFFFFFFF", C8, CONVERT_ERROR, "", 0},
    {U4, "0000006100", U8, CONVERT_SOURCE_INCOMPLETE, "61", 4},
    {U4, "0001F600", C8, CONVERT_SUCCESS, "EDA0BDEDB880", 4},
};

TEST(ConvertString, MalformedAndUncarriedInput) {
  for (const MalformedCase& c : MALFORMED_CASES) {
    const Bytes source = unhex(c.sourceHex);
    std::vector<std::uint8_t> out(4 * source.size() + 4, UNTOUCHED);
    std::size_t written = 0;
    const void* stop = nullptr;
    const ConvertResult got = convertString(c.target, out.data(), out.size(), &written, false,
                                            c.source, source.data(), source.size(), &stop);
    SCOPED_TRACE(::testing::Message() << c.source << " " << c.sourceHex << " -> " << c.target);
    EXPECT_EQ(got, c.result);
    EXPECT_EQ(upperHex(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written))),
              c.writtenHex);
    EXPECT_EQ(stop, source.data() + c.consumed);
  }
}

// Random UTF-8, malformed and well-formed forms of every kind, converted at
// once (in room enough, so that its long stretches take the bulk path) and
// in pieces of a few bytes of room (which the bulk path never takes): the
// same bytes, the same stop, the same result.
TEST(ConvertString, UTF8AtOnceAsInSmallPieces) {
  const char* const pieces[] = {
      "41",     "20",       "C3A9", "D096",   "E4B8AD",   "F09F9880",   "F4908080",
      "EDA080", "EDBFBF",   "C080", "E08080", "F0808080", "F888808080", "FC8480808080",
      "EFBFBF", "F48FBFBF", "80",   "FF41",   "C341",     "E4B8",
  };
  std::mt19937 random(66);
  for (int round = 0; round < 400; ++round) {
    Bytes source;
    const int parts = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < parts; ++i) {
      if (random() % 3 == 0) {
        source.insert(source.end(), random() % 40, static_cast<std::uint8_t>('a' + random() % 26));
        continue;
      }
      // The malformed pieces (the last four) seldom, so that most rounds
      // get far before their stop.
      const std::size_t kinds = std::size(pieces) - (random() % 8 == 0 ? 0 : 4);
      const Bytes piece = unhex(pieces[random() % kinds]);
      source.insert(source.end(), piece.begin(), piece.end());
    }
    // Some end in four-byte sequences, the longest reads near the end.
    if (random() % 4 == 0) {
      for (int i = static_cast<int>(random() % 8); i >= 0; --i) {
        for (const std::uint8_t byte : {0xF0, 0x9F, 0x98, 0x80}) source.push_back(byte);
      }
    }
    source = exactly(source);
    for (const std::int32_t target : {A, U2, U2L, C8, U4L}) {
      SCOPED_TRACE(::testing::Message() << "-> " << target << " " << upperHex(source));
      std::vector<std::uint8_t> whole(6 * source.size() + 8, UNTOUCHED);
      std::size_t written = 0;
      const void* stop = nullptr;
      const ConvertResult once = convertString(target, whole.data(), whole.size(), &written, false,
                                               U8, source.data(), source.size(), &stop);
      Bytes inPieces;
      const auto* at = source.data();
      const auto* const end = source.data() + source.size();
      ConvertResult last = CONVERT_TARGET_TOO_SMALL;
      while (last == CONVERT_TARGET_TOO_SMALL) {
        std::uint8_t room[7];
        std::size_t n = 0;
        const void* next = nullptr;
        last = convertString(target, room, sizeof room, &n, false, U8, at,
                             static_cast<std::size_t>(end - at), &next);
        inPieces.insert(inPieces.end(), room, room + n);
        ASSERT_TRUE(n > 0 || last != CONVERT_TARGET_TOO_SMALL);
        at = static_cast<const std::uint8_t*>(next);
      }
      EXPECT_EQ(once, last);
      EXPECT_EQ(stop, at);
      EXPECT_EQ(
          upperHex(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(written))),
          upperHex(inPieces));
      EXPECT_EQ(whole[written], UNTOUCHED);
    }
  }
}

// ---- The engine itself ----

TEST(ConvertFrom, ArgumentsRoomAndPairs) {
  const sp77_Encoding& ascii = *encodingDescriptor(A);
  const sp77_Encoding& ucs2 = *encodingDescriptor(U2);
  const sp77_Encoding& ucs4 = *encodingDescriptor(U4);
  const sp77_Encoding& ucs4le = *encodingDescriptor(U4L);
  std::uint8_t out[16];
  std::size_t written = 7;
  std::size_t consumed = 7;
  const char* a = "a";
  EXPECT_EQ(ascii.convertFrom(out, sizeof out, &written, nullptr, a, 1, &consumed),
            ENGINE_MISSING_ARGUMENT);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(consumed, 0u);
  EXPECT_EQ(ascii.convertFrom(nullptr, sizeof out, &written, &ascii, a, 1, &consumed),
            ENGINE_MISSING_ARGUMENT);
  EXPECT_EQ(ascii.convertFrom(out, sizeof out, nullptr, &ascii, a, 1, &consumed),
            ENGINE_MISSING_ARGUMENT);
  EXPECT_EQ(ascii.convertFrom(out, sizeof out, &written, &ascii, nullptr, 1, &consumed),
            ENGINE_MISSING_ARGUMENT);
  EXPECT_EQ(ascii.convertFrom(out, 0, &written, &ascii, a, 1, &consumed), ENGINE_TARGET_TOO_SMALL);
  EXPECT_EQ(ascii.convertFrom(out, 0, &written, &ascii, a, 0, &consumed), ENGINE_TARGET_TOO_SMALL);
  const std::uint8_t unit4[] = {0, 0, 0, 0x61};
  EXPECT_EQ(ascii.convertFrom(out, sizeof out, &written, &ucs4, unit4, 4, &consumed),
            ENGINE_SOURCE_UNSUPPORTED);
  EXPECT_EQ(ucs4.convertFrom(out, sizeof out, &written, &ucs4, unit4, 4, &consumed),
            ENGINE_SOURCE_UNSUPPORTED);
  EXPECT_EQ(ucs4le.convertFrom(out, sizeof out, &written, &ucs4, unit4, 4, &consumed),
            ENGINE_SOURCE_UNSUPPORTED);
  const std::uint8_t unit2[] = {0, 0x61};
  EXPECT_EQ(ucs4le.convertFrom(out, sizeof out, &written, &ucs2, unit2, 2, &consumed),
            ENGINE_TARGET_UNSUPPORTED);
  // A zero count converts nothing, whatever the pair.
  EXPECT_EQ(ascii.convertFrom(out, sizeof out, &written, &ucs4, unit4, 0, &consumed), ENGINE_OK);
  // A descriptor of no known class.
  sp77_Encoding strange = ascii;
  strange.classCode = 99;
  EXPECT_EQ(ascii.convertFrom(out, sizeof out, &written, &strange, a, 1, &consumed),
            ENGINE_SOURCE_UNSUPPORTED);
  EXPECT_EQ(strange.convertFrom(out, sizeof out, &written, &ascii, a, 1, &consumed),
            ENGINE_TARGET_UNSUPPORTED);
}

TEST(ConvertString, TerminatorRoomAndUnknownEncodings) {
  std::uint8_t out[4] = {9, 9, 9, 9};
  std::size_t written = 5;
  EXPECT_EQ(convertString(U2, out, 1, &written, true, A, "ab", 2, nullptr), CONVERT_ERROR);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(convertString(U2, out, 2, &written, true, A, "", 0, nullptr), CONVERT_SUCCESS);
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(convertString(U2, out, 2, &written, true, A, "ab", 2, nullptr),
            CONVERT_TARGET_TOO_SMALL);
  EXPECT_EQ(convertString(6, out, 4, &written, false, A, "ab", 2, nullptr), CONVERT_ERROR);
  EXPECT_EQ(convertString(A, out, 4, &written, false, 7, "ab", 2, nullptr), CONVERT_ERROR);
  // Failed conversions are terminated too.
  EXPECT_EQ(convertString(A, out, 4, &written, true, U8, "a\x80", 2, nullptr), CONVERT_ERROR);
  EXPECT_EQ(upperHex(Bytes(out, out + written)), "6100");
  EXPECT_EQ(convertString(A, out, 4, nullptr, true, A, "abc", 3, nullptr), CONVERT_SUCCESS);
}

TEST(EncodingDescriptor, RecordsOfTheSevenEncodings) {
  struct Row {
    std::int32_t encoding;
    const char* name;
    std::int32_t classCode;
    std::int32_t fixedSize;
    std::int32_t terminator;
  };
  const Row rows[] = {{A, "encodingAscii", 0, 1, 1},          {U2, "encodingUCS2", 20, 2, 2},
                      {U2L, "encodingUCS2Swapped", 19, 2, 2}, {U8, "encodingUTF8", 22, 0, 1},
                      {C8, "encodingCESU8", 25, 0, 1},        {U4, "encodingUCS4", 23, 4, 4},
                      {U4L, "encodingUCS4Swapped", 24, 4, 4}};
  for (const Row& r : rows) {
    const sp77_Encoding* d = encodingDescriptor(r.encoding);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->name, r.name);
    EXPECT_EQ(d->classCode, r.classCode);
    EXPECT_EQ(d->fixedCharacterSize, r.fixedSize);
    EXPECT_EQ(d->terminatorSize, r.terminator);
    EXPECT_STREQ(d->classReference->name, "sp77_Encoding");
  }
  for (std::int32_t other : {0, 6, 7, 10, -1}) EXPECT_EQ(encodingDescriptor(other), nullptr);
}

// ---- String analysis ----

struct InfoCase {
  std::int32_t encoding;
  const char* hexData;
  std::int64_t length;
  bool inBytes;
  std::int64_t characters;
  std::int64_t bytes;
  bool terminated;
  bool corrupted;
  bool incomplete;
};

TEST(StringInfo, PrefixAndFlags) {
  const InfoCase cases[] = {
      {U8, "61C3A90062", 5, true, 2, 3, true, false, false},
      {U8, "61C3A90062", -1, true, 2, 3, true, false, false},
      {U8, "61C3", 2, true, 1, 1, false, false, true},
      {U8, "6180", 2, true, 1, 1, false, true, false},
      {U8, "61C300", -1, true, 1, 1, false, true, false},  // the terminator is no continuation
      {U8, "E441", 2, true, 0, 0, false, true, false},
      {U8, "61C3A962", 2, false, 2, 3, false, false, false},
      {U8, "F888808080", 5, true, 1, 5, false, false, false},
      {A, "61620063", 4, true, 2, 2, true, false, false},
      {A, "E9FF", 2, true, 2, 2, false, false, false},
      {U2, "0061006200", 5, true, 2, 4, false, false, true},
      {U2, "0061000000", 5, true, 1, 2, true, false, false},
      {U2L, "61006200", 1, false, 1, 2, false, false, false},
      {U4, "0000006100", 5, true, 1, 4, false, false, true},
      {C8, "EDA0BDEDB880", 6, true, 1, 6, false, false, false},
      {C8, "EDA0BDEDB8", 5, true, 0, 0, false, false, true},
      {C8, "EDA0BD41", 4, true, 0, 0, false, true, false},
      {C8, "61ED", 2, true, 1, 1, false, false, true},
      {C8, "EDB88061", 4, true, 2, 4, false, false, false},  // a lone low surrogate passes
      {C8, "F09F9880", 4, true, 1, 4, false, false, false},
      {C8, "EDA0BDEDB88061", 2, false, 2, 7, false, false, false},
  };
  for (const InfoCase& c : cases) {
    const Bytes data = unhex(c.hexData);
    StringMeasure m;
    const bool bad = stringInfo(c.encoding, data.data(), c.length, c.inBytes, m);
    SCOPED_TRACE(::testing::Message() << c.encoding << " " << c.hexData << " " << c.length);
    EXPECT_EQ(m.characters, c.characters);
    EXPECT_EQ(m.bytes, c.bytes);
    EXPECT_EQ(m.terminated, c.terminated);
    EXPECT_EQ(m.corrupted, c.corrupted);
    EXPECT_EQ(m.incomplete, c.incomplete);
    EXPECT_EQ(bad, c.corrupted || c.incomplete);
  }
  StringMeasure m;
  EXPECT_TRUE(stringInfo(6, "a", 1, true, m));
  EXPECT_TRUE(m.corrupted);
}

TEST(WholeCharacterLength, CutsPartialSequences) {
  struct Case {
    std::int32_t encoding;
    const char* hexData;
    std::size_t aligned;
  };
  const Case cases[] = {
      {U8, "61C3", 1},   {U8, "61C3A9", 3},     {U8, "61E4B8", 1}, {U8, "C3A9A9", 2},
      {U8, "8080", 2},   {U8, "6180", 2},       {U8, "61", 1},     {C8, "EDA0BDED", 3},
      {U2, "006100", 2}, {U4, "0000006100", 4}, {A, "61E9", 2},
  };
  for (const Case& c : cases) {
    const Bytes data = unhex(c.hexData);
    std::size_t aligned = 0;
    const bool cut =
        encodingDescriptor(c.encoding)->wholeCharacterLength(data.data(), data.size(), aligned);
    EXPECT_EQ(aligned, c.aligned) << c.hexData;
    EXPECT_EQ(cut, aligned != data.size()) << c.hexData;
  }
}

TEST(WholeCharacterPrefix, NeverSplitsACharacterOrAPair) {
  struct Case {
    std::int32_t encoding;
    const char* hexData;
    std::size_t n;
    std::size_t prefix;
  };
  const Case cases[] = {
      {U8, "61C3A962", 2, 1},       {U8, "61C3A962", 3, 3},         {U8, "F09F988061", 3, 0},
      {C8, "61EDA0BDEDB880", 4, 1}, {C8, "61EDA0BDEDB880", 6, 1},   {C8, "61EDB880EDB880", 4, 4},
      {U2, "0061D83DDE00", 4, 2},   {U2, "0061D83DDE00", 5, 2},     {U2L, "61003DD800DE", 4, 2},
      {U2, "0061DE00D83D", 4, 4},   {U4, "0000006100000062", 7, 4}, {A, "616263", 2, 2},
      {U8, "6162", 9, 2},
  };
  for (const Case& c : cases) {
    const Bytes data = unhex(c.hexData);
    EXPECT_EQ(wholeCharacterPrefix(c.encoding, data.data(), data.size(), c.n), c.prefix)
        << c.hexData << " " << c.n;
  }
}

// ---- CESU-8 sizes ----

TEST(Cesu8ByteLength, WhatTheConversionWrites) {
  EXPECT_EQ(cesu8ByteLength(A, "a\xE9", 2), 3);
  const Bytes ucs2 = unhex("0061 00E9 4E2D D83D DE00");
  EXPECT_EQ(cesu8ByteLength(U2, ucs2.data(), static_cast<std::int64_t>(ucs2.size())), 12);
  const Bytes utf8 = unhex("61 C3A9 E4B8AD F09F9880 C080 E08080");
  EXPECT_EQ(cesu8ByteLength(U8, utf8.data(), static_cast<std::int64_t>(utf8.size())), 17);
  EXPECT_EQ(cesu8ByteLength(C8, "abc", 3), 3);
  // Against the conversion itself.
  std::vector<std::uint8_t> out(64);
  std::size_t written = 0;
  ASSERT_EQ(convertString(C8, out.data(), out.size(), &written, false, U8, utf8.data(), utf8.size(),
                          nullptr),
            CONVERT_SUCCESS);
  EXPECT_EQ(written, 17u);
  for (std::int32_t unsupported : {U4, U4L, 6, 0}) {
    try {
      cesu8ByteLength(unsupported, "abcd", 4);
      ADD_FAILURE() << unsupported;
    } catch (const invalid_character_encoding& e) {
      EXPECT_EQ(e.error_code(), 200901);
      EXPECT_STREQ(e.what(), "Invalid character encoding");
      e.set_handled();
    }
  }
}

TEST(InvalidCharacterEncoding, IsARuntimeErrorWithItsDefinition) {
  try {
    throwInvalidCharacterEncoding(__FILE__, __LINE__);
  } catch (const zqtc::runtime_error& e) {
    EXPECT_TRUE(e.is(ERR_SUPPORT_INVALID_CHARACTER_ENCODING()));
    EXPECT_STREQ(ERR_SUPPORT_INVALID_CHARACTER_ENCODING().name(),
                 "ERR_SUPPORT_INVALID_CHARACTER_ENCODING");
    EXPECT_NE(dynamic_cast<const invalid_character_encoding*>(&e), nullptr);
    e.set_handled();
  }
}

}  // namespace
}  // namespace support::UC
