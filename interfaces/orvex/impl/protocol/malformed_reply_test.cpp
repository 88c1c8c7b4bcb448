// Malformed replies met by the two readers of a received reply
// (testing/reply_readers.h): the views, which walk the packet as it came,
// and validation, which refuses a frame or normalises its lengths. One
// table of malformations, each a header field of the sample reply set to a
// value, the field named by its path as the test server names a broken
// field (segment[0].part[1].buffer_length); then every truncation and every
// byte value at every byte of the length and count fields. Both readers run
// on exact heap copies, so that a read past the bytes is a sanitizer report
// (the asan preset), and every reply validation passes must then walk
// without a fault.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/protocol/reply_parts.h"
#include "interfaces/orvex/impl/protocol/reply_segment.h"
#include "interfaces/orvex/impl/protocol/testing/codec_bridge_runner.h"
#include "interfaces/orvex/impl/protocol/testing/field_path.h"
#include "interfaces/orvex/impl/protocol/testing/reply_readers.h"
#include "interfaces/orvex/impl/protocol/testing/reply_reading.h"
#include "interfaces/orvex/impl/protocol/testing/reply_samples.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {
namespace {

using testing::Bytes;
using testing::sampleReply;
using testing::validated;
using testing::walked;

// testing::sampleReply, as the field paths reach it:
//   varpart_length 176, segment_count 2
//   segment[0] at 32: length 120, part_count 2
//     part[0] at 56: buffer_length 56 (data 72-127)
//     part[1] at 128: buffer_length 6 (data 144-149, padded to 152)
//   segment[1] at 152: length 56, part_count 1
//     part[0] at 176: buffer_length 9 (data 192-200, padded to 208)
TEST(MalformedReplies, TheSampleIsReadByBoth) {
  const Bytes bytes = sampleReply();
  ASSERT_EQ(bytes.size(), 208u);
  EXPECT_EQ(walked(bytes), LayoutFault::NONE);
  EXPECT_EQ(validated(bytes).fault, LayoutFault::NONE);
}

// A header field of the sample reply set to a value, and what each reader
// makes of it. Where the two differ, validation mends what it may: a
// segment length below its parts is raised to them, and the last segment
// may lack up to 7 pad bytes; the views take the frame as it stands.
using F = LayoutFault;
struct Malformation {
  const char* field;
  std::int64_t value;
  const char* what;
  LayoutFault views;
  LayoutFault validation;  // NONE: passed, lengths normalised
};
const Malformation MALFORMATIONS[] = {
    {"varpart_length", 177, "1 past the bytes", F::VARPART_PAST_BUFFER, F::VARPART_PAST_BUFFER},
    {"varpart_length", 184, "8 past the bytes", F::VARPART_PAST_BUFFER, F::VARPART_PAST_BUFFER},
    {"varpart_length", 0xFFFFFFFF, "all ones", F::VARPART_PAST_BUFFER, F::VARPART_PAST_BUFFER},
    {"varpart_length", 0, "0", F::VARPART_TOO_SHORT, F::VARPART_TOO_SHORT},
    {"varpart_length", 23, "below a segment header", F::VARPART_TOO_SHORT, F::VARPART_TOO_SHORT},
    {"varpart_length", 47, "below two segment headers", F::SEGMENT_PAST_VARPART,
     F::VARPART_TOO_SHORT},
    {"varpart_length", 119, "cuts the first segment", F::SEGMENT_PAST_VARPART,
     F::SEGMENT_PAST_VARPART},
    {"varpart_length", 120, "ends with the first segment", F::SEGMENTS_MISSING,
     F::SEGMENTS_MISSING},
    {"varpart_length", 143, "cuts the second segment header", F::SEGMENTS_MISSING,
     F::SEGMENTS_MISSING},
    {"varpart_length", 159, "cuts the last part header", F::SEGMENT_PAST_VARPART,
     F::SEGMENT_PAST_VARPART},
    {"varpart_length", 168, "cuts the last part's data", F::SEGMENT_PAST_VARPART,
     F::SEGMENT_PAST_VARPART},
    {"varpart_length", 169, "cuts the last 7 pad bytes", F::SEGMENT_PAST_VARPART, F::NONE},

    {"segment_count", 0, "no segments", F::NONE, F::NONE},
    {"segment_count", 3, "one segment more than sent", F::SEGMENTS_MISSING, F::SEGMENTS_MISSING},
    {"segment_count", 0xFFFF, "all segments", F::SEGMENTS_MISSING, F::VARPART_TOO_SHORT},

    {"segment[0].length", 0, "0", F::SEGMENT_TOO_SHORT, F::SEGMENT_TOO_SHORT},
    {"segment[0].length", 23, "below its header", F::SEGMENT_TOO_SHORT, F::SEGMENT_TOO_SHORT},
    {"segment[0].length", -1, "-1", F::SEGMENT_TOO_SHORT, F::SEGMENT_TOO_SHORT},
    {"segment[0].length", INT_MIN, "INT_MIN", F::SEGMENT_TOO_SHORT, F::SEGMENT_TOO_SHORT},
    {"segment[0].length", INT_MAX, "INT_MAX", F::SEGMENT_PAST_VARPART, F::SEGMENT_PAST_VARPART},
    {"segment[0].length", 177, "past the varpart", F::SEGMENT_PAST_VARPART,
     F::SEGMENT_PAST_VARPART},
    {"segment[0].length", 24, "24 with parts", F::PART_HEADER_PAST_SEGMENT, F::NONE},
    {"segment[0].length", 39, "39 with parts", F::PART_HEADER_PAST_SEGMENT, F::NONE},
    {"segment[0].length", 111, "cuts the second part header", F::PART_HEADER_PAST_SEGMENT, F::NONE},
    {"segment[0].length", 112, "cuts the second part's data", F::PART_DATA_PAST_SEGMENT, F::NONE},
    {"segment[0].length", 117, "misaligned into that data", F::PART_DATA_PAST_SEGMENT, F::NONE},
    {"segment[0].length", 119, "within that part's padding", F::SEGMENT_PAST_VARPART, F::NONE},
    {"segment[0].length", 121, "1 into the next segment", F::SEGMENT_PAST_VARPART,
     F::SEGMENT_PAST_VARPART},
    {"segment[0].length", 128, "8 into the next segment", F::SEGMENT_PAST_VARPART,
     F::SEGMENT_PAST_VARPART},
    {"segment[0].length", 161, "into the next segment's part data", F::SEGMENTS_MISSING,
     F::SEGMENTS_MISSING},

    {"segment[1].length", -1, "-1", F::SEGMENT_TOO_SHORT, F::SEGMENT_TOO_SHORT},
    {"segment[1].length", 24, "24 with a part", F::PART_HEADER_PAST_SEGMENT, F::NONE},
    {"segment[1].length", 48, "cuts its part's data", F::PART_DATA_PAST_SEGMENT, F::NONE},
    {"segment[1].length", 55, "cuts a pad byte", F::NONE, F::NONE},
    {"segment[1].length", 57, "1 past the varpart", F::SEGMENT_PAST_VARPART, F::NONE},
    {"segment[1].length", 63, "7 past the varpart", F::SEGMENT_PAST_VARPART, F::NONE},
    {"segment[1].length", 64, "8 past the varpart", F::SEGMENT_PAST_VARPART,
     F::SEGMENT_PAST_VARPART},

    {"segment[0].part_count", 0, "no parts", F::NONE, F::NONE},
    {"segment[0].part_count", 3, "one part more than sent", F::PARTS_MISSING,
     F::PART_DATA_PAST_SEGMENT},
    {"segment[0].part_count", 32767, "32,767 parts", F::PARTS_MISSING, F::PART_DATA_PAST_SEGMENT},
    {"segment[0].part_count", 32768, "32,768 parts", F::TOO_MANY_PARTS, F::TOO_MANY_PARTS},
    {"segment[0].part_count", 0xFFFF, "65,535 parts", F::TOO_MANY_PARTS, F::TOO_MANY_PARTS},
    {"segment[1].part_count", 2, "one part more than sent", F::PARTS_MISSING,
     F::PART_HEADER_PAST_SEGMENT},
    {"segment[1].part_count", 32768, "32,768 parts", F::TOO_MANY_PARTS, F::TOO_MANY_PARTS},

    {"segment[0].part[0].buffer_length", -1, "-1", F::NEGATIVE_BUFFER_LENGTH,
     F::NEGATIVE_BUFFER_LENGTH},
    {"segment[0].part[0].buffer_length", INT_MIN, "INT_MIN", F::NEGATIVE_BUFFER_LENGTH,
     F::NEGATIVE_BUFFER_LENGTH},
    {"segment[0].part[0].buffer_length", INT_MAX, "INT_MAX", F::PART_DATA_PAST_SEGMENT,
     F::PART_DATA_PAST_SEGMENT},
    {"segment[0].part[0].buffer_length", 49, "within its padding", F::NONE, F::NONE},
    {"segment[0].part[0].buffer_length", 57, "misaligned into the next part",
     F::PART_DATA_PAST_SEGMENT, F::PART_DATA_PAST_SEGMENT},
    {"segment[0].part[0].buffer_length", 81, "past its segment", F::PART_DATA_PAST_SEGMENT,
     F::SEGMENT_PAST_VARPART},
    {"segment[0].part[0].buffer_length", 137, "past the varpart", F::PART_DATA_PAST_SEGMENT,
     F::PART_DATA_PAST_SEGMENT},
    {"segment[0].part[1].buffer_length", 9, "padded into the next segment",
     F::PART_DATA_PAST_SEGMENT, F::SEGMENT_PAST_VARPART},
    {"segment[0].part[1].buffer_length", -8, "-8", F::NEGATIVE_BUFFER_LENGTH,
     F::NEGATIVE_BUFFER_LENGTH},
    {"segment[1].part[0].buffer_length", 16, "within its padding", F::NONE, F::NONE},
    {"segment[1].part[0].buffer_length", 17, "past the varpart", F::PART_DATA_PAST_SEGMENT,
     F::PART_DATA_PAST_SEGMENT},
    {"segment[1].part[0].buffer_length", -1, "all ones", F::NEGATIVE_BUFFER_LENGTH,
     F::NEGATIVE_BUFFER_LENGTH},
};

// The sample with the malformation's field patched.
Bytes malformed(const Malformation& m) {
  Bytes bytes = sampleReply();
  testing::patchField(bytes, m.field, m.value);
  return bytes;
}

TEST(MalformedReplies, EveryLengthAndCountFieldOutOfRange) {
  for (const Malformation& m : MALFORMATIONS) {
    const Bytes bytes = malformed(m);
    const std::string name = std::string(m.field) + " " + m.what;
    const LayoutFault views = walked(bytes);
    const LayoutFault validation = validated(bytes).fault;
    EXPECT_EQ(views, m.views) << name << ": " << layoutFaultText(views);
    EXPECT_EQ(validation, m.validation) << name << ": " << layoutFaultText(validation);
  }
}

// The test server's codec, an independent reading of the protocol
// (testing/codec_bridge.py), refuses the malformed replies that validation
// refuses and reads the same segments, parts and entries in the others.
TEST(MalformedReplies, TheTestServersCodecReadsThemAsValidationDoes) {
  std::vector<Bytes> replies;
  for (const Malformation& m : MALFORMATIONS) replies.push_back(malformed(m));
  const std::vector<std::string> theirs = testing::codecReadingsOf(replies);
  ASSERT_EQ(theirs.size(), replies.size()) << (theirs.empty() ? "" : theirs.back());
  for (std::size_t i = 0; i < replies.size(); ++i) {
    std::vector<std::uint8_t> exact(replies[i].begin(), replies[i].end());
    EXPECT_EQ(testing::readReply(exact), testing::comparedLines(theirs[i]))
        << MALFORMATIONS[i].field << " " << MALFORMATIONS[i].what;
  }
}

TEST(MalformedReplies, EveryTruncation) {
  const Bytes bytes = sampleReply();
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    const LayoutFault expected =
        n < PacketHeader::SIZE ? LayoutFault::NO_PACKET_HEADER : LayoutFault::VARPART_PAST_BUFFER;
    EXPECT_EQ(walked(cut), expected) << n;
    EXPECT_EQ(validated(cut).fault, expected) << n;
    // Cut as well in the varpart length: the views refuse every such frame
    // or find it ends early; validation lets only the last 7 pad bytes go.
    if (n < PacketHeader::SIZE) continue;
    testing::patchField(cut, "varpart_length", static_cast<std::int64_t>(n - PacketHeader::SIZE));
    EXPECT_NE(walked(cut), LayoutFault::NONE) << n;
    EXPECT_EQ(validated(cut).fault == LayoutFault::NONE, n >= bytes.size() - 7) << n;
  }
}

// ReplyPartWalk and PartCursor hand out the same parts of every segment,
// and the connection's segment view finds (from the parts it keeps) the
// part findReplyPart finds, for every kind met and two that are not.
void expectSameWalks(Bytes bytes) {
  const Packet packet(bytes.data(), bytes.size());
  for (SegmentCursor segments(packet); segments.next();) {
    PartCursor cursor(segments.segment());
    ReplyPartWalk walk(segments.segment());
    std::vector<std::uint8_t> kinds = {0, 255};
    for (bool more = true; more;) {
      more = cursor.next();
      ASSERT_EQ(walk.next(), more);
      if (more) {
        ASSERT_EQ(walk.getHeader(), cursor.part().getHeader());
        kinds.push_back(walk.getPartKind());
      }
    }
    const ORVEX::ReplySegment view(segments.segment(), nullptr);
    for (const std::uint8_t kind : kinds) {
      ASSERT_EQ(view.findPart(kind).getHeader(),
                findReplyPart(segments.segment(), kind).getHeader())
          << "kind " << int{kind};
    }
  }
}

TEST(MalformedReplies, EveryByteValueAtEveryByteOfTheFramingFieldsStaysInside) {
  // Not each of these is refused (many values are sound); none may make a
  // reader look outside the bytes, the reply step's part walk follows the
  // part cursor, and every reply validation passes walks without a fault
  // (validated checks that).
  const Bytes sound = sampleReply();
  const char* const fields[] = {
      "varpart_length",        "segment_count",     "segment[0].length",
      "segment[0].part_count", "segment[1].length", "segment[1].part_count",
  };
  const char* const parts[] = {"segment[0].part[0].", "segment[0].part[1].", "segment[1].part[0]."};
  const char* const partFields[] = {"kind", "argument_count", "big_argument_count",
                                    "buffer_length"};
  std::vector<testing::FieldAt> at;
  for (const char* f : fields) at.push_back(testing::locateField(sound, f));
  for (const char* p : parts) {
    for (const char* f : partFields) at.push_back(testing::locateField(sound, std::string(p) + f));
  }
  int viewFaults = 0;
  int refused = 0;
  for (const testing::FieldAt& field : at) {
    ASSERT_NE(field.width, 0);
    for (std::size_t b = field.offset; b < field.offset + static_cast<std::size_t>(field.width);
         ++b) {
      for (int v = 0; v < 256; ++v) {
        Bytes bytes = sound;
        bytes[b] = static_cast<std::uint8_t>(v);
        viewFaults += walked(bytes) != LayoutFault::NONE;
        expectSameWalks(bytes);  // before validation mends anything
        refused += validated(bytes).fault != LayoutFault::NONE;
      }
    }
  }
  EXPECT_GT(viewFaults, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace Communication::Protocol
