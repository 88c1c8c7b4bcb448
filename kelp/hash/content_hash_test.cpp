// The content hash beside Python's hashlib.sha1 and sha1sum, over the
// sizes at which the padding changes the number of blocks and a large
// file; the text form; the engine's states.
#include "kelp/hash/content_hash.h"

#include <stdio.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <string>

#include "kelp/base/testing/failure_message.h"
#include "testing_support/temporary_directory.h"

namespace {

std::string calc(const std::string& theBytes) {
  const zqtc::string aText = hash::calc(zqtc::string(theBytes.data(), theBytes.size()));
  return std::string(aText.data(), aText.size());
}

// A 40-digit hexadecimal SHA-1 digest in the hash text form: its five
// big-endian words in decimal joined by '.'.
std::string textOfHexDigest(const std::string& theHex) {
  std::string aText;
  for (int i = 0; i < 5; ++i) {
    if (i != 0) aText += ".";
    aText +=
        std::to_string(std::stoul(theHex.substr(static_cast<std::size_t>(8 * i), 8), nullptr, 16));
  }
  return aText;
}

std::string firstWordOf(const std::string& theCommand) {
  FILE* aChild = popen(theCommand.c_str(), "r");
  if (aChild == nullptr) return "popen failed";
  char aBuffer[128] = {};
  const std::size_t aLength = fread(aBuffer, 1, sizeof aBuffer - 1, aChild);
  pclose(aChild);
  const std::string anOutput(aBuffer, aLength);
  return anOutput.substr(0, anOutput.find_first_of(" \n"));
}

TEST(ContentHashTest, TheSizesThatChangeThePaddingBesideHashlibAndSha1sum) {
  testing_support::TemporaryDirectory aDirectory;
  for (std::size_t aSize : {0u, 1u, 55u, 56u, 63u, 64u, 65u, (1u << 20) + 1}) {
    SCOPED_TRACE(aSize);
    std::string aBytes(aSize, '\0');
    for (std::size_t i = 0; i < aSize; ++i) aBytes[i] = static_cast<char>((i * 7 + 3) % 256);
    const std::string aPath = aDirectory.file("f" + std::to_string(aSize));
    testing_support::writeTestFile(aPath, aBytes);
    const std::string aKelp = calc(aBytes);
    EXPECT_EQ(aKelp, textOfHexDigest(firstWordOf("sha1sum " + aPath)));
    EXPECT_EQ(aKelp, textOfHexDigest(firstWordOf(
                         "/usr/bin/python3 -c 'import hashlib,sys; "
                         "print(hashlib.sha1(open(sys.argv[1],\"rb\").read()).hexdigest())' " +
                         aPath)));
  }
}

TEST(ContentHashTest, TheTextForm) {
  EXPECT_EQ(calc("abc"), "2845392438.1191608682.3124634993.2018558572.2630932637");
  // The third word has nine digits, written without a leading zero.
  EXPECT_EQ(calc(""), "3661210606.1584089869.844480495.2506102928.2950170377");
  EXPECT_NE(calc("a\r\nb"), calc("a\nb"));
  EXPECT_NE(calc(std::string("a\0b", 3)), calc("a"));
  EXPECT_EQ(calc(std::string("a\0b", 3)),
            textOfHexDigest(firstWordOf("printf 'a\\000b' | sha1sum")));
}

// Fed in pieces of every size across the 64-byte blocks, an engine's text
// is that of the whole (a staged content is hashed as it is written).
TEST(ContentHashTest, AnEngineFedInPiecesGivesTheTextOfTheWhole) {
  std::string aBytes(1000, '\0');
  for (std::size_t i = 0; i < aBytes.size(); ++i) aBytes[i] = static_cast<char>(i * 13 + 1);
  for (std::size_t aPiece : {1u, 7u, 63u, 64u, 65u, 999u, 1000u}) {
    hash anEngine;
    for (std::size_t i = 0; i < aBytes.size(); i += aPiece) {
      anEngine.input(aBytes.data() + i,
                     static_cast<std::uint32_t>(std::min(aPiece, aBytes.size() - i)));
    }
    const zqtc::string aText = anEngine.text();
    EXPECT_EQ(std::string(aText.data(), aText.size()), calc(aBytes)) << aPiece;
  }
}

TEST(ContentHashTest, AnEngineTakesNoInputAfterItsResult) {
  hash anEngine;
  anEngine.input("ab", 2);
  anEngine.input("", 0);
  anEngine.input("c", 1);
  std::uint32_t aWords[5];
  anEngine.result(aWords);
  EXPECT_EQ(aWords[0], 2845392438u);
  std::uint32_t anAgain[5];
  anEngine.result(anAgain);
  EXPECT_EQ(anAgain[4], aWords[4]);
  // Nothing at all happens for no bytes, even now.
  anEngine.input("x", 0);
  EXPECT_EQ(failureOf([&] { anEngine.input("x", 1); }), "Invalid state");
  EXPECT_EQ(failureOf([&] { anEngine.result(aWords); }), "The stream is corrupted");
  EXPECT_EQ(failureOf([&] { anEngine.input("x", 1); }), "Invalid state");
}

}  // namespace
