#include "examples/sql_script.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Statements = std::vector<std::pair<std::string, std::size_t>>;

Statements split(const std::string& script) {
  Statements statements;
  for (const ScriptStatement& statement : splitScript(script))
    statements.emplace_back(statement.text, statement.line);
  return statements;
}

struct ScriptCase {
  const char* name;
  std::string script;
  Statements statements;  // (text, line)
};

TEST(SplitScriptTest, EachFormGivesItsStatementsWithTheirLines) {
  const ScriptCase cases[] = {
      {"one line, no end", "SELECT 1", {{"SELECT 1", 1}}},
      {"a statement a line", "SELECT 1\nSELECT 2\n", {{"SELECT 1", 1}, {"SELECT 2", 2}}},
      {"blank lines and blanks around",
       "\n\n  SELECT 1 \t\n\n \r\nSELECT 2",
       {{"SELECT 1", 3}, {"SELECT 2", 6}}},
      {"CR LF line ends", "SELECT 1\r\nSELECT 2\r\n", {{"SELECT 1", 1}, {"SELECT 2", 2}}},
      {"over several lines, ended by ;",
       "CREATE TABLE T (\n  A INT\n);\nINSERT INTO T\n  VALUES (1);\n",
       {{"CREATE TABLE T (\n  A INT\n)", 1}, {"INSERT INTO T\n  VALUES (1)", 4}}},
      {"the last without ;", "SELECT 1;\nSELECT\n2", {{"SELECT 1", 1}, {"SELECT\n2", 2}}},
      {"several on a line",
       "SELECT 1; SELECT 2;SELECT 3",
       {{"SELECT 1", 1}, {"SELECT 2", 1}, {"SELECT 3", 1}}},
      {"empty statements", ";;SELECT 1;;  ;\n;", {{"SELECT 1", 1}}},
      {"; in a literal ends nothing",
       "INSERT INTO T VALUES ('a;b');SELECT 2",
       {{"INSERT INTO T VALUES ('a;b')", 1}, {"SELECT 2", 1}}},
      {"; only in a literal: a statement a line",
       "INSERT INTO T VALUES ('a;b')\nSELECT 2",
       {{"INSERT INTO T VALUES ('a;b')", 1}, {"SELECT 2", 2}}},
      {"doubled quotes stay inside",
       "SELECT 'it''s;', \"a\"\";b\" FROM T; SELECT ''';'",
       {{"SELECT 'it''s;', \"a\"\";b\" FROM T", 1}, {"SELECT ''';'", 1}}},
      {"a line break in a literal ends nothing",
       "INSERT INTO T VALUES ('a\nb')\nSELECT 1",
       {{"INSERT INTO T VALUES ('a\nb')", 1}, {"SELECT 1", 3}}},
      {"an identifier over lines",
       "SELECT \"a\nb\" FROM T\nSELECT 1",
       {{"SELECT \"a\nb\" FROM T", 1}, {"SELECT 1", 3}}},
      {"comments hold no end and no quote",
       "-- don't stop; here\nSELECT 1 -- it's one\n/* a ; b ' */ SELECT 2 /* c\n; */\n",
       {{"SELECT 1 -- it's one", 2}, {"SELECT 2 /* c\n; */", 3}}},
      {"a leading comment is dropped, the line is the statement's",
       "SELECT 1; -- the next\n\nSELECT 2;",
       {{"SELECT 1", 1}, {"SELECT 2", 3}}},
      {"arithmetic is no comment", "SELECT 5-3, 6/2, 2*3", {{"SELECT 5-3, 6/2, 2*3", 1}}},
      {"a literal left open runs to the end",
       "SELECT 'abc;\nSELECT 2",
       {{"SELECT 'abc;\nSELECT 2", 1}}},
      {"bytes beyond ASCII as they stand",
       "INSERT INTO T VALUES ('Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x98\x80');\n"
       "INSERT INTO T VALUES ('\xFC\xE7')",
       {{"INSERT INTO T VALUES ('Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x98\x80')", 1},
        {"INSERT INTO T VALUES ('\xFC\xE7')", 2}}},
      {"a NUL byte is text",
       std::string("SELECT '\0'\nSELECT 2", 19),
       {{std::string("SELECT '\0'", 10), 1}, {"SELECT 2", 2}}},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(split(c.script), c.statements);
  }
}

TEST(SplitScriptTest, BlanksAndCommentsAloneAreNoStatement) {
  for (const char* script : {"", "\n", "  \t\r\n\n", ";", " ; ;\n", "-- only a comment\n",
                             "-- a comment; with a ;", "/* unclosed ; comment", "/* a */ ; -- b"}) {
    SCOPED_TRACE(script);
    EXPECT_EQ(split(script), Statements{});
  }
}

}  // namespace
