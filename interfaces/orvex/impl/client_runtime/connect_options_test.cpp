// The CONNECTOPTIONS part the client sends, as the test server's codec
// (testing/codec_bridge.py, an independent reading of the protocol) reads
// it from a CONNECT request: every option in its order with its type and
// value, for the property sets that change what is written.
#include "interfaces/orvex/impl/client_runtime/connect_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/protocol/request_packet.h"
#include "interfaces/orvex/impl/protocol/request_segment.h"
#include "interfaces/orvex/impl/protocol/testing/codec_bridge_runner.h"
#include "interfaces/orvex/impl/transport/connection_uri.h"
#include "testing_support/hex_text.h"
#include "zqt/base/allocator.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;

std::string hexText(const std::string& bytes) { return testing_support::upperHex(bytes); }

// The codec's lines of one option.
std::string boolean(int id, bool value) {
  return "option " + std::to_string(id) + " 28 " + (value ? "1" : "0");
}
std::string integer(int id, std::int64_t value) {
  return "option " + std::to_string(id) + " 3 " + std::to_string(value);
}
std::string text(int id, const std::string& value, int type = 29) {
  return "option " + std::to_string(id) + " " + std::to_string(type) + " " + hexText(value);
}

// What one CONNECTOPTIONS part is written from.
struct Fill {
  std::string properties;  // the URI's options
  const char* applicationUser = nullptr;
  const char* localAddress = "10.1.2.3";
};

// One CONNECT request of `size` bytes with one segment per fill, each with
// the options written for it; the fills' results in `statuses`.
std::vector<std::uint8_t> connectRequest(const std::vector<Fill>& fills,
                                         std::vector<std::int32_t>* statuses,
                                         std::size_t size = 65536) {
  zqtc::allocator& allocator = zqtc::allocator::get_malloc_allocator();
  std::vector<std::uint8_t> buffer(size, 0);
  P::RequestPacket packet(buffer.data(), buffer.size());
  packet.reset(buffer.size());
  for (const Fill& fill : fills) {
    const std::string uri = "vexa:remote://db:30015/" + fill.properties;
    const ConnectionURI parsed(uri.c_str(), allocator);
    P::RequestSegment segment = packet.addSegment(66);
    P::Part raw = segment.addPart(static_cast<std::uint8_t>(P::PartKind::CONNECTOPTIONS));
    P::ConnectOptionsPart part(raw);
    ConnectOptionsSource source;
    source.properties = &parsed;
    source.applicationUser = fill.applicationUser;
    source.localAddress = fill.localAddress;
    source.osUserName = "osuser";
    statuses->push_back(fillConnectOptions(source, part));
    segment.closePart(part);
  }
  buffer.resize(32 + packet.getVarpartLength());
  return buffer;
}

// The option lines the codec reads from each segment of the request (a
// first group with its complaint when it refuses the request).
std::vector<std::vector<std::string>> optionLines(const std::vector<std::uint8_t>& request) {
  const std::string description = P::testing::codecDescriptionOf(
      testing_support::Bytes(request.begin(), request.end()), "describe-request");
  std::vector<std::vector<std::string>> complaints;
  std::vector<std::vector<std::string>> segments;
  std::size_t at = 0;
  while (at < description.size()) {
    const std::size_t end = description.find('\n', at);
    const std::string line = description.substr(at, end - at);
    if (line.rfind("segment ", 0) == 0) segments.emplace_back();
    if (line.rfind("refused", 0) == 0 || line.rfind("bridge", 0) == 0) {
      complaints.push_back({line});
    } else if (line.rfind("option ", 0) == 0 && !segments.empty()) {
      segments.back().push_back(line);
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  // The complaints come first, the last one foremost.
  std::reverse(complaints.begin(), complaints.end());
  for (std::vector<std::string>& segment : segments) complaints.push_back(std::move(segment));
  return complaints;
}

// The option lines of one fill.
std::vector<std::string> optionLines(const Fill& fill, std::int32_t* status) {
  std::vector<std::int32_t> statuses;
  const std::vector<std::vector<std::string>> lines =
      optionLines(connectRequest({fill}, &statuses));
  *status = statuses.at(0);
  return lines.empty() ? std::vector<std::string>{} : lines[0];
}

// What an empty property set gives, with FlagSet1, the heartbeat option
// and the trailing options chosen by the case.
std::vector<std::string> baseline(const std::vector<std::string>& afterArrays,
                                  const std::string& osUser, std::int32_t compression,
                                  const std::vector<std::string>& heartbeat,
                                  std::int32_t flagSet1) {
  std::vector<std::string> lines = {boolean(2, false), integer(12, 1), integer(23, 8),
                                    boolean(10, false)};
  lines.insert(lines.end(), afterArrays.begin(), afterArrays.end());
  for (const std::string& l :
       {integer(41, 2), integer(42, 0), boolean(14, true), boolean(40, true), boolean(47, true),
        boolean(30, false), integer(17, 6), text(32, osUser), boolean(35, true), boolean(43, true),
        boolean(39, true), text(44, "2.5.86.1591211272"), integer(46, 9), integer(34, 1)}) {
    lines.push_back(l);
  }
  if (compression != 0) lines.push_back(integer(49, compression));
  lines.push_back(integer(48, 3));
  lines.push_back(boolean(50, true));
  lines.insert(lines.end(), heartbeat.begin(), heartbeat.end());
  lines.push_back(integer(53, flagSet1));
  lines.push_back(text(55, "10.1.2.3"));
  return lines;
}

TEST(ConnectOptionsTest, NoPropertiesGiveTheDefaultOptionsInOrder) {
  std::int32_t status = -1;
  EXPECT_EQ(optionLines(Fill{}, &status), baseline({}, "osuser", 0x100, {integer(56, 0)}, 0xC9F));
  EXPECT_EQ(status, CONNECT_OPTIONS_WRITTEN);
  // The application user stands in for the process's user, and a local
  // address that is not known is not sent.
  std::vector<std::string> withUser = baseline({}, "appuser", 0x100, {integer(56, 0)}, 0xC9F);
  withUser.pop_back();
  EXPECT_EQ(optionLines(Fill{"", "appuser", ""}, &status), withUser);
}

TEST(ConnectOptionsTest, PropertiesChangeTheirOptions) {
  struct Case {
    const char* properties;
    std::vector<std::pair<std::string, std::string>> replaced;  // baseline line, new lines
  };
  // Each case names the baseline lines it replaces ("" adds after the
  // named line, "-" removes it).
  const std::string heartbeat = integer(56, 0);
  const Case cases[] = {
      {"DATAFORMATSUPPORT=3", {{integer(12, 1), integer(12, 3)}, {integer(23, 8), "-"}}},
      {"DATAFORMATSUPPORT=5", {{integer(23, 8), integer(23, 5)}}},
      {"DATAFORMATSUPPORT=2", {{integer(23, 8), "-"}}},
      {"DATAFORMATSUPPORT=257", {{integer(23, 8), integer(23, 1)}}},  // one byte: 1
      {"SYSTEMREPLICATION_PROTOCOL_VERSION=7", {}},
      {"SYSTEMREPLICATION_PROTOCOL_VERSION=NO", {{integer(41, 2), integer(41, 0)}}},
      {"SYSTEMREPLICATION_PROTOCOL_VERSION=1", {{integer(41, 2), integer(41, 1)}}},
      // Read in any base, as the connection reads it.
      {"SYSTEMREPLICATION_PROTOCOL_VERSION=0x1", {{integer(41, 2), integer(41, 1)}}},
      // Beyond the int range the number stays at its largest: no format.
      {"DATAFORMATSUPPORT=4294967299", {{integer(23, 8), "-"}}},
      {"SYSTEMREPLICATION_ANCHOR_SYSTEMTYPE=3", {{integer(42, 0), integer(42, 3)}}},
      {"SYSTEMREPLICATION_ANCHOR_SYSTEMTYPE=4", {}},
      {"CLIENTSIDE_ENCRYPTION_PROTOCOL_VERSION=false", {{integer(48, 3), integer(48, 0)}}},
      {"CLIENTSIDE_ENCRYPTION_PROTOCOL_VERSION=9", {}},
      {"COMPRESS=TRUE", {{integer(49, 0x100), integer(49, 0x300)}}},
      {"COMPRESS=FALSE&COMPRESSLOCAL=TRUE", {{integer(49, 0x100), "-"}}},
      {"COMPRESSLOCAL=yes", {{integer(49, 0x100), integer(49, 0x700)}}},
      {"STALE_PARAMETER_REEXECUTE=0", {{boolean(50, true), "-"}}},
      {"HEARTBEATTIME=0", {{heartbeat, "-"}, {integer(53, 0xC9F), integer(53, 0x9F)}}},
      {"WEBSOCKETURL=/ws", {{heartbeat, "-"}, {integer(53, 0xC9F), integer(53, 0x9F)}}},
      {"HEARTBEATSENDER=client", {{heartbeat, "-"}}},
      {"HEARTBEATSENDER=SERVER&HEARTBEATTIME=60",
       {{heartbeat, integer(56, 60)}, {integer(53, 0xC9F), integer(53, 0x9F)}}},
      {"TABLEINPUTPARAMETERSUPPORT=1", {{integer(53, 0xC9F), integer(53, 0xE9F)}}},
      {"SESSIONVARIABLE:APPLICATIONUSER=sv", {{text(32, "osuser"), text(32, "sv")}}},
      {"DATABASENAME=DB1", {{integer(46, 9), text(45, "DB1")}, {"+", integer(46, 9)}}},
      {"NETWORKGROUP=ng", {{text(55, "10.1.2.3"), text(54, "ng")}, {"+", text(55, "10.1.2.3")}}},
      {"NONTRANSACTIONALPREPARE=TRUE", {{boolean(30, false), boolean(30, true)}}},
      {"CONNECTOPTIONS_ORIGINAL_ANCHORCONNID=abc", {}},
  };
  std::vector<Fill> fills;
  for (const Case& c : cases) fills.push_back(Fill{c.properties});
  std::vector<std::int32_t> statuses;
  const std::vector<std::vector<std::string>> written =
      optionLines(connectRequest(fills, &statuses));
  ASSERT_EQ(written.size(), std::size(cases)) << (written.empty() ? "" : written[0][0]);
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    std::vector<std::string> expected = baseline({}, "osuser", 0x100, {heartbeat}, 0xC9F);
    std::size_t last = 0;
    for (const auto& [line, replacement] : c.replaced) {
      if (line == "+") {  // inserted after the line replaced just before
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(last) + 1, replacement);
        continue;
      }
      std::size_t i = 0;
      while (i < expected.size() && expected[i] != line) ++i;
      ASSERT_LT(i, expected.size()) << c.properties << ": " << line;
      last = i;
      if (replacement == "-") {
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        expected[i] = replacement;
      }
    }
    EXPECT_EQ(written[n], expected) << c.properties;
    EXPECT_EQ(statuses[n], CONNECT_OPTIONS_WRITTEN) << c.properties;
  }
}

TEST(ConnectOptionsTest, OptionalOptionsStandInTheirPlaces) {
  std::int32_t status = -1;
  const std::string rowSlots(reinterpret_cast<const char*>(rowSlotImageTypeSet()), 32);
  const std::vector<std::string> between = {integer(52, 17),   integer(51, 30),  boolean(10, false),
                                            text(3, "de_DE"),  boolean(5, true), integer(15, 2),
                                            boolean(13, true), boolean(38, true)};
  std::vector<std::string> expected = {boolean(2, true), integer(12, 1), integer(23, 8)};
  expected.insert(expected.end(), between.begin(), between.end());
  for (const std::string& l : {integer(41, 2),
                               integer(42, 0),
                               boolean(14, true),
                               boolean(40, true),
                               boolean(47, true),
                               boolean(30, false),
                               integer(17, 6),
                               boolean(22, true),
                               boolean(25, true),
                               text(33, rowSlots, 33),
                               boolean(27, true),
                               integer(29, 99),
                               text(32, "osuser"),
                               boolean(35, true),
                               boolean(43, true),
                               boolean(39, true),
                               text(44, "2.5.86.1591211272"),
                               integer(46, 9),
                               integer(34, 1),
                               integer(49, 0x100),
                               integer(48, 3),
                               boolean(50, true),
                               integer(56, 0),
                               integer(53, 0xC9F),
                               text(55, "10.1.2.3")}) {
    expected.push_back(l);
  }
  EXPECT_EQ(
      optionLines(Fill{"COMPLETEARRAYEXECUTION=yes&CONNECTOPTIONS_ORIGINAL_ANCHORCONNID=17&"
                       "CONNECTOPTIONS_RECONNECTTIMEOUT=30&LOCALE=de_DE&DISTRIBUTION=Statement&"
                       "VARCHARMODE=brisc&CACHEDVIEWTS=TRUE&TABLEOUTPUTPARAMETERSUPPORT=1&"
                       "DESCRIBETABLEOUTPUTPARAMETER=1&ROWSLOTIMAGERESULT=1&SCROLLABLERESULT=1&"
                       "ASSOCIATEDCONNECTIONID=99"},
                  &status),
      expected);
  EXPECT_EQ(status, CONNECT_OPTIONS_WRITTEN);
  // The type set: bits 2, 3, 5, 6, 7, 9, 11, 13, 29, 30, 33, 35 and 61.
  EXPECT_EQ(hexText(rowSlots),
            "EC2A0060"
            "0A000020" +
                std::string(48, '0'));
}

TEST(ConnectOptionsTest, FlagSet1AndDistributionModes) {
  zqtc::allocator& allocator = zqtc::allocator::get_malloc_allocator();
  const std::pair<const char*, std::int32_t> flags[] = {
      {"", 0xC9F},
      {"tableInputParameterSupport=TRUE", 0xE9F},
      {"HEARTBEATTIME=0&TABLEINPUTPARAMETERSUPPORT=1", 0x29F},
      {"HEARTBEATSENDER=SERVER", 0x9F},
      {"HEARTBEATSENDER=Client", 0xC9F},
      {"HEARTBEATSENDER=other", 0x9F},
      {"WEBSOCKETURL=x&HEARTBEATSENDER=CLIENT", 0x9F},
  };
  for (const auto& [properties, expected] : flags) {
    const std::string uri = std::string("vexa:remote://h:1/") + properties;
    EXPECT_EQ(connectFlagSet1(ConnectionURI(uri.c_str(), allocator)), expected) << properties;
  }
  const std::pair<const char*, std::int32_t> modes[] = {{"", 0},
                                                        {"DISTRIBUTION=STATEMENT_ONLY", 2},
                                                        {"DISTRIBUTION=statement", 2},
                                                        {"DISTRIBUTION=Connection", 1},
                                                        {"DISTRIBUTION=ALL", 3},
                                                        {"DISTRIBUTION=off", 0}};
  for (const auto& [properties, expected] : modes) {
    const std::string uri = std::string("vexa:remote://h:1/") + properties;
    EXPECT_EQ(distributionModeOf(ConnectionURI(uri.c_str(), allocator)), expected) << properties;
  }
}

TEST(ConnectOptionsTest, OptionsThatDoNotFitAreReportedAndNeverHalfWritten) {
  // Too small for every option: the part ends after the last whole option
  // and the codec reads every option it holds.
  for (const std::size_t size : {std::size_t{96}, std::size_t{150}, std::size_t{203}}) {
    std::vector<std::int32_t> statuses;
    const std::vector<std::vector<std::string>> lines =
        optionLines(connectRequest({Fill{"LOCALE=" + std::string(40, 'l')}}, &statuses, size));
    EXPECT_EQ(statuses.at(0), CONNECT_OPTIONS_NO_ROOM) << size;
    ASSERT_EQ(lines.size(), 1u) << size;
    ASSERT_FALSE(lines[0].empty()) << size;
    for (const std::string& line : lines[0]) {
      EXPECT_EQ(line.rfind("option ", 0), 0u) << size << ": " << line;
    }
  }
  // A text longer than an option can carry is refused the same way.
  std::vector<std::int32_t> statuses;
  connectRequest({Fill{"DATABASENAME=" + std::string(40000, 'd')}}, &statuses, 90000);
  EXPECT_EQ(statuses.at(0), CONNECT_OPTIONS_NO_ROOM);
}

TEST(ConnectOptionsTest, NoChannelWritesNothing) {
  std::vector<std::uint8_t> buffer(512, 0);
  P::RequestPacket packet(buffer.data(), buffer.size());
  packet.reset(buffer.size());
  P::RequestSegment segment = packet.addSegment(66);
  P::ConnectOptionsPart part(
      segment.addPart(static_cast<std::uint8_t>(P::PartKind::CONNECTOPTIONS)));
  EXPECT_EQ(fillConnectOptions(ConnectOptionsSource{}, part), CONNECT_OPTIONS_WRITTEN);
  EXPECT_EQ(part.getArgumentCount(), 0);
  EXPECT_EQ(part.getBufferLength(), 0);
}

}  // namespace
}  // namespace ORVEX
