// Reading framed messages piece by piece: what a handler is given of the
// parts it takes, skips and keeps; the reads of the source (never outside
// the message, few for many small parts); sources that end before the size
// they announced; and the malformed frames, which reach no handler.
#include "kelp/repository/framed_message_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kelp/base/testing/failure_message.h"
#include "kelp/base/utils.h"
#include "kelp/repository/testing/repository_texts.h"
#include "testing_support/hex_text.h"

namespace {

using kelp_testing::bytes;
using kelp_testing::parts;
using RepositoryAccess::FramedBytes;
using RepositoryAccess::PartHandler;
using RepositoryAccess::readFramedMessage;
using RepositoryAccess::RepositoryMessage;

// A frame's bytes as a source: every read must lie in the frame; with
// itsHeld below the frame's size, the source has only that many bytes, as
// a peer that announced more than it sent, and fails past them.
class FrameSource final : public FramedBytes {
 public:
  explicit FrameSource(std::string theFrame)
      : itsFrame(std::move(theFrame)), itsHeld(itsFrame.size()) {}

  void read(std::int64_t thePosition, char* theInto, std::int64_t theCount) override {
    ++itsReads;
    EXPECT_GE(thePosition, 0);
    EXPECT_GT(theCount, 0);
    EXPECT_LE(thePosition + theCount, static_cast<std::int64_t>(itsFrame.size()));
    if (thePosition + theCount > static_cast<std::int64_t>(itsHeld))
      KELP_FAIL("held", "The reply ended at " << itsHeld);
    std::memcpy(theInto, itsFrame.data() + thePosition, static_cast<std::size_t>(theCount));
  }

  std::string itsFrame;
  std::size_t itsHeld;
  int itsReads = 0;
};

// Takes the parts of at least itsSmallest bytes and skips those of
// itsSkipped; records what it was asked and given.
class RecordingHandler final : public PartHandler {
 public:
  Use use(std::int32_t theIndex, std::int64_t theLength) override {
    itsAsked.emplace_back(theIndex, theLength);
    if (theIndex == itsSkipped) return Use::skip;
    if (theLength < itsSmallest) return Use::keep;
    itsTaken.emplace_back();
    return Use::take;
  }
  void append(const char* theBytes, std::size_t theCount) override {
    EXPECT_FALSE(itsTaken.empty());
    EXPECT_LE(theCount, std::size_t{1} << 20);  // in pieces
    itsTaken.back().append(theBytes, theCount);
    ++itsPieces;
  }
  void finish() override { ++itsFinished; }

  std::int64_t itsSmallest = 1 << 30;
  std::int32_t itsSkipped = 0;
  std::vector<std::pair<std::int32_t, std::int64_t>> itsAsked;
  std::vector<std::string> itsTaken;
  int itsPieces = 0;
  int itsFinished = 0;
};

std::string le32(std::uint32_t theValue) {
  std::string aField(4, '\0');
  for (int i = 0; i < 4; ++i) aField[i] = static_cast<char>(theValue >> (8 * i));
  return aField;
}

// The frame of a JSON text and the (text, binary) pairs, as a reply of the
// repository is laid out.
std::string frameOf(const std::string& theJson,
                    const std::vector<std::pair<std::string, std::string>>& thePairs) {
  std::string aFrame = "repoV2" + le32(static_cast<std::uint32_t>(2 * thePairs.size() + 1)) +
                       le32(static_cast<std::uint32_t>(theJson.size())) + theJson;
  for (const auto& [aText, aBinary] : thePairs) {
    aFrame += le32(static_cast<std::uint32_t>(aText.size())) + aText;
    aFrame += le32(static_cast<std::uint32_t>(aBinary.size())) + aBinary;
  }
  return aFrame;
}

std::string patterned(std::size_t theSize, unsigned theSeed) {
  std::string aText(theSize, '\0');
  for (std::size_t i = 0; i < theSize; ++i) aText[i] = static_cast<char>(i * theSeed + (i >> 12));
  return aText;
}

RepositoryMessage readWhole(FrameSource& theSource, PartHandler* theHandler) {
  return readFramedMessage(theSource, static_cast<std::int64_t>(theSource.itsFrame.size()),
                           theHandler);
}

TEST(FramedMessageReaderTest, HandsTakenPartsOnInPiecesAndKeepsTheRest) {
  const std::string aLarge = patterned((5u << 20) / 2 + 3, 13);  // two and a half pieces
  const std::string aSkipped = patterned(70000, 7);
  const std::string aJson = "{\"successfulObjects\":[]}";
  FrameSource aSource(frameOf(aJson, {{"small", ""}, {"", aLarge}, {aSkipped, "x"}}));
  RecordingHandler aHandler;
  aHandler.itsSmallest = 100000;
  aHandler.itsSkipped = 5;
  const RepositoryMessage aMessage = readWhole(aSource, &aHandler);
  EXPECT_EQ(bytes(*aMessage.getJson()), aJson);
  // Every part was asked about with its length, in frame order.
  EXPECT_EQ(aHandler.itsAsked, (std::vector<std::pair<std::int32_t, std::int64_t>>{
                                   {1, 5},
                                   {2, 0},
                                   {3, 0},
                                   {4, static_cast<std::int64_t>(aLarge.size())},
                                   {5, 70000},
                                   {6, 1}}));
  ASSERT_EQ(aHandler.itsTaken.size(), 1u);
  EXPECT_TRUE(aHandler.itsTaken[0] == aLarge);
  EXPECT_EQ(aHandler.itsPieces, 3);
  EXPECT_EQ(aHandler.itsFinished, 1);
  // Taken and skipped parts stand as empty strings: the counts stay.
  EXPECT_EQ(parts(aMessage.getCDataVec()), (std::vector<std::string>{"small", "", ""}));
  EXPECT_EQ(parts(aMessage.getBDataVec()), (std::vector<std::string>{"", "", "x"}));
}

// The same message read whole from memory and piece by piece without a
// handler is the same message; 20,000 small parts cost few reads.
TEST(FramedMessageReaderTest, ManySmallPartsAreReadThroughFewReads) {
  std::vector<std::pair<std::string, std::string>> aPairs;
  for (int i = 0; i < 20000; ++i) aPairs.emplace_back(std::to_string(i), i % 3 == 0 ? "b" : "");
  const std::string aJson(200000, 'j');
  FrameSource aSource(frameOf(aJson, aPairs));
  const RepositoryMessage aRead = readWhole(aSource, nullptr);
  const RepositoryMessage aWhole = RepositoryMessage::fromBuffer(
      aSource.itsFrame.data(), static_cast<std::int64_t>(aSource.itsFrame.size()));
  EXPECT_EQ(bytes(*aRead.getJson()), aJson);
  EXPECT_EQ(parts(aRead.getCDataVec()), parts(aWhole.getCDataVec()));
  EXPECT_EQ(parts(aRead.getBDataVec()), parts(aWhole.getBDataVec()));
  EXPECT_EQ(parts(aRead.getCDataVec())[12345], "12345");
  // About 240 KB of parts after the JSON: a few windows, not a read a part.
  EXPECT_LT(aSource.itsReads, 12);
}

// A source that has fewer bytes than the size it announced fails where it
// ends, for a cut in the header, the JSON text, a kept part or a taken one;
// the handler's part is then never finished.
TEST(FramedMessageReaderTest, ASourceEndingBeforeItsSizeFailsTheRead) {
  const std::string aLarge = patterned(3u << 20, 5);
  const std::string aFrame = frameOf("{\"a\":1}", {{"kept", ""}, {"", aLarge}});
  for (const std::size_t aHeld : {std::size_t{0}, std::size_t{10}, std::size_t{18}, std::size_t{27},
                                  std::size_t{45}, std::size_t{2u << 20}, aFrame.size() - 1}) {
    FrameSource aSource(aFrame);
    aSource.itsHeld = aHeld;
    RecordingHandler aHandler;
    aHandler.itsSmallest = 1 << 20;
    EXPECT_EQ(failureOf([&] { readWhole(aSource, &aHandler); }),
              "The reply ended at " + std::to_string(aHeld))
        << aHeld;
    EXPECT_EQ(aHandler.itsFinished, 0) << aHeld;
  }
}

// Malformed frames are refused with the texts of fromBuffer before any
// part they cannot hold reaches the handler.
TEST(FramedMessageReaderTest, MalformedFramesReachNoHandler) {
  struct Case {
    std::string itsHex;
    std::string itsFailure;
    std::size_t itsAsked;  // parts the handler was asked about
  };
  const Case aCases[] = {
      {"72 65 70 6F 56 32 01000000 00000000", "Invalid size: 14", 0},
      {"72 65 70 6F 56 31 01000000 02000000 7B7D", "Invalid message", 0},
      {"72 65 70 6F 56 32 00000000 02000000 7B7D", "No attachment", 0},
      {"72 65 70 6F 56 32 01000000 03000000 7B7D", "Invalid JSON length: 3, message size: 16", 0},
      {"72 65 70 6F 56 32 03000000 02000000 7B7D 000000",
       "Invalid attachment length: attachment 1 of 2 at 16, message size: 19", 0},
      {"72 65 70 6F 56 32 03000000 02000000 7B7D 00000000 05000000 41",
       "Invalid attachment length: attachment 2 of 2 at 20, message size: 25", 1},
      {"72 65 70 6F 56 32 03000000 02000000 7B7D 00000080 00000000",
       "Invalid attachment length: attachment 1 of 2 at 16, message size: 24", 0},
  };
  for (const Case& aCase : aCases) {
    FrameSource aSource(testing_support::unhexString(aCase.itsHex));
    RecordingHandler aHandler;
    aHandler.itsSmallest = 0;  // would take every part
    EXPECT_EQ(failureOf([&] { readWhole(aSource, &aHandler); }), aCase.itsFailure) << aCase.itsHex;
    EXPECT_EQ(aHandler.itsAsked.size(), aCase.itsAsked) << aCase.itsHex;
    EXPECT_EQ(aHandler.itsPieces, 0) << aCase.itsHex;
  }
}

}  // namespace
