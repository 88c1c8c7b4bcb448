// Server print lines against the test server's procedure PRINT_LINES: each
// printed line handed out in order, in the host encoding asked for (a line
// beyond ASCII, an empty line, a line beyond 245 bytes), until none is
// left; the next execution starts without them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/statement/testing/statement_server.h"

namespace ORVEX {
namespace {

using testing::StatementServer;

TEST(PrintLinesAgainstTestServer, TheLinesOfAProcedureInOrder) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  StatementServer server;
  ASSERT_TRUE(server.connected()) << server.failure();
  const std::string longLine(300, 'w');
  const std::vector<std::string> printed = {"one", "zw\xC3\xB6lf", "", longLine};
  std::string text;
  for (const std::string& line : printed) text += (text.empty() ? "" : "\n") + line;
  ORVEX_Retcode rc = ORVEX_NOT_OK;
  Statement* s = server.execute("CALL PRINT_LINES('" + text + "')", rc);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(rc, ORVEX_OK) << s->error().getErrorText();
  std::vector<std::string> lines;
  for (;;) {
    char buffer[512] = {};
    std::int64_t length = 0;
    rc = s->getPrintLine(ORVEX_HOSTTYPE_UTF8, buffer, &length, sizeof buffer, false);
    if (rc != ORVEX_OK) break;
    lines.emplace_back(buffer, static_cast<std::size_t>(length));
  }
  EXPECT_EQ(rc, ORVEX_NO_DATA_FOUND) << s->error().getErrorText();
  EXPECT_EQ(lines, printed);
  // Printed again, and dropped by the next execution.
  ASSERT_EQ(
      s->execute("CALL PRINT_LINES('again')", -3, ORVEX_StringEncodingType::UTF8, false, false),
      ORVEX_OK);
  ASSERT_EQ(s->execute("CALL PRINT_LINES(NULL)", -3, ORVEX_StringEncodingType::UTF8, false, false),
            ORVEX_OK)
      << s->error().getErrorText();
  char buffer[16] = {};
  std::int64_t length = 0;
  EXPECT_EQ(s->getPrintLine(ORVEX_HOSTTYPE_UTF8, buffer, &length, sizeof buffer, false),
            ORVEX_NO_DATA_FOUND);
  server.release(s);
}

}  // namespace
}  // namespace ORVEX
