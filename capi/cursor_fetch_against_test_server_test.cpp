// Fetching against the test server: row sets of several rows, the end of a
// result, bindings kept or dropped over executions, fetching at a row of a
// scrollable result, the values of unbound columns read whole or in
// pieces, NULLs, LOB columns in row sets, further results, the result's
// descriptions cleared, the application's text in ASCII and UCS-2, and
// replies the server breaks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capi/include/calder/clientlib.h"
#include "capi/testing/clientlib_test_server.h"

namespace capi {
namespace {

using testing::ConnectedTest;
using testing::server;

class ClientlibFetching : public ConnectedTest {
 protected:
  // A table of `rows` rows: N 1.. rows, S "row N".
  std::string numbers(int rows) {
    const std::string t = tableName();
    run("CREATE TABLE " + t + " (N INTEGER, S NVARCHAR(20))");
    std::string values;
    for (int i = 1; i <= rows; ++i) {
      values += (i > 1 ? ", (" : "(") + std::to_string(i) + ", 'row " + std::to_string(i) + "')";
    }
    run("INSERT INTO " + t + " VALUES " + values);
    return t;
  }
  static clientlib_binding binding(std::int32_t type, void* data, std::int64_t size,
                                   std::int64_t* lengths, std::int32_t* nulls) {
    return testing::bindingOf(type, data, size, lengths, nulls);
  }
};

TEST_F(ClientlibFetching, RowSetsDeliverTheRowsAndTheEndIsCode100) {
  const std::string t = numbers(25);
  clientlib_cursor* c = execute("SELECT N, S FROM " + t + " ORDER BY N");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(clientlib_get_row_set_size(c), 1);
  EXPECT_EQ(clientlib_set_row_set_size(c, 0), 0);
  EXPECT_EQ(code(), -1);
  ASSERT_EQ(clientlib_set_row_set_size(c, 10), 1);
  EXPECT_EQ(clientlib_get_row_set_size(c), 10);
  std::int32_t n[10];
  std::int64_t nLengths[10];
  std::int32_t nNulls[10];
  char s[10][8];
  std::int64_t sLengths[10];
  clientlib_binding nb = binding(CLIENTLIB_TYPE_INT32, n, 4, nLengths, nNulls);
  clientlib_binding sb = binding(CLIENTLIB_TYPE_CHAR, s, sizeof s[0], sLengths, nullptr);
  ASSERT_EQ(clientlib_bind_column(c, 0, &nb), 1) << error();
  ASSERT_EQ(clientlib_bind_column(c, 1, &sb), 1) << error();
  EXPECT_EQ(clientlib_bind_column(c, 2, &sb), 0);
  EXPECT_EQ(code(), -1);
  int next = 1;
  for (const std::int32_t expected : {10, 10, 5}) {
    ASSERT_EQ(clientlib_fetch_next(c), 1) << error();
    ASSERT_EQ(clientlib_get_rows_fetched(c), expected);
    for (int row = 0; row < expected; ++row, ++next) {
      EXPECT_EQ(n[row], next);
      EXPECT_EQ(nNulls[row], 0);
      const std::string text = "row " + std::to_string(next);
      EXPECT_EQ(std::string(s[row]), text);
      EXPECT_EQ(sLengths[row], static_cast<std::int64_t>(text.size()));
    }
  }
  EXPECT_EQ(clientlib_fetch_next(c), 0);
  EXPECT_EQ(code(), 100);
  EXPECT_EQ(state(), "02000");
  EXPECT_EQ(clientlib_get_rows_fetched(c), 0);
  EXPECT_EQ(clientlib_get_result_count(c), 25);
  EXPECT_EQ(clientlib_fetch_next(c), 0);
  EXPECT_EQ(code(), 100);
}

// A FETCH reply without rows that says more follow (armed by a command on
// the session) is the error of the fetch, with its code and text.
TEST_F(ClientlibFetching, AFetchReplyThatContradictsItselfIsTheFetchsErrorWithItsCodeAndText) {
  const std::string t = numbers(40);
  clientlib_cursor* c = execute("SELECT N, S FROM " + t + " ORDER BY N");
  ASSERT_NE(c, nullptr);
  for (int i = 0; i < 32; ++i) ASSERT_EQ(clientlib_fetch_next(c), 1) << i << ": " << error();
  run("ARM RESULT EMPTY 2");
  EXPECT_EQ(clientlib_fetch_next(c), 0);
  EXPECT_EQ(error(), "-10514 HY000 Internal error: protocol error reading result set data");
}

// A READLOB reply whose chunk is longer than was asked for (armed by a
// command on the session) is the error of the read, with its code, state
// and text, whether the LOB is read in pieces or whole. The LOB is longer
// than the part of it that comes with its row, so that reading it asks
// the server for the rest.
TEST_F(ClientlibFetching, AReadLobReplyLongerThanAskedForIsTheReadsErrorWithItsCodeAndText) {
  const std::string t = tableName();
  run("CREATE TABLE " + t + " (C NCLOB)");
  run("INSERT INTO " + t + " VALUES ('" + std::string(3000, 'x') + "')");
  char piece[2048];
  const std::pair<const char*, bool> reads[] = {{"in pieces", true}, {"whole", false}};
  for (const auto& [name, inPieces] : reads) {
    clientlib_cursor* c = execute("SELECT C FROM " + t);
    ASSERT_NE(c, nullptr) << name;
    ASSERT_EQ(clientlib_fetch_next(c), 1) << name << ": " << error();
    run("ARM RESULT LOB-EXTRA 100");
    if (inPieces) {
      EXPECT_EQ(clientlib_get_column_piece(c, 0, 1500, piece, sizeof piece), -1) << name;
    } else {
      clientlib_binding whole{};
      EXPECT_EQ(clientlib_get_column_value(c, 0, &whole), 0) << name;
    }
    EXPECT_EQ(error(), "-10905 HY000 Invalid reply packet structure") << name;
  }
}

TEST_F(ClientlibFetching, AFetchNeedsAResultAndAScrollableConnectionForARow) {
  const std::string t = numbers(3);
  clientlib_cursor* prepared = prepare("SELECT N FROM " + t);
  ASSERT_NE(prepared, nullptr);
  EXPECT_EQ(clientlib_fetch_next(prepared), 0);
  EXPECT_EQ(code(), -1);
  clientlib_cursor* insert = execute("INSERT INTO " + t + " VALUES (9, 'x')");
  EXPECT_EQ(clientlib_fetch_next(insert), 0);
  EXPECT_NE(code(), 0);
  EXPECT_NE(code(), 100);
  // Fetching at a row: refused before any request.
  clientlib_cursor* c = execute("SELECT N FROM " + t);
  const std::string before = server().events();
  EXPECT_EQ(clientlib_fetch_absolute(c, 2), 0);
  EXPECT_EQ(code(), -1);
  EXPECT_NE(error().find("SCROLLABLERESULT"), std::string::npos) << error();
  EXPECT_EQ(server().events().size(), before.size());
  EXPECT_EQ(clientlib_fetch_next(c), 1) << error();
}

class ClientlibScrollableFetching : public ClientlibFetching {
 protected:
  testing::ClientlibServer& theServer() const override { return testing::scrollableServer(); }
  std::string connectText() const override { return theServer().connectText("SCROLLABLERESULT=1"); }
};

TEST_F(ClientlibScrollableFetching, FetchAtARowOfAScrollableResult) {
  const std::string t = numbers(40);
  clientlib_cursor* c = execute("SELECT N FROM " + t + " ORDER BY N");
  ASSERT_NE(c, nullptr);
  std::int32_t n[3];
  std::int64_t lengths[3];
  clientlib_binding nb = binding(CLIENTLIB_TYPE_INT32, n, 4, lengths, nullptr);
  ASSERT_EQ(clientlib_bind_column(c, 0, &nb), 1) << error();
  ASSERT_EQ(clientlib_set_row_set_size(c, 3), 1);
  ASSERT_EQ(clientlib_fetch_absolute(c, 35), 1) << error();
  EXPECT_EQ(clientlib_get_rows_fetched(c), 3);
  EXPECT_EQ(n[0], 35);
  EXPECT_EQ(n[2], 37);
  ASSERT_EQ(clientlib_fetch_absolute(c, 2), 1) << error();
  EXPECT_EQ(n[0], 2);
  ASSERT_EQ(clientlib_fetch_next(c), 1) << error();
  EXPECT_EQ(n[0], 5);
  EXPECT_EQ(clientlib_fetch_absolute(c, 41), 0);
  EXPECT_EQ(code(), 100) << error();
  // No further results on a scrollable connection.
  EXPECT_EQ(clientlib_next_result(c), 0);
  EXPECT_EQ(code(), -1);
  EXPECT_EQ(clientlib_has_next_result(c), 0);
  EXPECT_EQ(code(), -1);
}

TEST_F(ClientlibFetching, BindingsMadeBeforeAnExecutionStayAndLaterOnesGo) {
  const std::string t = numbers(3);
  clientlib_cursor* c = prepare("SELECT N FROM " + t + " WHERE N = ?");
  ASSERT_NE(c, nullptr);
  std::int32_t key = 1;
  clientlib_parameter_binding p{};
  p.flags = CLIENTLIB_PARAMETER_INPUT;
  p.binding = binding(CLIENTLIB_TYPE_INT32, &key, 4, nullptr, nullptr);
  ASSERT_EQ(clientlib_bind_parameter(c, 0, &p), 1) << error();
  std::int32_t n = 0;
  std::int64_t length = 0;
  clientlib_binding nb = binding(CLIENTLIB_TYPE_INT32, &n, 4, &length, nullptr);
  ASSERT_EQ(clientlib_bind_column(c, 0, &nb), 1) << error();  // prepared: kept
  for (key = 1; key <= 3; ++key) {
    ASSERT_EQ(clientlib_execute_prepared(c), 1) << error();
    ASSERT_EQ(clientlib_fetch_next(c), 1) << error();
    EXPECT_EQ(n, key);
    clientlib_column_description d{};
    ASSERT_EQ(clientlib_describe_column(c, 0, &d), 1);
    EXPECT_EQ(d.bound, 1);
  }
  // Unbound, then bound after an execution: gone at the next one.
  ASSERT_EQ(clientlib_bind_column(c, 0, nullptr), 1) << error();
  key = 1;
  ASSERT_EQ(clientlib_execute_prepared(c), 1) << error();
  std::int32_t late = 0;
  clientlib_binding lb = binding(CLIENTLIB_TYPE_INT32, &late, 4, nullptr, nullptr);
  ASSERT_EQ(clientlib_bind_column(c, 0, &lb), 1) << error();
  ASSERT_EQ(clientlib_fetch_next(c), 1) << error();
  EXPECT_EQ(late, 1);
  key = 2;
  ASSERT_EQ(clientlib_execute_prepared(c), 1) << error();
  ASSERT_EQ(clientlib_fetch_next(c), 1) << error();
  EXPECT_EQ(late, 1);  // not written again
  clientlib_column_description d{};
  ASSERT_EQ(clientlib_describe_column(c, 0, &d), 1);
  EXPECT_EQ(d.bound, 0);
  clientlib_binding value{};
  ASSERT_EQ(clientlib_get_column_value(c, 0, &value), 1) << error();
  EXPECT_EQ(*static_cast<std::int32_t*>(value.data), 2);
}

TEST_F(ClientlibFetching, TheValuesOfUnboundColumnsAreReadWhole) {
  const std::string t = tableName();
  run("CREATE TABLE " + t +
      " (V NVARCHAR(40), I INTEGER, D DECIMAL(10,2), T SECONDDATE, B VARBINARY(20), C NCLOB, "
      "L BLOB, X BIGINT)");
  const std::string forty(40, 'q');
  run("INSERT INTO " + t + " VALUES ('" + forty +
      "', -7, 12.5, '2024-02-29 13:14:15', X'00FF10', 'lob text', X'0102', NULL)");
  clientlib_cursor* c = execute("SELECT V, I, D, T, B, C, L, X FROM " + t);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(clientlib_fetch_next(c), 1) << error();

  clientlib_binding v{};
  // VARCHAR of 40 characters under UTF-8: 4 bytes a character and 2 zeros.
  ASSERT_EQ(clientlib_get_column_value(c, 0, &v), 1) << error();
  EXPECT_EQ(v.type, CLIENTLIB_TYPE_CHAR);
  EXPECT_EQ(v.buffer_length, 162);
  EXPECT_EQ(*v.lengths, 40);
  EXPECT_EQ(*v.null_flags, 0);
  EXPECT_STREQ(static_cast<const char*>(v.data), forty.c_str());
  // INT: a 4-byte integer in a buffer of 5.
  ASSERT_EQ(clientlib_get_column_value(c, 1, &v), 1) << error();
  EXPECT_EQ(v.type, CLIENTLIB_TYPE_INT32);
  EXPECT_EQ(v.buffer_length, 5);
  EXPECT_EQ(*v.lengths, 4);
  EXPECT_EQ(*static_cast<std::int32_t*>(v.data), -7);
  // DECIMAL and dates as text.
  ASSERT_EQ(clientlib_get_column_value(c, 2, &v), 1) << error();
  EXPECT_EQ(v.type, CLIENTLIB_TYPE_CHAR);
  EXPECT_STREQ(static_cast<const char*>(v.data), "12.50");
  ASSERT_EQ(clientlib_get_column_value(c, 3, &v), 1) << error();
  EXPECT_STREQ(static_cast<const char*>(v.data), "2024-02-29 13:14:15");
  ASSERT_EQ(clientlib_get_column_value(c, 4, &v), 1) << error();
  EXPECT_EQ(v.type, CLIENTLIB_TYPE_BINARY);
  EXPECT_EQ(*v.lengths, 3);
  EXPECT_EQ(std::string(static_cast<const char*>(v.data), 3), std::string("\x00\xFF\x10", 3));
  // LOBs whole.
  ASSERT_EQ(clientlib_get_column_value(c, 5, &v), 1) << error();
  EXPECT_STREQ(static_cast<const char*>(v.data), "lob text");
  EXPECT_EQ(*v.lengths, 8);
  ASSERT_EQ(clientlib_get_column_value(c, 6, &v), 1) << error();
  EXPECT_EQ(*v.lengths, 2);
  EXPECT_EQ(std::string(static_cast<const char*>(v.data), 2), "\x01\x02");
  // Read twice, the same value.
  ASSERT_EQ(clientlib_get_column_value(c, 5, &v), 1) << error();
  EXPECT_STREQ(static_cast<const char*>(v.data), "lob text");
  ASSERT_EQ(clientlib_get_column_value(c, 0, &v), 1) << error();
  EXPECT_STREQ(static_cast<const char*>(v.data), forty.c_str());
  // NULL: is null 1, length 0 in every value operation.
  ASSERT_EQ(clientlib_get_column_value(c, 7, &v), 1) << error();
  EXPECT_EQ(*v.null_flags, 1);
  EXPECT_EQ(*v.lengths, 0);
  clientlib_column_info info{};
  ASSERT_EQ(clientlib_get_column_info(c, 7, &info), 1) << error();
  EXPECT_EQ(info.is_null, 1);
  EXPECT_EQ(info.length, 0);
  EXPECT_EQ(info.type, CLIENTLIB_TYPE_INT64);
  ASSERT_EQ(clientlib_get_column_info(c, 5, &info), 1) << error();
  EXPECT_EQ(info.is_null, 0);
  EXPECT_EQ(info.length, 8);
  char piece[8];
  EXPECT_EQ(clientlib_get_column_piece(c, 7, 0, piece, sizeof piece), -1);
  EXPECT_EQ(code(), -1);
  // Refusals: a null output, a number out of range.
  EXPECT_EQ(clientlib_get_column_value(c, 0, nullptr), 0);
  EXPECT_EQ(code(), -1);
  EXPECT_EQ(clientlib_get_column_value(c, 8, &v), 0);
  EXPECT_EQ(code(), -1);
  EXPECT_EQ(clientlib_get_column_info(c, -1, &info), 0);
  EXPECT_EQ(code(), -1);
}

TEST_F(ClientlibFetching, ValuesAreReadInPiecesFromTheirOffset) {
  const std::string t = tableName();
  run("CREATE TABLE " + t + " (V NVARCHAR(40), B VARBINARY(20), C NCLOB, I INTEGER)");
  run("INSERT INTO " + t + " VALUES ('abcdefghij', X'00010203040506070809', 'KLMNOPQRSTUV', 5)");
  clientlib_cursor* c = execute("SELECT V, B, C, I FROM " + t);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(clientlib_fetch_next(c), 1) << error();
  char piece[4];
  // Characters: three and a terminator each; the size when more follow.
  const std::pair<std::int64_t, const char*> characters[] = {
      {0, "abc"}, {3, "def"}, {6, "ghi"}, {9, "j"}};
  for (const auto& [offset, expected] : characters) {
    std::memset(piece, 'x', sizeof piece);
    const std::int64_t got = clientlib_get_column_piece(c, 0, offset, piece, sizeof piece);
    EXPECT_STREQ(piece, expected) << offset;
    EXPECT_EQ(got, offset < 9 ? 4 : 1) << offset;
  }
  for (const auto& [offset, expected] : characters) {
    std::memset(piece, 'x', sizeof piece);
    clientlib_get_column_piece(c, 2, offset, piece, sizeof piece);
    const std::string lob = "KLMNOPQRSTUV";
    EXPECT_EQ(std::string(piece), lob.substr(static_cast<std::size_t>(offset), 3)) << offset;
  }
  // After a piece the whole value is still read from its start.
  std::memset(piece, 'x', sizeof piece);
  ASSERT_EQ(clientlib_get_column_piece(c, 0, 0, piece, sizeof piece), 4) << error();
  ASSERT_EQ(clientlib_get_column_piece(c, 2, 0, piece, sizeof piece), 4) << error();
  clientlib_binding whole{};
  ASSERT_EQ(clientlib_get_column_value(c, 0, &whole), 1) << error();
  EXPECT_STREQ(static_cast<const char*>(whole.data), "abcdefghij");
  ASSERT_EQ(clientlib_get_column_value(c, 2, &whole), 1) << error();
  EXPECT_STREQ(static_cast<const char*>(whole.data), "KLMNOPQRSTUV");
  // Bytes.
  unsigned char bytes[4];
  EXPECT_EQ(clientlib_get_column_piece(c, 1, 0, bytes, sizeof bytes), 4);
  EXPECT_EQ(bytes[3], 3);
  EXPECT_EQ(clientlib_get_column_piece(c, 1, 8, bytes, sizeof bytes), 2);
  EXPECT_EQ(bytes[0], 8);
  EXPECT_EQ(bytes[1], 9);
  // Refusals: an integer column, no buffer, a row set of 2.
  EXPECT_EQ(clientlib_get_column_piece(c, 3, 0, bytes, sizeof bytes), -1);
  EXPECT_EQ(code(), -1);
  EXPECT_EQ(clientlib_get_column_piece(c, 0, 0, nullptr, 4), -1);
  EXPECT_EQ(code(), -1);
  EXPECT_EQ(clientlib_get_column_piece(c, 0, 0, bytes, 0), -1);
  EXPECT_EQ(code(), -1);
  ASSERT_EQ(clientlib_set_row_set_size(c, 2), 1);
  EXPECT_EQ(clientlib_get_column_piece(c, 0, 0, bytes, sizeof bytes), -1);
  EXPECT_EQ(code(), -1);
  clientlib_binding v{};
  EXPECT_EQ(clientlib_get_column_value(c, 0, &v), 0);
  EXPECT_EQ(code(), -1);
}

// Unbound LOB columns in a row set of several rows: one LOB object a row.
TEST_F(ClientlibFetching, UnboundLobColumnsTakeRowSetsOfSeveralRows) {
  const std::string t = tableName();
  run("CREATE TABLE " + t + " (N INTEGER, C NCLOB, L BLOB)");
  run("INSERT INTO " + t + " VALUES (1, 'one', X'01'), (2, 'two', X'0202'), (3, NULL, NULL)");
  clientlib_cursor* c = execute("SELECT N, C, L FROM " + t + " ORDER BY N");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(clientlib_set_row_set_size(c, 3), 1);
  ASSERT_EQ(clientlib_fetch_next(c), 1) << error();
  EXPECT_EQ(clientlib_get_rows_fetched(c), 3);
  // Read again row by row.
  clientlib_release_cursor(c);
  c = execute("SELECT N, C, L FROM " + t + " ORDER BY N");
  const char* expected[] = {"one", "two", nullptr};
  for (const char* e : expected) {
    ASSERT_EQ(clientlib_fetch_next(c), 1) << error();
    clientlib_binding v{};
    ASSERT_EQ(clientlib_get_column_value(c, 1, &v), 1) << error();
    if (e == nullptr) {
      EXPECT_EQ(*v.null_flags, 1);
    } else {
      EXPECT_STREQ(static_cast<const char*>(v.data), e);
    }
  }
}

TEST_F(ClientlibFetching, ALongUnboundValueDoesNotFailTheFetchEvenWithTheTruncationOption) {
  ASSERT_EQ(clientlib_set_connect_option(connection_, "TRUNCATIONERROR", "1"), 1);
  ASSERT_EQ(clientlib_disconnect(connection_), 1);
  ASSERT_EQ(clientlib_connect(connection_, server().connectText("TRUNCATIONERROR=1").c_str()), 1)
      << error();
  const std::string t = tableName();
  run("CREATE TABLE " + t + " (V NVARCHAR(100))");
  const std::string value(30, 'w');
  run("INSERT INTO " + t + " VALUES ('" + value + "')");
  clientlib_cursor* c = execute("SELECT V FROM " + t);
  ASSERT_NE(c, nullptr);
  diagnostics_.clear();
  ASSERT_EQ(clientlib_fetch_next(c), 1) << error();
  EXPECT_FALSE(diagnostics_.empty());  // the cut into the cursor's own buffer
  clientlib_binding v{};
  ASSERT_EQ(clientlib_get_column_value(c, 0, &v), 1) << error();
  EXPECT_STREQ(static_cast<const char*>(v.data), value.c_str());
}

TEST_F(ClientlibFetching, FurtherResultsAreMovedToOneByOne) {
  clientlib_cursor* c =
      execute("CALL RESULTS('SELECT 1 AS A', 'VALUES (''two'', 2), (''three'', 3)')");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(clientlib_get_column_count(c), 1);
  EXPECT_EQ(clientlib_has_next_result(c), 1);
  ASSERT_EQ(clientlib_fetch_next(c), 1) << error();
  clientlib_binding v{};
  ASSERT_EQ(clientlib_get_column_value(c, 0, &v), 1) << error();
  EXPECT_EQ(*static_cast<std::int64_t*>(v.data), 1);
  ASSERT_EQ(clientlib_next_result(c), 1) << error();
  ASSERT_EQ(clientlib_get_column_count(c), 2);
  clientlib_column_description d{};
  ASSERT_EQ(clientlib_describe_column(c, 1, &d), 1) << error();
  EXPECT_EQ(d.type, CLIENTLIB_TYPE_INT64);
  int rows = 0;
  while (clientlib_fetch_next(c) == 1) ++rows;
  EXPECT_EQ(code(), 100);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(clientlib_has_next_result(c), 0);
  EXPECT_EQ(clientlib_next_result(c), 0);
  EXPECT_EQ(code(), 100) << error();

  // The same through a prepared procedure with two results.
  clientlib_cursor* p = prepare("CALL TWO_RESULTS(?)");
  ASSERT_NE(p, nullptr);
  std::int32_t n = 3;
  clientlib_parameter_binding b{};
  b.flags = CLIENTLIB_PARAMETER_INPUT;
  b.binding = binding(CLIENTLIB_TYPE_INT32, &n, 4, nullptr, nullptr);
  ASSERT_EQ(clientlib_bind_parameter(p, 0, &b), 1) << error();
  ASSERT_EQ(clientlib_execute_prepared(p), 1) << error();
  rows = 0;
  while (clientlib_fetch_next(p) == 1) ++rows;
  EXPECT_EQ(rows, 3);
  ASSERT_EQ(clientlib_next_result(p), 1) << error();
  ASSERT_EQ(clientlib_fetch_next(p), 1) << error();
  ASSERT_EQ(clientlib_get_column_value(p, 1, &v), 1) << error();
  EXPECT_STREQ(static_cast<const char*>(v.data), "3 rows");
}

// After the descriptions are cleared the result holds none of the
// cursor's buffers: a fetch goes on without columns.
TEST_F(ClientlibFetching, ClearedDescriptionsLeaveNoBindingBehind) {
  const std::string t = numbers(5);
  clientlib_cursor* c = execute("SELECT N, S FROM " + t + " ORDER BY N");
  ASSERT_NE(c, nullptr);
  std::int32_t n = 0;
  clientlib_binding nb = binding(CLIENTLIB_TYPE_INT32, &n, 4, nullptr, nullptr);
  ASSERT_EQ(clientlib_bind_column(c, 0, &nb), 1) << error();
  ASSERT_EQ(clientlib_fetch_next(c), 1) << error();
  EXPECT_EQ(n, 1);
  ASSERT_EQ(clientlib_clear_column_descriptions(c), 1) << error();
  EXPECT_EQ(clientlib_get_column_count(c), 0);
  clientlib_column_description d{};
  EXPECT_EQ(clientlib_describe_column(c, 0, &d), 0);
  EXPECT_EQ(code(), -1);
  EXPECT_EQ(clientlib_fetch_next(c), 1) << error();
  EXPECT_EQ(n, 1);
  EXPECT_EQ(clientlib_get_rows_fetched(c), 1);
}

// The application's text in UCS-2, little-endian: SQL, values, names.
class ClientlibUcs2Fetching : public ClientlibFetching {
 protected:
  std::string connectText() const override { return server().connectText("ENCODING=UCS2"); }
  static std::string wide(const std::string& ascii) {
    std::string out;
    for (const char ch : ascii) {
      out += ch;
      out += '\0';
    }
    out += std::string(2, '\0');
    return out;
  }
  clientlib_cursor* executeWide(const std::string& sql) {
    const std::string text = wide(sql);
    clientlib_cursor* c = clientlib_execute(connection_, text.c_str());
    EXPECT_NE(c, nullptr) << sql << ": " << error();
    return c;
  }
};

TEST_F(ClientlibUcs2Fetching, TextsAreLittleEndianUcs2) {
  const std::string t = tableName();
  ASSERT_NE(executeWide("CREATE TABLE " + t + " (S NVARCHAR(10), C NCLOB, D DECIMAL(5,1))"),
            nullptr);
  ASSERT_NE(executeWide("INSERT INTO " + t +
                        " VALUES ('\xE4"
                        "b', 'lob', 1.5)"),
            nullptr);
  clientlib_cursor* c = executeWide("SELECT S AS LABEL, C, D FROM " + t);
  ASSERT_NE(c, nullptr);
  clientlib_column_description d{};
  ASSERT_EQ(clientlib_describe_column(c, 0, &d), 1) << error();
  EXPECT_EQ(std::string(d.label, 12), wide("LABEL"));
  char s[8];
  std::memset(s, 'x', sizeof s);
  std::int64_t length = 0;
  clientlib_binding sb = binding(CLIENTLIB_TYPE_CHAR, s, sizeof s, &length, nullptr);
  ASSERT_EQ(clientlib_bind_column(c, 0, &sb), 1) << error();
  ASSERT_EQ(clientlib_fetch_next(c), 1) << error();
  EXPECT_EQ(length, 4);
  EXPECT_EQ(std::string(s, 6), std::string("\xE4\x00"
                                           "b\x00\x00\x00",
                                           6));
  clientlib_binding v{};
  ASSERT_EQ(clientlib_get_column_value(c, 1, &v), 1) << error();
  EXPECT_EQ(std::string(static_cast<const char*>(v.data), 8), wide("lob"));
  EXPECT_EQ(*v.lengths, 6);
  ASSERT_EQ(clientlib_get_column_value(c, 2, &v), 1) << error();
  EXPECT_EQ(std::string(static_cast<const char*>(v.data), 8), wide("1.5"));
}

class ClientlibAsciiFetching : public ClientlibFetching {
 protected:
  // The user of an ASCII password: the logon texts are ASCII too.
  std::string connectText() const override {
    return "SERVER=" + server().address() + ";USER=" + testing::kAsciiUser +
           ";PASSWORD=" + testing::kAsciiPassword + ";ENCODING=ASCII";
  }
};

TEST_F(ClientlibAsciiFetching, TextsAreSingleBytes) {
  const std::string t = numbers(2);
  clientlib_cursor* c = execute("SELECT S FROM " + t + " ORDER BY N");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(clientlib_fetch_next(c), 1) << error();
  clientlib_binding v{};
  ASSERT_EQ(clientlib_get_column_value(c, 0, &v), 1) << error();
  EXPECT_STREQ(static_cast<const char*>(v.data), "row 1");
  EXPECT_EQ(v.buffer_length, 5 + 1);  // a byte a character and one terminator
}

}  // namespace
}  // namespace capi
