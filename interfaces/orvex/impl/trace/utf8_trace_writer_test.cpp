#include "interfaces/orvex/impl/trace/utf8_trace_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing_support/hex_text.h"
#include "zqt/base/ostream.h"

namespace support {
namespace {

using testing_support::Bytes;
using testing_support::unhex;

// Records every piece the stream hands to its buffer.
class PieceBuffer : public zqtc::basic_streambuf<char> {
 public:
  std::vector<std::string> pieces;
  std::string text() const {
    std::string all;
    for (const std::string& p : pieces) all += p;
    return all;
  }

 protected:
  zqtc::streamsize xsputn(const char* s, zqtc::streamsize n) override {
    pieces.emplace_back(s, static_cast<std::size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      pieces.emplace_back(1, traits_type::to_char_type(c));
    }
    return c;
  }
};

template <class Iterator>
std::string written(const Bytes& data, std::uint64_t maxCharacters,
                    std::vector<std::string>* pieces = nullptr) {
  PieceBuffer buffer;
  zqtc::ostream out(&buffer);
  writeAsUTF8(out, Iterator(data.data(), data.size()), maxCharacters);
  if (pieces != nullptr) *pieces = buffer.pieces;
  return testing_support::upperHex(buffer.text().data(), buffer.text().size());
}

Bytes ascii(const char* text) { return Bytes(text, text + std::char_traits<char>::length(text)); }

TEST(WriteAsUTF8, EachSourceKind) {
  EXPECT_EQ(written<ASCIIIterator>(unhex("61 E9 FF 80"), 0), "61C3A9C3BFC280");
  EXPECT_EQ(written<UCS2BEIterator>(unhex("0061 00E9 4E2D D83D DE00"), 0),
            "61C3A9E4B8ADEDA0BDEDB880");  // pairs are not combined
  EXPECT_EQ(written<UCS2LEIterator>(unhex("6100 E900"), 0), "61C3A9");
  EXPECT_EQ(written<UCS4BEIterator>(unhex("FFFFFFFF"), 0), "EFBFBD");
  EXPECT_EQ(written<UCS4LEIterator>(unhex("00F60100 00002000"), 0), "F09F9880F888808080");
  EXPECT_EQ(written<CESU8Iterator>(unhex("61 EDA0BD EDB880 62"), 0), "61F09F988062");
  // Malformed CESU-8 ends the output.
  EXPECT_EQ(written<CESU8Iterator>(unhex("61 EDB880 62"), 0), "61");
}

TEST(WriteAsUTF8, MaximumCharacters) {
  EXPECT_EQ(written<ASCIIIterator>(ascii("abcdef"), 3), testing_support::upperHex(ascii("abc...")));
  EXPECT_EQ(written<ASCIIIterator>(ascii("abcdef"), 0), testing_support::upperHex(ascii("abcdef")));
  EXPECT_EQ(written<ASCIIIterator>(ascii("abcdef"), 6), testing_support::upperHex(ascii("abcdef")));
  // A CESU-8 pair counts as one character.
  EXPECT_EQ(written<CESU8Iterator>(unhex("EDA0BD EDB880 62 63"), 2),
            "F09F988062"
            "2E2E2E");
  EXPECT_EQ(written<UCS2BEIterator>(unhex("0061 0062 0063"), 2),
            "6162"
            "2E2E2E");
}

TEST(WriteAsUTF8, PiecesOfAtMost128BytesWithWholeCharacters) {
  Bytes text;
  for (int i = 0; i < 100; ++i) {
    text.push_back(0x4E);
    text.push_back(0x2D);
  }
  std::vector<std::string> pieces;
  const std::string all = written<UCS2BEIterator>(text, 0, &pieces);
  EXPECT_EQ(all.size(), 2u * 300);
  ASSERT_GT(pieces.size(), 1u);
  for (const std::string& p : pieces) {
    EXPECT_LE(p.size(), 128u);
    EXPECT_EQ(p.size() % 3, 0u);
  }
}

}  // namespace
}  // namespace support
