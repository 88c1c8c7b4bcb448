// The reader of a reply's SESSION VARIABLE part: every variable up to the
// argument count, and nothing from the first malformed field on.
#include "interfaces/orvex/impl/protocol/session_variable_part.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"

namespace Communication::Protocol {
namespace {

using testing::PartBuffer;
using testing::unhex;

// The variables read, each "name=value;" or "name-;" for an unset one.
std::string readAll(PartBuffer& buffer) {
  SessionVariableReader reader(buffer.part());
  std::string printed;
  SessionVariableEntry entry;
  while (reader.next(entry)) {
    printed.append(reinterpret_cast<const char*>(entry.name), entry.nameLength);
    if (entry.isSet) {
      printed += '=';
      printed.append(reinterpret_cast<const char*>(entry.value), entry.valueLength);
    } else {
      printed += '-';
    }
    printed += ';';
  }
  EXPECT_FALSE(reader.next(entry)) << "a stopped reader stays stopped";
  return printed;
}

TEST(SessionVariableReader, ReadsUpToTheCountAndStopsAtAMalformedField) {
  const std::string name300(300, 'f');
  struct Case {
    const char* name;
    std::string dataHex;
    std::int32_t count;
    std::string read;
  };
  const Case cases[] = {
      {"SetAndUnset",
       "01580131"
       "0159FF",
       2, "X=1;Y-;"},
      {"EmptyValueIsSet", "015800", 1, "X=;"},
      {"NullNameIsTheEmptyName", "FF0131", 1, "=1;"},
      {"CountBelowTheArguments",
       "01580131"
       "0159FF",
       1, "X=1;"},
      {"CountAboveTheArguments", "01580131", 3, "X=1;"},
      {"NoCount", "01580131", 0, ""},
      {"TwoByteLength", "F62C01" + std::string(600, '6') + "0131", 1, name300 + "=1;"},
      {"FourByteLength",
       "F703000000414243"
       "FF",
       1, "ABC-;"},
      {"UnknownIndicatorStops",
       "01580131"
       "F80131",
       2, "X=1;"},
      {"ValueRunningPastTheDataStops",
       "01580131"
       "01590531",
       2, "X=1;"},
      {"NameRunningPastTheDataStops",
       "01580131"
       "0559",
       2, "X=1;"},
      {"MissingValueStops",
       "01580131"
       "0159",
       2, "X=1;"},
      {"CutTwoByteLengthStops", "F601", 1, ""},
      {"FourByteLengthAboveInt32Stops",
       "F7FFFFFFFF"
       "FF",
       1, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const testing::Bytes data = unhex(k.dataHex.c_str());
    PartBuffer buffer(data.size() + 8, data, k.count);
    EXPECT_EQ(readAll(buffer), k.read);
  }
}

// Only the part's buffer length is read: bytes behind it, even inside the
// buffer, are no variables.
TEST(SessionVariableReader, ReadsNothingBehindTheBufferLength) {
  const testing::Bytes data = unhex(
      "01580131"
      "0159FF");
  PartBuffer buffer(data.size(), data, 2);
  buffer.setLength(4);
  EXPECT_EQ(readAll(buffer), "X=1;");

  SessionVariableReader none{Part()};
  SessionVariableEntry entry;
  EXPECT_FALSE(none.next(entry));
}

}  // namespace
}  // namespace Communication::Protocol
