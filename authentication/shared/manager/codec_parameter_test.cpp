// The token codec: every length-header form and count form the reader
// takes, every reader failure with its trace, the writer's encodings and
// refusals, round trips writer -> reader, and a trace that never shows the
// bytes of a parameter.
#include "authentication/shared/manager/codec_parameter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "authentication/shared/manager/codec_parameter_reader.h"
#include "authentication/shared/manager/testing/token_bytes.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/common/testing/raised_message.h"
#include "crypto/shared/common/testing/trace_capture.h"
#include "testing_support/hex_text.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/zqt_except.h"

namespace Authentication {
namespace {

using testing::contentsOf;
using testing_support::unhexString;

std::vector<std::string> readAll(const std::string& token, bool& ok) {
  CodecParameterList views;
  ok = CodecParameterReader::read(token.data(), token.size(), views);
  return contentsOf(views);
}

TEST(CodecReader, AcceptsEveryCountAndLengthHeaderForm) {
  const std::string b245(245, 'a'), b248(248, 'b'), b300(300, 'c');
  struct Case {
    const char* what;
    std::string token;
    std::vector<std::string> parameters;
  };
  const Case cases[] = {
      {"one empty parameter, 3 bytes", unhexString("01 00 00"), {""}},
      {"two parameters", unhexString("02 00 02 41 42 00"), {"AB", ""}},
      {"count in the first byte", unhexString("03 00 01 41 00 01 42"), {"A", "", "B"}},
      {"count in the second byte", unhexString("00 03 01 41 00 01 42"), {"A", "", "B"}},
      {"1-byte header 0xF5", unhexString("01 00 F5") + b245, {b245}},
      {"1-byte header 0xF8 is 248", unhexString("01 00 F8") + b248, {b248}},
      {"0xFF high byte first", unhexString("01 00 FF 01 2C") + b300, {b300}},
      {"0xF6 low byte first", unhexString("01 00 F6 2C 01") + b300, {b300}},
      {"0xF7 four bytes low first", unhexString("01 00 F7 2C 01 00 00") + b300, {b300}},
      {"nested token as one parameter",
       unhexString("02 00 01 58 04 01 00 01 41"),
       {"X", unhexString("01 00 01 41")}},
  };
  for (const Case& c : cases) {
    bool ok = false;
    EXPECT_EQ(readAll(c.token, ok), c.parameters) << c.what;
    EXPECT_TRUE(ok) << c.what;
  }
}

TEST(CodecReader, ANestedTokenIsReadBySecondCallIntoTheSameBytes) {
  const std::string token = unhexString("02 00 01 58 07 02 00 01 41 02 42 43");
  CodecParameterList outer;
  ASSERT_TRUE(CodecParameterReader::read(token.data(), token.size(), outer));
  const Crypto::Buffer& nested = outer[1];
  CodecParameterList inner;
  ASSERT_TRUE(CodecParameterReader::read(nested.data(), nested.size(), inner));
  EXPECT_EQ(contentsOf(inner), (std::vector<std::string>{"A", "BC"}));
  const Crypto::Buffer& first = inner[0];
  EXPECT_EQ(reinterpret_cast<const char*>(first.data()), token.data() + 8);
}

TEST(CodecReader, RefusesEveryMalformedTokenWithItsTrace) {
  const std::string tooBig = unhexString("01 00") + std::string(kMaxTokenSize - 1, '\0');
  struct Case {
    const char* what;
    std::string token;
    const char* trace;
  };
  const Case cases[] = {
      {"two bytes", unhexString("01 00"), "too small (actual=2 min=3)"},
      {"above 1 MiB", tooBig, "too big (actual=1048577 max=1048576)"},
      {"both count bytes set", unhexString("01 01 00"), "paramCount > 255 (data=0x0101)"},
      {"count 0 with a parameter", unhexString("00 00 00"), "(counted=1 header=0)"},
      {"trailing bytes", unhexString("01 00 00 00"), "(counted=2 header=1)"},
      {"count above the parameters", unhexString("02 00 00"), "(counted=1 expected=2)"},
      {"0xFF header cut off", unhexString("01 00 FF 01"), "rest of token to short (remaining=2)"},
      {"0xF6 header cut off", unhexString("02 00 00 F6"), "can't extract param[1] length"},
      {"0xF7 header cut off", unhexString("01 00 F7 01 00 00"), "(remaining=4)"},
      {"data beyond the end", unhexString("01 00 05 41"), "exceeds tokenLength (length=5"},
      {"a 4 GiB length", unhexString("01 00 F7 FF FF FF FF 41"), "(length=4294967295"},
      {"0xFF length past the end", unhexString("01 00 FF 00 02 41"), "(length=2 remaining=1)"},
  };
  for (const Case& c : cases) {
    const Crypto::testing::TraceCapture trace(TRACE_AUTHENTICATION,
                                              Diagnose::TraceTopic::DebugFull);
    bool ok = true;
    readAll(c.token, ok);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_TRUE(trace.contains(Crypto::testing::TraceCapture::anyLevel, c.trace))
        << c.what << ": " << ::testing::PrintToString(trace.texts());
  }
  CodecParameterList views;
  EXPECT_FALSE(CodecParameterReader::read(nullptr, 10, views));
}

TEST(CodecReader, AFaultInsideANestedListIsFoundByTheSecondRead) {
  // The outer token is sound; its second parameter claims three inner
  // parameters but holds two.
  const std::string token = unhexString("02 00 01 58 05 03 00 01 41 00");
  CodecParameterList outer;
  ASSERT_TRUE(CodecParameterReader::read(token.data(), token.size(), outer));
  const Crypto::Buffer& nested = outer[1];
  CodecParameterList inner;
  EXPECT_FALSE(CodecParameterReader::read(nested.data(), nested.size(), inner));
}

TEST(CodecReader, TheTraceShowsTheLayoutButNeverTheBytesOfAParameter) {
  const std::string secret = "Pa55-w0rd:cookie";
  const std::string token = unhexString("02 00 01 58") + std::string(1, '\x10') + secret;
  const Crypto::testing::TraceCapture trace(TRACE_AUTHENTICATION_CODEC,
                                            Diagnose::TraceTopic::DebugFull, &TRACE_AUTHENTICATION);
  bool ok = false;
  readAll(token, ok);
  ASSERT_TRUE(ok);
  std::string all;
  for (const std::string& t : trace.texts()) all += t + "\n";
  EXPECT_NE(all.find("param[1] offset=4 headerSize=1 length=16"), std::string::npos) << all;
  const std::string secretHex = testing_support::lowerHex(secret);  // as a dump would print it
  EXPECT_EQ(all.find("Pa55"), std::string::npos) << all;
  EXPECT_EQ(all.find(secretHex.substr(0, 8)), std::string::npos) << all;
}

std::string written(const CodecParameterCollection& token) {
  Crypto::DynamicBuffer buffer;
  token.write(buffer);
  return testing_support::upperHex(buffer.data(), buffer.size(), ' ');
}

TEST(CodecWriter, EncodesTheDocumentedForms) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  const std::string b245(245, 'a'), b246(246, 'b'), b300(300, 'c'), b65535(65535, 'd');
  struct Case {
    const char* what;
    std::vector<std::string> parameters;
    std::string prefix;  // of the written token in hex
  };
  const Case cases[] = {
      {"two parameters", {"AB", ""}, "02 00 02 41 42 00"},
      {"245 bytes: 1-byte header", {b245}, "01 00 F5 61"},
      {"246 bytes: 3-byte header", {b246}, "01 00 FF 00 F6 62"},
      {"300 bytes", {b300}, "01 00 FF 01 2C 63"},
      {"65535 bytes", {b65535}, "01 00 FF FF FF 64"},
  };
  for (const Case& c : cases) {
    CodecParameterCollection token(a);
    for (const std::string& p : c.parameters) token.addParameter(p.data(), p.size());
    EXPECT_EQ(written(token).substr(0, c.prefix.size()), c.prefix) << c.what;
  }

  CodecParameterCollection nested(a);
  nested.addParameter("X");
  nested.addCollection().addParameter("A");
  EXPECT_EQ(written(nested), "02 00 01 58 04 01 00 01 41");

  CodecParameterCollection emptyInside(a);
  emptyInside.addParameter("X");
  emptyInside.addCollection().addEmptyParameter();
  EXPECT_EQ(written(emptyInside), "02 00 01 58 03 01 00 00");

  CodecParameterCollection mixed(a);
  const zqtc::string text("str", a);
  Crypto::DynamicBuffer bytes(a);
  bytes.assign("buf", 3);
  mixed.addParameter(text);
  mixed.addParameter(bytes);
  mixed.addByte(0x7F);
  EXPECT_EQ(written(mixed), "03 00 03 73 74 72 03 62 75 66 01 7F");
}

TEST(CodecWriter, ABufferHoldsExactlyTheTokenWhateverItHeldBefore) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  Crypto::DynamicBuffer buffer(a);
  buffer.assign(std::string(100, 'z').data(), 100);
  CodecParameterCollection token(a);
  token.addParameter("A");
  token.write(buffer);
  EXPECT_EQ(testing_support::upperHex(buffer.data(), buffer.size(), ' '), "01 00 01 41");
}

TEST(CodecWriter, RefusesWhatTheFormatCannotHold) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  const std::string big(65536, 'x'), full(65535, 'y');
  using Crypto::testing::raisedMessage;
  const auto writeOf = [](const CodecParameterCollection& token) {
    return [&token] {
      Crypto::DynamicBuffer buffer;
      token.write(buffer);
    };
  };

  CodecParameterCollection empty(a);
  EXPECT_EQ(raisedMessage<zqtc::out_of_range>(writeOf(empty)), "no parameters to write");

  CodecParameterCollection many(a);
  for (int i = 0; i < 256; ++i) many.addEmptyParameter();
  EXPECT_EQ(raisedMessage<zqtc::out_of_range>(writeOf(many)),
            "too many parameters (>255) parameters to write");

  CodecParameterCollection tooLong(a);
  tooLong.addParameter(big.data(), big.size());
  EXPECT_EQ(raisedMessage<zqtc::out_of_range>(writeOf(tooLong)),
            "size of parameter bigger then 2 Bytes");

  CodecParameterCollection nullData(a);
  nullData.addParameter(nullptr, 3);
  EXPECT_EQ(raisedMessage<zqtc::null_pointer>(writeOf(nullData)), "empty pointer for parameter");

  // 15 full parameters and one of 65,501 bytes make 1,048,576 bytes; one
  // byte more is refused.
  for (const std::size_t last : {std::size_t{65501}, std::size_t{65502}}) {
    CodecParameterCollection huge(a);
    for (int i = 0; i < 15; ++i) huge.addParameter(full.data(), full.size());
    huge.addParameter(full.data(), last);
    const std::string message = raisedMessage<zqtc::out_of_range>(writeOf(huge));
    if (last == 65501) {
      EXPECT_EQ(message, "(nothing raised)");
    } else {
      EXPECT_EQ(message, "needed size bigger then max codec size: 1048577 > 1048576");
    }
  }

  // A nested list is one parameter: its body must fit the 3-byte header.
  CodecParameterCollection outer(a);
  outer.addParameter("X");
  CodecParameterCollection& inner = outer.addCollection();
  inner.addParameter(full.data(), full.size() - 5);  // body 2 + 3 + 65530 = 65535
  EXPECT_EQ(raisedMessage<zqtc::out_of_range>(writeOf(outer)), "(nothing raised)");
  inner.addEmptyParameter();
  EXPECT_EQ(raisedMessage<zqtc::out_of_range>(writeOf(outer)),
            "nested parameter list bigger then 2 Bytes");
}

// A random tree of parameters, written and read back level by level.
struct TreeNode {
  std::string bytes;               // a leaf
  std::vector<TreeNode> children;  // a nested list when not empty
};

void addTo(CodecParameterCollection& collection, const TreeNode& node) {
  if (node.children.empty()) {
    collection.addParameter(node.bytes.data(), node.bytes.size());
    return;
  }
  CodecParameterCollection& nested = collection.addCollection();
  for (const TreeNode& child : node.children) addTo(nested, child);
}

void expectReadsAs(const std::uint8_t* data, std::size_t length,
                   const std::vector<TreeNode>& nodes) {
  CodecParameterList views;
  ASSERT_TRUE(CodecParameterReader::read(data, length, views));
  ASSERT_EQ(views.size(), nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Crypto::Buffer& view = views[i];
    if (nodes[i].children.empty()) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.data()), view.size()),
                nodes[i].bytes);
    } else {
      expectReadsAs(view.data(), view.size(), nodes[i].children);
    }
  }
}

TEST(CodecRoundTrip, RandomTreesReadBackAsWritten) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  std::mt19937 random(20261216);
  const std::size_t lengths[] = {0, 1, 2, 244, 245, 246, 247, 255, 256, 1000, 4000};
  const auto leaf = [&] {
    TreeNode n;
    const std::size_t length = lengths[random() % std::size(lengths)];
    for (std::size_t i = 0; i < length; ++i) n.bytes += static_cast<char>(random());
    return n;
  };
  for (int round = 0; round < 60; ++round) {
    std::vector<TreeNode> top(1 + random() % 6);
    for (TreeNode& node : top) {
      if (random() % 3 == 0) {
        node.children.resize(1 + random() % 4);
        for (TreeNode& child : node.children) {
          child = leaf();
          if (random() % 4 == 0) child.children = {leaf(), leaf()};
        }
      } else {
        node = leaf();
      }
    }
    CodecParameterCollection token(a);
    for (const TreeNode& node : top) addTo(token, node);
    Crypto::DynamicBuffer buffer(a);
    token.write(buffer);
    EXPECT_EQ(buffer.size(), token.getEncodedSize());
    expectReadsAs(std::as_const(buffer).data(), buffer.size(), top);

    CodecParameterList views;  // re-sent views write the same bytes
    ASSERT_TRUE(CodecParameterReader::read(std::as_const(buffer).data(), buffer.size(), views));
    CodecParameterCollection again(a);
    again.addParameters(views);
    Crypto::DynamicBuffer copy(a);
    again.write(copy);
    EXPECT_TRUE(copy.isEqual(buffer)) << "round " << round;
  }
}

}  // namespace
}  // namespace Authentication
