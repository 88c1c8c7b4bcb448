#include "interfaces/orvex/impl/logon_settings/session_setting_sql.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zqt/base/allocator.h"

namespace ORVEX {
namespace {

TEST(SessionSettingSqlTest, IsolationLevelTexts) {
  struct Case {
    int level;
    const char* sql;  // null: refused
  };
  static constexpr Case CASES[] = {
      {-1, nullptr},
      {0, "SET TRANSACTION ISOLATION LEVEL READ COMMITTED"},
      {1, "SET TRANSACTION ISOLATION LEVEL READ COMMITTED"},
      {2, "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"},
      {3, "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE"},
      {4, nullptr},
  };
  for (const Case& c : CASES) {
    zqtc::string sql(zqtc::allocator::get_default());
    sql.assign("untouched");
    EXPECT_EQ(buildIsolationLevelSql(c.level, sql), c.sql != nullptr) << c.level;
    EXPECT_STREQ(sql.c_str(), c.sql != nullptr ? c.sql : "untouched") << c.level;
  }
}

TEST(SessionSettingSqlTest, DdlAutocommitTexts) {
  EXPECT_STREQ(ddlAutocommitSql(true), "SET TRANSACTION AUTOCOMMIT DDL ON");
  EXPECT_STREQ(ddlAutocommitSql(false), "SET TRANSACTION AUTOCOMMIT DDL OFF");
}

// Only one identifier makes a SET SCHEMA text; a hostile name that would
// end the statement or add to it makes none.
TEST(SessionSettingSqlTest, SetSchemaOnlyForOneIdentifier) {
  struct Case {
    const char* schema;
    bool accepted;
  };
  static constexpr Case CASES[] = {
      {"MYSCHEMA", true},
      {"my_schema#1$", true},
      {"_S", true},
      {"\xC3\x84RGER", true},            // a letter in UTF-8
      {"\"Mixed Case\"", true},          // delimited, blank inside
      {"\"a\"\";DROP TABLE T\"", true},  // delimited, the quote doubled
      {"\"\"\"\"", true},                // the identifier of one quote
      {"", false},
      {"1ABC", false},
      {"A B", false},
      {"S; DROP TABLE T", false},
      {"S;", false},
      {"S--", false},
      {"S'", false},
      {"\"a\"; DROP TABLE T; --\"", false},  // a lone quote ends it early
      {"\"a\"", true},
      {"\"a", false},
      {"a\"", false},
      {"\"\"", false},
      {"\"a\"b\"", false},
      {"\"a\"\"", false},
  };
  for (const Case& c : CASES) {
    zqtc::string sql(zqtc::allocator::get_default());
    const std::size_t length = std::strlen(c.schema);
    EXPECT_EQ(isSingleSqlIdentifier(c.schema, length), c.accepted) << c.schema;
    EXPECT_EQ(buildSetSchemaSql(c.schema, length, sql), c.accepted) << c.schema;
    EXPECT_EQ(std::string(sql.c_str()), c.accepted ? std::string("SET SCHEMA ") + c.schema : "")
        << c.schema;
  }
}

TEST(SessionSettingSqlTest, SetSchemaRefusesAZeroByteAndTooLongNames) {
  zqtc::string sql(zqtc::allocator::get_default());
  static constexpr char WITH_ZERO[] = "\"a\0b\"";
  EXPECT_FALSE(buildSetSchemaSql(WITH_ZERO, sizeof WITH_ZERO - 1, sql));
  EXPECT_FALSE(buildSetSchemaSql("AB", 3, sql));  // the terminator counted in
  const std::string longest(CURRENT_SCHEMA_MAX_BYTES, 'S');
  EXPECT_TRUE(buildSetSchemaSql(longest.data(), longest.size(), sql));
  const std::string tooLong = longest + "S";
  EXPECT_FALSE(buildSetSchemaSql(tooLong.data(), tooLong.size(), sql));
}

}  // namespace
}  // namespace ORVEX
