// The password literals of SQL text: one table of statements and what the
// trace may show of them.
#include "interfaces/orvex/impl/trace/sql_password_masking.h"

#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/trace/byte_printers.h"
#include "interfaces/orvex/impl/trace/testing/encoded_texts.h"

namespace ORVEX::SqlPasswordMasking {
namespace {

std::string masked(const std::string& text) {
  std::string out;
  writeMasked(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
              [&out](const std::uint8_t* bytes, std::size_t count) {
                out.append(reinterpret_cast<const char*>(bytes), count);
              });
  return out;
}

struct Case {
  const char* text;
  const char* shown;
};

const Case CASES[] = {
    // The statements that carry a password, in any case.
    {"ALTER USER u PASSWORD secret", "ALTER USER u PASSWORD ***"},
    {"alter user u password Secret1 NO FORCE_FIRST_PASSWORD_CHANGE",
     "alter user u password *** NO FORCE_FIRST_PASSWORD_CHANGE"},
    {"CREATE USER u PaSsWoRd x1;SELECT 1", "CREATE USER u PaSsWoRd ***;SELECT 1"},
    {"CONNECT u PASSWORD Secret", "CONNECT u PASSWORD ***"},
    {"PASSWORD x", "PASSWORD ***"},
    // Quoted, with doubled quotes inside; unclosed.
    {"CREATE USER u PASSWORD \"Se cr\"\"et\" VALID FOR X",
     "CREATE USER u PASSWORD *** VALID FOR X"},
    {"CREATE USER u PASSWORD 'it''s, mine'", "CREATE USER u PASSWORD ***"},
    {"CREATE USER u PASSWORD\"x\"", "CREATE USER u PASSWORD***"},
    {"ALTER USER a PASSWORD \"abc", "ALTER USER a PASSWORD ***"},
    // A quote inside an unquoted literal opens a quoted part of it.
    {"ALTER USER a PASSWORD ab'c d'; ALTER USER b PASSWORD p2",
     "ALTER USER a PASSWORD ***; ALTER USER b PASSWORD ***"},
    // Over lines, blanks and comments; "=" and "=>".
    {"ALTER USER u\nPASSWORD\n\tsecret\n", "ALTER USER u\nPASSWORD\n\t***\n"},
    {"ALTER USER u\r\nPASSWORD\r\nsecret\r\n", "ALTER USER u\r\nPASSWORD\r\n***\r\n"},
    {"ALTER USER u PASSWORD /* new */ secret", "ALTER USER u PASSWORD /* new */ ***"},
    {"ALTER USER u PASSWORD -- new\n secret", "ALTER USER u PASSWORD -- new\n ***"},
    {"UPDATE t SET password = 'x' WHERE id = 1", "UPDATE t SET password = *** WHERE id = 1"},
    {"CALL P(PASSWORD => 'x', USER => 'u')", "CALL P(PASSWORD => ***, USER => 'u')"},
    {"CALL P(password=x)", "CALL P(password=***)"},
    // Every statement of a text.
    {"ALTER USER a PASSWORD p1; ALTER USER b PASSWORD \"p2\"",
     "ALTER USER a PASSWORD ***; ALTER USER b PASSWORD ***"},
    // Not the keyword: part of a longer word, quoted, in a comment.
    {"ALTER USER u DISABLE PASSWORD_LIFETIME", "ALTER USER u DISABLE PASSWORD_LIFETIME"},
    {"SELECT MYPASSWORD x, PASSWORD1 y, $PASSWORD z, PASSWORD# w FROM t",
     "SELECT MYPASSWORD x, PASSWORD1 y, $PASSWORD z, PASSWORD# w FROM t"},
    {"SELECT 'PASSWORD x' FROM DUMMY", "SELECT 'PASSWORD x' FROM DUMMY"},
    {"SELECT 'a''PASSWORD b' FROM DUMMY", "SELECT 'a''PASSWORD b' FROM DUMMY"},
    {"CREATE USER \"PASSWORD\" PASSWORD y", "CREATE USER \"PASSWORD\" PASSWORD ***"},
    {"-- PASSWORD x\nSELECT 1", "-- PASSWORD x\nSELECT 1"},
    {"/* PASSWORD x */ SELECT 1", "/* PASSWORD x */ SELECT 1"},
    // Nothing after the keyword.
    {"ALTER USER a PASSWORD", "ALTER USER a PASSWORD"},
    {"ALTER USER a PASSWORD ;", "ALTER USER a PASSWORD ;"},
    {"ALTER USER a PASSWORD -- x", "ALTER USER a PASSWORD -- x"},
    // CESU-8: multi-byte characters are word bytes, in the literal as before
    // the keyword; a surrogate pair (six bytes) is masked with the rest.
    {"CREATE USER \xC3\xA9 PASSWORD p\xC3\xA9\xED\xA0\xBD\xED\xB8\x80x",
     "CREATE USER \xC3\xA9 PASSWORD ***"},
    {"CREATE USER u PASSWORD \"\xE4\xB8\xAD\xED\xA0\xBD\xED\xB8\x80\"",
     "CREATE USER u PASSWORD ***"},
    {"SELECT \xC3\xA9PASSWORD x FROM t", "SELECT \xC3\xA9PASSWORD x FROM t"},
    {"SELECT PASSWORD\xC3\xA9 x FROM t", "SELECT PASSWORD\xC3\xA9 x FROM t"},
    {"", ""},
};

TEST(SqlPasswordMasking, StatementsAndWhatTheTraceShows) {
  for (const Case& c : CASES) {
    EXPECT_EQ(masked(c.text), c.shown) << c.text;
  }
}

// The hex dump shows the masked text, in the hex digits as in the
// characters.
TEST(SqlPasswordMasking, HexDumpOfTheMaskedText) {
  const std::string text = "ALTER USER me PASSWORD \"S3cr3t!pw\" NO FORCE_FIRST_PASSWORD_CHANGE";
  testing::CapturedStream dump;
  printMaskedHexDump(dump.out(), reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                     2);
  const std::string shown = masked(text);
  testing::CapturedStream reference;
  printHexDump(reference.out(), shown.data(), shown.size(), 2);
  EXPECT_EQ(dump.text(), reference.text());
  EXPECT_EQ(dump.text().find("S3cr"), std::string::npos);
  EXPECT_EQ(dump.text().find("53 33 63 72"), std::string::npos);  // "S3cr"
  testing::CapturedStream none;
  printMaskedHexDump(none.out(), nullptr, 5, 0);
  EXPECT_EQ(none.text(), "");
}

}  // namespace
}  // namespace ORVEX::SqlPasswordMasking
