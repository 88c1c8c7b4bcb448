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

// Every name goes in as one delimited identifier: quoted, each quote
// doubled, its other bytes as they stand, so that no name ends the
// statement or adds to it.
TEST(SessionSettingSqlTest, SetSchemaQuotesEveryName) {
  struct Case {
    const char* schema;
    const char* sql;
  };
  static constexpr Case CASES[] = {
      {"MYSCHEMA", "SET SCHEMA \"MYSCHEMA\""},
      {"my schema", "SET SCHEMA \"my schema\""},  // the case kept, the blank inside
      {"Ünïcode", "SET SCHEMA \"Ünïcode\""},      // UTF-8 bytes as they stand
      {"x\";DROP TABLE t;--", "SET SCHEMA \"x\"\";DROP TABLE t;--\""},
      {"\"", "SET SCHEMA \"\"\"\""},
      {"\"Mixed\"", "SET SCHEMA \"\"\"Mixed\"\"\""},  // quotes are part of the name
      {"S; DROP TABLE T", "SET SCHEMA \"S; DROP TABLE T\""},
      {"a'b--c", "SET SCHEMA \"a'b--c\""},
  };
  for (const Case& c : CASES) {
    zqtc::string sql(zqtc::allocator::get_default());
    ASSERT_TRUE(buildSetSchemaSql(c.schema, std::strlen(c.schema), sql)) << c.schema;
    EXPECT_STREQ(sql.c_str(), c.sql) << c.schema;
  }
}

// Refused, nothing built: an empty name, a zero byte (which would end the
// text), and an identifier as sent above the limit, quotes counted.
TEST(SessionSettingSqlTest, SetSchemaRefusesEmptyZeroByteAndTooLongIdentifiers) {
  const auto builds = [](const std::string& schema) {
    zqtc::string sql(zqtc::allocator::get_default());
    sql.assign("untouched");
    const bool built = buildSetSchemaSql(schema.data(), schema.size(), sql);
    EXPECT_TRUE(built || std::string(sql.c_str()) == "untouched") << schema;
    return built;
  };
  EXPECT_FALSE(builds(""));
  EXPECT_FALSE(builds(std::string("a\0b", 3)));
  zqtc::string sql(zqtc::allocator::get_default());
  EXPECT_FALSE(buildSetSchemaSql(nullptr, 0, sql));
  const std::size_t room = CURRENT_SCHEMA_MAX_BYTES - 2;  // the two enclosing quotes
  EXPECT_TRUE(builds(std::string(room, 'S')));
  EXPECT_FALSE(builds(std::string(room + 1, 'S')));
  // A quote is sent twice.
  EXPECT_TRUE(builds(std::string(room - 2, 'S') + "\""));
  EXPECT_FALSE(builds(std::string(room - 1, 'S') + "\""));
}

}  // namespace
}  // namespace ORVEX
