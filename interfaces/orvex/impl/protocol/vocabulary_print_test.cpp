// The printed names of the protocol vocabulary and the connect options
// printer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "interfaces/orvex/impl/protocol/connect_options_part.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/protocol/vocabulary_print.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "zqt/base/sstream.h"

namespace Communication::Protocol {
namespace {

template <class Print, class Value>
std::string printed(Print print, Value value) {
  zqtc_adp::stringstream out;
  print(out, value);
  const zqtc::string text = out.str();
  return std::string(text.data(), text.size());
}

TEST(VocabularyPrint, NamesAndFallbacks) {
  struct Case {
    std::string got;
    const char* expected;
  };
  const Case cases[] = {
      {printed(printSegmentKind, 2), "RETURN"},
      {printed(printSegmentKind, 9), "INVALID"},
      {printed(printMessageType, 4), "BRISC STREAM"},
      {printed(printMessageType, 91), "INSERT NEXT PARAMETER"},
      {printed(printMessageType, 1), "INVALID(1)"},
      {printed(printMessageType, 18), "INVALID(18)"},
      {printed(printPartKind, 11), "TRANSACTION ID"},
      {printed(printPartKind, 77), "INCOMPLETE PARAMETER"},
      {printed(printPartKind, 1), "INVALID(1)"},
      {printed(printPartKind, 255), "INVALID(255)"},
      {printed(printConnectOptionName, 35), "UpdateTopologyAnwhere"},
      {printed(printConnectOptionName, 57), "UNKNOWN(57)"},
      {printed(printConnectOptionName, 0), "UNKNOWN(0)"},
      {printed(printServiceType, 5), "ZOLT"},
      {printed(printServiceType, 6), "6"},
      {printed(printServiceType, -1), "-1"},
      {printed(printPartAttributes, 0), "()"},
      {printed(printPartAttributes, 0x20), ")"},
      {printed(printPartAttributes, 0x0A), "(NEXT_PACKET|ROW_NOT_FOUND)"},
      {printed(printPartAttributes, 0x1F),
       "(FIRST_PACKET|NEXT_PACKET|LAST_PACKET|RESULTSET_CLOSED|ROW_NOT_FOUND)"},
      {printed(printPartAttributes, 0x04), "(FIRST_PACKET)"},
      {printed(printPartAttributes, 0x08), "(ROW_NOT_FOUND)"},
      {printed(printCommandOptions, 0x21), "(SELFETCH_OFF|SCROLLABLE_CURSOR)"},
      {printed(printCommandOptions, 0x04), "(NO_RESULTSET_CLOSE)"},
      {printed(printCommandOptions, 0x48), "(HOLD_OVER_COMMIT|HOLD_OVER_ROLLBACK)"},
      {printed(printCommandOptions, 0x80), ")"},
      {printed(printFlagSet1, 0x401), "\n\t\tHoldCursorOverRollbackSupported\n\t\tSupportIdlePing"},
      {printed(printFlagSet1, 0), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(VocabularyPrint, TablesHoldEveryListedValue) {
  int partKinds = 0;
  int messageTypes = 0;
  int connectOptions = 0;
  for (int v = 0; v < 256; ++v) {
    const auto b = static_cast<std::uint8_t>(v);
    partKinds += partKindName(b) != nullptr;
    messageTypes += messageTypeName(b) != nullptr;
    connectOptions += connectOptionName(b) != nullptr;
  }
  EXPECT_EQ(partKinds, 60);
  EXPECT_EQ(messageTypes, 39);
  EXPECT_EQ(connectOptions, 56);
}

TEST(VocabularyPrint, ConnectOptionsPart) {
  testing::PacketBuilder b(256);
  Segment s = b.addReplySegment(2, 0);
  ConnectOptionsPart part(b.addPart(s, 42));
  using CO = ConnectOptionsEnum;
  part.addIntOption(CO::FlagSet1, 0x401);
  part.addBooleanOption(CO::KtxEnabled, true);
  part.addStringOption(CO::FullVersionString, "2.00", 4);
  part.addStringOption(CO::DatabaseName, "", 0);
  part.addBigIntOption(CO::OSUser, 1);
  part.addIntOption(57, -1);
  part.addBooleanOption(CO::CachedViewProperty, false);
  part.setArgumentCount(7);
  zqtc_adp::stringstream out;
  printConnectOptionsPart(out, part);
  const zqtc::string text = out.str();
  EXPECT_EQ(std::string(text.data(), text.size()),
            "\tFlagSet1: 1025 (0x401)\n\t\tHoldCursorOverRollbackSupported\n\t\tSupportIdlePing\n"
            "\tKtxEnabled: true\n"
            "\tFullVersionString: 2.00\n"
            "\tDatabaseName: \n"
            "\tOSUser: UNEXPECTED TYPECODE(4)\n"
            "\tUNKNOWN(57): -1 (0xffffffff)\n"
            "\tCachedViewProperty: false\n");

  // An invalid type code ends the walk instead of repeating the option.
  testing::PacketBuilder c(128);
  Segment t = c.addReplySegment(2, 0);
  ConnectOptionsPart bad(c.addPart(t, 42));
  bad.addIntOption(CO::ConnectionID, 7);
  bad.addInt1(3);
  bad.addInt1(2);  // type 2: no option carries it
  bad.addInt1(0);
  bad.setArgumentCount(3);
  zqtc_adp::stringstream badOut;
  printConnectOptionsPart(badOut, bad);
  const zqtc::string badText = badOut.str();
  EXPECT_EQ(std::string(badText.data(), badText.size()),
            "\tConnectionID: 7 (0x7)\n\tClientLocale: UNEXPECTED TYPECODE(2)\n");
}

}  // namespace
}  // namespace Communication::Protocol
