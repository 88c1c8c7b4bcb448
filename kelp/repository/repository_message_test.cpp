// The "repoV2" framing: the bytes the writer makes, the reading back of
// messages of every size around the reply's first read of 1,024 bytes, and
// a table of malformed buffers that are refused without a read past their
// end.
#include "kelp/repository/repository_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelp/base/testing/failure_message.h"
#include "kelp/repository/testing/repository_texts.h"
#include "testing_support/hex_text.h"

namespace {

using kelp_testing::bytes;
using kelp_testing::parts;
using RepositoryAccess::RepositoryMessage;
using testing_support::unhexString;

const std::string magicHex = "72 65 70 6F 56 32";

RepositoryMessage message(const std::string& theJson, const std::vector<std::string>& theTexts,
                          const std::vector<std::string>& theBinaries) {
  RepositoryMessage aMessage;
  aMessage.getJson() = kelp_testing::shared(theJson);
  for (const std::string& aText : theTexts)
    aMessage.getCDataVec().push_back(kelp_testing::shared(aText));
  for (const std::string& aBinary : theBinaries)
    aMessage.getBDataVec().push_back(kelp_testing::shared(aBinary));
  return aMessage;
}

std::string framed(const RepositoryMessage& theMessage) {
  RCP<utils::CharBuf> aBuffer = theMessage.toBuffer();
  return std::string(aBuffer->get(), aBuffer->getSize());
}

RepositoryMessage read(const std::string& theFrame) {
  return RepositoryMessage::fromBuffer(theFrame.data(), static_cast<std::int64_t>(theFrame.size()));
}

TEST(RepositoryMessageTest, WritesTheFrameByteForByte) {
  struct Case {
    std::vector<std::string> itsTexts;
    std::vector<std::string> itsBinaries;
    std::string itsAfterJson;  // hex, with the count before it
  };
  const Case aCases[] = {
      {{}, {}, "01000000 02000000 7B7D"},
      {{"abc"}, {}, "03000000 02000000 7B7D 03000000 616263 00000000"},
      {{}, {std::string("\0\xFF", 2)}, "03000000 02000000 7B7D 00000000 02000000 00FF"},
      {{"t"}, {"b"}, "05000000 02000000 7B7D 01000000 74 00000000 00000000 01000000 62"},
      {{"", "x"},
       {""},
       "07000000 02000000 7B7D 00000000 00000000 01000000 78 00000000 00000000 00000000"},
  };
  for (const Case& aCase : aCases) {
    EXPECT_EQ(framed(message("{}", aCase.itsTexts, aCase.itsBinaries)),
              unhexString(magicHex + aCase.itsAfterJson))
        << aCase.itsAfterJson;
  }
  EXPECT_EQ(failureOf([] { RepositoryMessage().toBuffer(); }), "Invalid Repository message");
  RepositoryMessage aNullPart = message("{}", {}, {});
  aNullPart.getBDataVec().push_back(RCP<zqtc::string>());
  EXPECT_EQ(failureOf([&] { aNullPart.toBuffer(); }), "RCP nullpointer exception");
}

// Every byte value, zero bytes among them, at lengths around the 1,024
// bytes a reply is first read with, and at 1 MB.
TEST(RepositoryMessageTest, ReadsBackWhatItWritesAtEverySize) {
  for (std::size_t aLength : {0u, 1u, 1023u, 1024u, 1025u, 1u << 20}) {
    std::string aJson(aLength, '\0');
    std::string aBinary(aLength, '\0');
    for (std::size_t i = 0; i < aLength; ++i) {
      aJson[i] = static_cast<char>(i * 7);
      aBinary[i] = static_cast<char>(255 - i % 256);
    }
    const std::string aFrame = framed(message(aJson, {aJson, ""}, {aBinary}));
    ASSERT_EQ(aFrame.size(), 14 + aLength + 3 * 8 + 2 * aLength);
    RepositoryMessage aRead = read(aFrame);
    EXPECT_EQ(bytes(*aRead.getJson()), aJson) << aLength;
    EXPECT_EQ(parts(aRead.getCDataVec()), (std::vector<std::string>{aJson, "", ""})) << aLength;
    EXPECT_EQ(parts(aRead.getBDataVec()), (std::vector<std::string>{"", "", aBinary})) << aLength;
    // Cut by one byte, the same message is refused.
    EXPECT_NE(failureOf([&] { read(aFrame.substr(0, aFrame.size() - 1)); }), "(no error)");
  }
}

TEST(RepositoryMessageTest, TheAttachmentGetters) {
  RepositoryMessage aJsonOnly = read(unhexString(magicHex + "01000000 02000000 7B7D"));
  EXPECT_EQ(bytes(*aJsonOnly.getJson()), "{}");
  EXPECT_EQ(failureOf([&] { aJsonOnly.getCDATA(); }), "Empty CDATA");
  EXPECT_EQ(failureOf([&] { aJsonOnly.getBDATA(); }), "Empty BDATA");
  // A binary attachment comes with an empty text part of its own.
  RepositoryMessage aBinary = read(framed(message("{}", {}, {"ab"})));
  EXPECT_EQ(bytes(*aBinary.getCDATA()), "");
  EXPECT_EQ(bytes(*aBinary.getBDATA()), "ab");
  // An even count leaves the last text part without its binary part.
  RepositoryMessage anEven = read(unhexString(magicHex + "02000000 00000000 01000000 41"));
  EXPECT_EQ(parts(anEven.getCDataVec()), std::vector<std::string>{"A"});
  EXPECT_TRUE(anEven.getBDataVec().empty());
}

TEST(RepositoryMessageTest, RefusesMalformedFramesWithoutReadingPastThem) {
  struct Case {
    std::string itsHex;
    std::string itsFailure;
  };
  const Case aCases[] = {
      {"72 65 70 6F 56 32 01000000 00000000", "Invalid size: 14"},
      {"", "Invalid size: 0"},
      {"72 65 70 6F 56 31 01000000 02000000 7B7D", "Invalid message"},
      {"72 65 70 6F 56 32 00000000 02000000 7B7D", "No attachment"},
      {"72 65 70 6F 56 32 FFFFFFFF 02000000 7B7D", "No attachment"},
      // JSON lengths past the end, and negative.
      {"72 65 70 6F 56 32 01000000 03000000 7B7D", "Invalid JSON length: 3, message size: 16"},
      {"72 65 70 6F 56 32 01000000 FFFFFF7F 7B7D",
       "Invalid JSON length: 2147483647, message size: 16"},
      {"72 65 70 6F 56 32 01000000 FFFFFFFF 7B7D", "Invalid JSON length: -1, message size: 16"},
      // More attachments counted than the bytes hold.
      {"72 65 70 6F 56 32 03000000 02000000 7B7D",
       "Invalid attachment length: attachment 1 of 2 at 16, message size: 16"},
      {"72 65 70 6F 56 32 FFFFFF7F 02000000 7B7D 00000000 00000000",
       "Invalid attachment length: attachment 3 of 2147483646 at 24, message size: 24"},
      // A length field cut short, a part past the end, a negative part.
      {"72 65 70 6F 56 32 03000000 02000000 7B7D 000000",
       "Invalid attachment length: attachment 1 of 2 at 16, message size: 19"},
      {"72 65 70 6F 56 32 03000000 02000000 7B7D 00000000 05000000 41",
       "Invalid attachment length: attachment 2 of 2 at 20, message size: 25"},
      {"72 65 70 6F 56 32 03000000 02000000 7B7D 00000080 00000000",
       "Invalid attachment length: attachment 1 of 2 at 16, message size: 24"},
  };
  for (const Case& aCase : aCases) {
    // Each frame in a buffer of its own size, so that the sanitizer sees a
    // read past it.
    const std::string aFrame = unhexString(aCase.itsHex);
    std::vector<char> anExact(aFrame.begin(), aFrame.end());
    EXPECT_EQ(failureOf([&] {
                RepositoryMessage::fromBuffer(anExact.empty() ? "" : anExact.data(),
                                              static_cast<std::int64_t>(anExact.size()));
              }),
              aCase.itsFailure)
        << aCase.itsHex;
  }
  EXPECT_EQ(failureOf([] { RepositoryMessage::fromBuffer(nullptr, 20); }), "Invalid pointer");
}

}  // namespace
