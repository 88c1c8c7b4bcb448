// The options reply processing reads from a TRANSACTION FLAGS part in one
// walk, against a search for each option of its own (findOptionId, then
// getInt at the option found) over part layouts with the options missing,
// repeated, after an option cut short and with values cut short.
#include "interfaces/orvex/impl/connection/transaction_flag_options.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"

namespace ORVEX::Session {
namespace {

namespace P = Communication::Protocol;

// What one search for each option gives.
struct Searched {
  explicit Searched(const P::Part& flags) {
    if (!flags.isValid()) return;
    P::OptionsPartBase ddl(flags);
    ddlAutocommitPresent = ddl.findOptionId(TransactionFlagOptions::DDL_AUTOCOMMIT) == 0;
    P::OptionsPartBase isolation(flags);
    if (isolation.findOptionId(TransactionFlagOptions::ISOLATION_LEVEL) == 0) {
      isolationLevelPresent = true;
      isolationLevel = isolation.getInt();
    }
  }
  bool ddlAutocommitPresent = false;
  bool isolationLevelPresent = false;
  std::int32_t isolationLevel = 0;
};

TEST(TransactionFlagOptionsTest, OneWalkFindsWhatASearchForEachOptionFinds) {
  struct Case {
    const char* data;  // the options, hex
    std::int32_t count;
    bool ddl, isolation;
    std::int32_t level;
  };
  const Case cases[] = {
      {"", 0, false, false, 0},
      {"001C01", 1, false, false, 0},
      {"031C00", 1, true, false, 0},
      {"0203 02000000", 1, false, true, 2},
      {"031C01 0203 08000000", 2, true, true, 8},
      {"0203 08000000 031C01", 2, true, true, 8},
      {"0203 01000000 0203 04000000", 2, false, true, 1},  // the first one holds
      {"031C01 031C00 0203 04000000", 3, true, true, 4},
      {"0203 0100", 1, false, true, 0},                 // the value cut short
      {"011D FFFF 0203 04000000", 2, false, false, 0},  // an option runs past the part
      {"011C01 0203 04000000", 1, false, false, 0},     // beyond the argument count
      {"0100 0203 04000000", 2, false, false, 0},       // type 0 ends the options
      {"061C01 041C00 0203 FEFFFFFF 031C01", 4, true, true, -2},
  };
  for (const Case& c : cases) {
    P::testing::PartBuffer b(64, P::testing::unhex(c.data), c.count);
    const P::Part part = b.part();
    const TransactionFlagOptions options(part);
    const Searched searched(part);
    EXPECT_EQ(options.ddlAutocommitPresent, searched.ddlAutocommitPresent) << c.data;
    EXPECT_EQ(options.isolationLevelPresent, searched.isolationLevelPresent) << c.data;
    EXPECT_EQ(options.isolationLevel, searched.isolationLevel) << c.data;
    EXPECT_EQ(options.ddlAutocommitPresent, c.ddl) << c.data;
    EXPECT_EQ(options.isolationLevelPresent, c.isolation) << c.data;
    EXPECT_EQ(options.isolationLevel, c.level) << c.data;
  }
  const TransactionFlagOptions none{P::Part()};
  EXPECT_FALSE(none.ddlAutocommitPresent);
  EXPECT_FALSE(none.isolationLevelPresent);
  EXPECT_EQ(none.isolationLevel, 0);
}

}  // namespace
}  // namespace ORVEX::Session
