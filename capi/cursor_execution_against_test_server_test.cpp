// Cursors against the test server: direct execution and prepare of each
// kind of statement, the descriptions of parameters, parameters bound in
// every value type, batches with their row status, data at execute, output
// parameters (in the buffer and as LOBs read in pieces), resetting the
// parameters, printed lines, the query time-out and the options not
// offered. Each function with its success, its refusals and the callback.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capi/include/calder/clientlib.h"
#include "capi/testing/clientlib_test_server.h"
#include "capi/testing/every_function.h"

namespace capi {
namespace {

using testing::ConnectedTest;
using testing::everyFunctionWithAHandle;
using testing::HandleKind;

class ClientlibExecution : public ConnectedTest {
 protected:
  // The values of the first column of `sql`, as text ("NULL" for NULL).
  std::vector<std::string> column(const std::string& sql) {
    std::vector<std::string> values;
    clientlib_cursor* c = execute(sql);
    if (c == nullptr) return values;
    char text[4096];
    std::int64_t length = 0;
    std::int32_t null = 0;
    const clientlib_binding b = testing::bindingOf(CLIENTLIB_TYPE_CHAR, text, sizeof text, &length, &null);
    EXPECT_EQ(clientlib_bind_column(c, 0, &b), 1) << error();
    while (clientlib_fetch_next(c) == 1) values.push_back(null ? "NULL" : std::string(text, length));
    EXPECT_EQ(code(), 100) << error();
    clientlib_release_cursor(c);
    return values;
  }
  static clientlib_parameter_binding input(std::int32_t type, void* data, std::int64_t size,
                                           std::int64_t* lengths = nullptr,
                                           std::int32_t* nulls = nullptr) {
    return testing::parameterOf(CLIENTLIB_PARAMETER_INPUT,
                                testing::bindingOf(type, data, size, lengths, nulls));
  }
  static clientlib_parameter_binding output(std::int32_t type, void* data, std::int64_t size,
                                            std::int64_t* lengths, std::int32_t* nulls) {
    return testing::parameterOf(CLIENTLIB_PARAMETER_OUTPUT,
                                testing::bindingOf(type, data, size, lengths, nulls));
  }
};

struct StatementCase {
  std::string sql;
  std::int32_t columns;
  std::int32_t rows;
  std::int32_t functionCode;
};

TEST_F(ClientlibExecution, ExecuteGivesACursorForEachKindOfStatement) {
  const std::string t = tableName();
  const StatementCase cases[] = {
      {"CREATE TABLE " + t + " (N INTEGER)", 0, 0, 1},
      {"INSERT INTO " + t + " VALUES (1), (2), (3)", 0, 3, 2},
      {"UPDATE " + t + " SET N = N + 10 WHERE N > 1", 0, 2, 3},
      {"DELETE FROM " + t + " WHERE N = 11", 0, 0, 0},  // changes no rows
      {"DELETE FROM " + t + " WHERE N = 12", 0, 1, 4},
      {"SELECT N, N * 2 FROM " + t, 2, -1, 5},
  };
  for (const StatementCase& c : cases) {
    SCOPED_TRACE(c.sql);
    clientlib_cursor* cursor = execute(c.sql);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(clientlib_get_column_count(cursor), c.columns);
    EXPECT_EQ(clientlib_get_parameter_count(cursor), 0);
    if (c.rows >= 0) {
      EXPECT_EQ(clientlib_get_rows_affected(cursor), c.rows);
    }
    if (c.functionCode != 0) {
      EXPECT_EQ(clientlib_get_function_code(cursor), c.functionCode);
    }
    EXPECT_EQ(code(), 0) << error();
  }
  // A refused statement gives no cursor, and the server's error.
  EXPECT_EQ(clientlib_execute(connection_, ("SELECT X FROM " + t).c_str()), nullptr);
  EXPECT_EQ(code(), 9101) << error();
  EXPECT_EQ(clientlib_execute(connection_, nullptr), nullptr);
  EXPECT_EQ(code(), -1);
  EXPECT_EQ(clientlib_prepare(connection_, "SELECT FROM WHERE"), nullptr);
  EXPECT_EQ(code(), 9101) << error();
  EXPECT_EQ(clientlib_prepare(connection_, nullptr), nullptr);
  EXPECT_EQ(code(), -1);
}

TEST_F(ClientlibExecution, PrepareDescribesTheParametersAndColumns) {
  const std::string t = tableName();
  run("CREATE TABLE " + t + " (N INTEGER NOT NULL, S NVARCHAR(20), B VARBINARY(8))");
  clientlib_cursor* insert = prepare("INSERT INTO " + t + " VALUES (?, ?, ?)");
  ASSERT_NE(insert, nullptr);
  ASSERT_EQ(clientlib_get_parameter_count(insert), 3);
  EXPECT_EQ(clientlib_get_column_count(insert), 0);
  struct Expected {
    std::int32_t sqlType;
    std::int64_t length;
    std::int32_t type;
  };
  const Expected expected[] = {{3, 4, CLIENTLIB_TYPE_INT32},
                               {11, 20, CLIENTLIB_TYPE_CHAR},
                               {13, 8, CLIENTLIB_TYPE_BINARY}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    clientlib_parameter_description d{};
    ASSERT_EQ(clientlib_describe_parameter(insert, i, &d), 1) << error();
    EXPECT_EQ(d.name, nullptr);  // the server names no parameter of an INSERT
    EXPECT_EQ(d.mode, CLIENTLIB_PARAMETER_INPUT);
    EXPECT_EQ(d.sql_type, expected[i].sqlType);
    EXPECT_EQ(d.length, expected[i].length);
    EXPECT_EQ(d.input_binding.data, nullptr);
    clientlib_parameter_binding p{};
    ASSERT_EQ(clientlib_get_parameter_template(insert, i, &p), 1) << error();
    EXPECT_EQ(p.flags, CLIENTLIB_PARAMETER_INPUT);
    EXPECT_EQ(p.binding.buffer_length, expected[i].length);
    EXPECT_EQ(p.binding.type, expected[i].type);
  }
  // Numbers out of range, a null output.
  clientlib_parameter_description d{};
  for (const std::int32_t n : {-1, 3, 1000}) {
    EXPECT_EQ(clientlib_describe_parameter(insert, n, &d), 0) << n;
    EXPECT_EQ(code(), -1);
    clientlib_parameter_binding p{};
    EXPECT_EQ(clientlib_get_parameter_template(insert, n, &p), 0) << n;
    EXPECT_EQ(code(), -1);
  }
  clientlib_column_description c{};
  EXPECT_EQ(clientlib_describe_column(insert, 0, &c), 0);
  EXPECT_EQ(code(), -1);

  clientlib_cursor* select = prepare("SELECT N, S AS LABEL, B FROM " + t + " WHERE N = ?");
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(clientlib_get_parameter_count(select), 1);
  ASSERT_EQ(clientlib_get_column_count(select), 3);
  ASSERT_EQ(clientlib_describe_column(select, 1, &c), 1) << error();
  EXPECT_STREQ(c.label, "LABEL");
  EXPECT_STREQ(c.name, "S");
  EXPECT_STREQ(c.table_name, t.c_str());
  EXPECT_STREQ(c.schema_name, "CALDER");
  EXPECT_EQ(c.type, CLIENTLIB_TYPE_CHAR);
  EXPECT_EQ(c.sql_type, 11);
  EXPECT_EQ(c.length, 20);
  EXPECT_EQ(c.nullable, 1);
  EXPECT_EQ(c.bound, 0);
  ASSERT_EQ(clientlib_describe_column(select, 0, &c), 1) << error();
  EXPECT_EQ(c.sql_type, 3);
  EXPECT_EQ(c.nullable, 0);
  EXPECT_EQ(clientlib_describe_column(select, 0, nullptr), 0);
  EXPECT_EQ(code(), -1);
  EXPECT_EQ(clientlib_describe_column(select, 3, &c), 0);
  EXPECT_EQ(code(), -1);
  // A bound column shows its binding.
  char buffer[8];
  clientlib_binding b{};
  b.data = buffer;
  b.buffer_length = sizeof buffer;
  b.type = CLIENTLIB_TYPE_BINARY;
  ASSERT_EQ(clientlib_bind_column(select, 2, &b), 1) << error();
  ASSERT_EQ(clientlib_describe_column(select, 2, &c), 1) << error();
  EXPECT_EQ(c.bound, 1);
  EXPECT_EQ(c.binding.data, buffer);
  EXPECT_EQ(c.binding.buffer_length, 8);

  // A procedure's parameters have names and modes.
  clientlib_cursor* call = prepare("CALL ADD_TO(?, ?, ?)");
  ASSERT_NE(call, nullptr);
  ASSERT_EQ(clientlib_get_parameter_count(call), 3);
  const std::pair<const char*, std::int32_t> parameters[] = {
      {"AMOUNT", CLIENTLIB_PARAMETER_INPUT},
      {"TOTAL", CLIENTLIB_PARAMETER_INPUT_OUTPUT},
      {"TEXT", CLIENTLIB_PARAMETER_OUTPUT}};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(clientlib_describe_parameter(call, i, &d), 1) << error();
    ASSERT_NE(d.name, nullptr);
    EXPECT_STREQ(d.name, parameters[i].first);
    EXPECT_EQ(d.mode, parameters[i].second);
    clientlib_parameter_binding p{};
    ASSERT_EQ(clientlib_get_parameter_template(call, i, &p), 1) << error();
    EXPECT_STREQ(p.name, parameters[i].first);
    EXPECT_EQ(p.flags, parameters[i].second);
  }
}

// One INTEGER parameter bound in each value type, read back as text.
TEST_F(ClientlibExecution, AParameterTakesEachValueType) {
  const std::string t = tableName();
  run("CREATE TABLE " + t + " (K INTEGER, N INTEGER)");
  clientlib_cursor* insert = prepare("INSERT INTO " + t + " VALUES (?, ?)");
  ASSERT_NE(insert, nullptr);
  std::int32_t key = 0;
  clientlib_parameter_binding k = input(CLIENTLIB_TYPE_INT32, &key, sizeof key);
  ASSERT_EQ(clientlib_bind_parameter(insert, 0, &k), 1) << error();

  std::int64_t i64 = -42;
  std::uint64_t u64 = 42;
  std::int32_t i32 = -42;
  std::uint32_t u32 = 42;
  std::int16_t i16 = -42;
  std::uint16_t u16 = 42;
  std::int8_t i8 = -42;
  std::uint8_t u8 = 42;
  double d = 42.0;
  float f = -42.0F;
  char text[] = "42";
  std::int64_t textLength = 2;
  struct Case {
    std::int32_t type;
    void* data;
    std::int64_t size;
    const char* expected;
  };
  const Case cases[] = {
      {CLIENTLIB_TYPE_INT64, &i64, 8, "-42"}, {CLIENTLIB_TYPE_UINT64, &u64, 8, "42"},
      {CLIENTLIB_TYPE_INT32, &i32, 4, "-42"}, {CLIENTLIB_TYPE_UINT32, &u32, 4, "42"},
      {CLIENTLIB_TYPE_INT16, &i16, 2, "-42"}, {CLIENTLIB_TYPE_UINT16, &u16, 2, "42"},
      {CLIENTLIB_TYPE_INT8, &i8, 1, "-42"},   {CLIENTLIB_TYPE_UINT8, &u8, 1, "42"},
      {CLIENTLIB_TYPE_DOUBLE, &d, 8, "42"},   {CLIENTLIB_TYPE_FLOAT, &f, 4, "-42"},
      {CLIENTLIB_TYPE_CHAR, text, 3, "42"},
  };
  for (const Case& c : cases) {
    ++key;
    clientlib_parameter_binding p =
        input(c.type, c.data, c.size, c.type == CLIENTLIB_TYPE_CHAR ? &textLength : nullptr);
    ASSERT_EQ(clientlib_bind_parameter(insert, 1, &p), 1) << error();
    EXPECT_EQ(clientlib_execute_prepared(insert), 1) << c.type << ": " << error();
    EXPECT_EQ(clientlib_get_rows_affected(insert), 1);
    EXPECT_EQ(column("SELECT N FROM " + t + " WHERE K = " + std::to_string(key)),
              std::vector<std::string>{c.expected})
        << c.type;
  }
  // A NULL by its flag.
  std::int32_t null = 1;
  clientlib_parameter_binding p = input(CLIENTLIB_TYPE_INT32, &i32, 4, nullptr, &null);
  ++key;
  ASSERT_EQ(clientlib_bind_parameter(insert, 1, &p), 1) << error();
  EXPECT_EQ(clientlib_execute_prepared(insert), 1) << error();
  EXPECT_EQ(column("SELECT N FROM " + t + " WHERE K = " + std::to_string(key)),
            std::vector<std::string>{"NULL"});

  // Refusals: a type the interface does not have, no binding, no side, an
  // output side of an input parameter, a number out of range.
  p = input(99, &i32, 4);
  ASSERT_EQ(clientlib_bind_parameter(insert, 1, &p), 1) << error();
  EXPECT_EQ(clientlib_execute_prepared(insert), 0);
  EXPECT_EQ(code(), -1) << error();
  EXPECT_EQ(clientlib_bind_parameter(insert, 1, nullptr), 0);
  EXPECT_EQ(code(), -1);
  p = input(CLIENTLIB_TYPE_INT32, &i32, 4);
  p.flags = 0;
  EXPECT_EQ(clientlib_bind_parameter(insert, 1, &p), 0);
  EXPECT_EQ(code(), -1);
  p.flags = CLIENTLIB_PARAMETER_OUTPUT;
  EXPECT_EQ(clientlib_bind_parameter(insert, 1, &p), 0);
  EXPECT_EQ(code(), -1);
  p.flags = CLIENTLIB_PARAMETER_INPUT;
  EXPECT_EQ(clientlib_bind_parameter(insert, 2, &p), 0);
  EXPECT_EQ(code(), -1);
  // A direct cursor is not prepared.
  clientlib_cursor* direct = execute("VALUES (1)");
  EXPECT_EQ(clientlib_execute_prepared(direct), 0);
  EXPECT_EQ(code(), -1);
}

TEST_F(ClientlibExecution, ABatchRunsEveryRowAndReportsEachStatus) {
  const std::string t = tableName();
  run("CREATE TABLE " + t + " (N INTEGER NOT NULL, S NVARCHAR(10))");
  clientlib_cursor* insert = prepare("INSERT INTO " + t + " VALUES (?, ?)");
  ASSERT_NE(insert, nullptr);
  EXPECT_EQ(clientlib_get_batch_size(insert), 1);
  EXPECT_EQ(clientlib_set_batch_size(insert, 0), 0);
  EXPECT_EQ(code(), -1);
  ASSERT_EQ(clientlib_set_batch_size(insert, 3), 1);
  EXPECT_EQ(clientlib_get_batch_size(insert), 3);

  std::int32_t numbers[3] = {1, 2, 3};
  std::int64_t numberLengths[3] = {4, 4, 4};
  std::int32_t numberNulls[3] = {0, 0, 0};
  char texts[3][10] = {"one", "two", "three"};
  std::int64_t textLengths[3] = {3, 3, 5};
  std::int32_t textNulls[3] = {0, 1, 0};
  // A batch needs data, lengths and null flags of every parameter.
  clientlib_parameter_binding n = input(CLIENTLIB_TYPE_INT32, numbers, 4, numberLengths);
  ASSERT_EQ(clientlib_bind_parameter(insert, 0, &n), 1) << error();
  clientlib_parameter_binding s =
      input(CLIENTLIB_TYPE_CHAR, texts, sizeof texts[0], textLengths, textNulls);
  ASSERT_EQ(clientlib_bind_parameter(insert, 1, &s), 1) << error();
  EXPECT_EQ(clientlib_execute_prepared(insert), 0);
  EXPECT_EQ(code(), -1) << error();
  n.binding.null_flags = numberNulls;
  ASSERT_EQ(clientlib_bind_parameter(insert, 0, &n), 1) << error();
  ASSERT_EQ(clientlib_execute_prepared(insert), 1) << error();
  EXPECT_EQ(clientlib_get_rows_affected(insert), 3);
  EXPECT_EQ(column("SELECT S FROM " + t + " ORDER BY N"),
            (std::vector<std::string>{"one", "NULL", "three"}));

  // A row that fails (NULL into NOT NULL) leaves the others run.
  numbers[0] = 4;
  numbers[1] = 5;
  numbers[2] = 6;
  numberNulls[1] = 1;
  EXPECT_EQ(clientlib_execute_prepared(insert), 0);
  EXPECT_NE(code(), 0) << error();
  const std::int32_t* status = clientlib_get_row_status(insert);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status[0], 1);
  EXPECT_EQ(status[1], -2);
  EXPECT_EQ(status[2], 1);
  EXPECT_EQ(column("SELECT N FROM " + t + " ORDER BY N"),
            (std::vector<std::string>{"1", "2", "3", "4", "6"}));
}

TEST_F(ClientlibExecution, DataAtExecuteSendsTheValuesInPieces) {
  const std::string t = tableName();
  run("CREATE TABLE " + t + " (N INTEGER, S NVARCHAR(2000), C NCLOB)");
  clientlib_cursor* insert = prepare("INSERT INTO " + t + " VALUES (?, ?, ?)");
  ASSERT_NE(insert, nullptr);
  std::int32_t number = 1;
  clientlib_parameter_binding n = input(CLIENTLIB_TYPE_INT32, &number, 4);
  std::int64_t sLength = 1000;
  clientlib_parameter_binding s = input(CLIENTLIB_TYPE_CHAR, nullptr, 0, &sLength);
  std::int64_t cLength = 700;
  clientlib_parameter_binding c = input(CLIENTLIB_TYPE_CHAR, nullptr, 0, &cLength);
  ASSERT_EQ(clientlib_bind_parameter(insert, 0, &n), 1) << error();
  ASSERT_EQ(clientlib_bind_parameter(insert, 1, &s), 1) << error();
  ASSERT_EQ(clientlib_bind_parameter(insert, 2, &c), 1) << error();
  diagnostics_.clear();
  ASSERT_EQ(clientlib_execute_prepared(insert), 1) << error();
  ASSERT_EQ(diagnostics_.size(), 1u);  // data needed
  EXPECT_EQ(diagnostics_[0].cursor, insert);

  const std::string first(600, 'a');
  const std::string second(400, 'b');
  const std::string lob(700, 'c');
  // The wrong parameter, a batch, an integer parameter are refused.
  EXPECT_EQ(clientlib_put_data(insert, 2, lob.data(), 10), 0);
  EXPECT_EQ(code(), -1);
  EXPECT_NE(error().find("parameter 1"), std::string::npos) << error();
  EXPECT_EQ(clientlib_put_data(insert, 0, &number, 4), 0);
  EXPECT_EQ(code(), -1);
  EXPECT_EQ(clientlib_finish_put_data(insert, 2), 0);
  EXPECT_EQ(code(), 0);  // nothing recorded
  // The first parameter in two pieces, the second whole.
  EXPECT_EQ(clientlib_put_data(insert, 1, first.data(), 600), 1) << error();
  EXPECT_EQ(clientlib_put_data(insert, 1, second.data(), 400), 1) << error();
  EXPECT_EQ(clientlib_put_data(insert, 2, lob.data(), 700), 1) << error();
  EXPECT_EQ(clientlib_get_rows_affected(insert), 1);
  EXPECT_EQ(clientlib_commit(connection_), 1) << error();
  EXPECT_EQ(column("SELECT S FROM " + t), std::vector<std::string>{first + second});
  EXPECT_EQ(column("SELECT C FROM " + t), std::vector<std::string>{lob});
  // Nothing awaits data any more.
  EXPECT_EQ(clientlib_put_data(insert, 1, first.data(), 1), 0);
  EXPECT_NE(code(), 0);

  // finish_put_data ends a value before its announced length.
  number = 2;
  sLength = 1000;
  cLength = 3;
  ASSERT_EQ(clientlib_execute_prepared(insert), 1) << error();
  EXPECT_EQ(clientlib_put_data(insert, 1, "short", 5), 1) << error();
  EXPECT_EQ(clientlib_finish_put_data(insert, 1), 1) << error();
  EXPECT_EQ(clientlib_put_data(insert, 2, "xyz", 3), 1) << error();
  EXPECT_EQ(column("SELECT S || C FROM " + t + " WHERE N = 2"),
            std::vector<std::string>{"shortxyz"});
}

TEST_F(ClientlibExecution, OutputParametersAreHandedBackTerminatedAndBounded) {
  clientlib_cursor* call = prepare("CALL ADD_TO(?, ?, ?)");
  ASSERT_NE(call, nullptr);
  std::int64_t amount = 5;
  std::int64_t total = 37;
  std::int64_t totalLength = 8;
  std::int32_t totalNull = 0;
  char text[32];
  std::memset(text, 'x', sizeof text);
  std::int64_t textLength = -7;
  std::int32_t textNull = 7;
  clientlib_parameter_binding a = input(CLIENTLIB_TYPE_INT64, &amount, 8);
  clientlib_parameter_binding t = input(CLIENTLIB_TYPE_INT64, &total, 8, &totalLength, &totalNull);
  t.flags = CLIENTLIB_PARAMETER_INPUT_OUTPUT;
  clientlib_parameter_binding x = output(CLIENTLIB_TYPE_CHAR, text, sizeof text, &textLength,
                                         &textNull);
  ASSERT_EQ(clientlib_bind_parameter(call, 0, &a), 1) << error();
  ASSERT_EQ(clientlib_bind_parameter(call, 1, &t), 1) << error();
  ASSERT_EQ(clientlib_bind_parameter(call, 2, &x), 1) << error();
  ASSERT_EQ(clientlib_execute_prepared(call), 1) << error();
  EXPECT_EQ(total, 42);
  EXPECT_EQ(totalNull, 0);
  EXPECT_STREQ(text, "5 + 37 = 42");
  EXPECT_EQ(textLength, 11);
  EXPECT_EQ(textNull, 0);
  // An input side on an output parameter is refused.
  clientlib_parameter_binding wrong = x;
  wrong.flags = CLIENTLIB_PARAMETER_INPUT;
  EXPECT_EQ(clientlib_bind_parameter(call, 2, &wrong), 0);
  EXPECT_EQ(code(), -1);

  // A buffer too small: as much as fits, terminated; the buffer's length.
  x.binding.buffer_length = 5;
  std::memset(text, 'x', sizeof text);
  total = 1;
  ASSERT_EQ(clientlib_bind_parameter(call, 2, &x), 1) << error();
  ASSERT_EQ(clientlib_execute_prepared(call), 1) << error();
  EXPECT_EQ(total, 6);
  EXPECT_STREQ(text, "5 + ");
  EXPECT_EQ(text[5], 'x');
  EXPECT_EQ(textLength, 5);

  // NULL in, NULL out.
  totalNull = 1;
  ASSERT_EQ(clientlib_execute_prepared(call), 1) << error();
  EXPECT_EQ(totalNull, 1);
  EXPECT_EQ(totalLength, 0);
  EXPECT_EQ(textNull, 1);
  EXPECT_EQ(textLength, 0);

  // Bytes out.
  clientlib_cursor* reverse = prepare("CALL REVERSE_BYTES(?, ?)");
  ASSERT_NE(reverse, nullptr);
  unsigned char in[4] = {1, 2, 3, 4};
  std::int64_t inLength = 4;
  unsigned char out[8] = {};
  std::int64_t outLength = 0;
  std::int32_t outNull = 0;
  clientlib_parameter_binding i = input(CLIENTLIB_TYPE_BINARY, in, 4, &inLength);
  clientlib_parameter_binding o = output(CLIENTLIB_TYPE_BINARY, out, 8, &outLength, &outNull);
  ASSERT_EQ(clientlib_bind_parameter(reverse, 0, &i), 1) << error();
  ASSERT_EQ(clientlib_bind_parameter(reverse, 1, &o), 1) << error();
  ASSERT_EQ(clientlib_execute_prepared(reverse), 1) << error();
  EXPECT_EQ(outLength, 4);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[3], 1);
}

// The outputs of an execution that awaited data come back when it has
// finished, not when it asked for the data.
TEST_F(ClientlibExecution, OutputsComeBackWhenTheDataAtExecuteAreSent) {
  clientlib_cursor* reverse = prepare("CALL REVERSE_BYTES(?, ?)");
  ASSERT_NE(reverse, nullptr);
  std::int64_t inLength = 3;
  unsigned char out[8];
  std::memset(out, 0xEE, sizeof out);
  std::int64_t outLength = -99;
  std::int32_t outNull = -99;
  clientlib_parameter_binding i = input(CLIENTLIB_TYPE_BINARY, nullptr, 0, &inLength);
  clientlib_parameter_binding o = output(CLIENTLIB_TYPE_BINARY, out, 8, &outLength, &outNull);
  ASSERT_EQ(clientlib_bind_parameter(reverse, 0, &i), 1) << error();
  ASSERT_EQ(clientlib_bind_parameter(reverse, 1, &o), 1) << error();
  ASSERT_EQ(clientlib_execute_prepared(reverse), 1) << error();
  EXPECT_EQ(outLength, -99);
  EXPECT_EQ(outNull, -99);
  const unsigned char bytes[3] = {7, 8, 9};
  ASSERT_EQ(clientlib_put_data(reverse, 0, bytes, 3), 1) << error();
  EXPECT_EQ(outNull, 0);
  EXPECT_EQ(outLength, 3);
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(out[2], 7);
}

TEST_F(ClientlibExecution, LobOutputsAreReadInPieces) {
  clientlib_cursor* call = prepare("CALL REPEAT_LOB(?, ?, ?, ?)");
  ASSERT_NE(call, nullptr);
  char word[] = "ab\xC3\xA9";  // "abé": three characters, four bytes
  std::int64_t wordLength = 4;
  std::int32_t times = 500;
  std::int64_t textsLength = 0;
  std::int32_t textsNull = 0;
  std::int64_t bytesLength = 0;
  std::int32_t bytesNull = 0;
  clientlib_parameter_binding w = input(CLIENTLIB_TYPE_CHAR, word, 4, &wordLength);
  clientlib_parameter_binding n = input(CLIENTLIB_TYPE_INT32, &times, 4);
  clientlib_parameter_binding texts = output(CLIENTLIB_TYPE_CHAR, nullptr, 0, &textsLength,
                                             &textsNull);
  clientlib_parameter_binding bytes = output(CLIENTLIB_TYPE_BINARY, nullptr, 0, &bytesLength,
                                             &bytesNull);
  ASSERT_EQ(clientlib_bind_parameter(call, 0, &w), 1) << error();
  ASSERT_EQ(clientlib_bind_parameter(call, 1, &n), 1) << error();
  ASSERT_EQ(clientlib_bind_parameter(call, 2, &texts), 1) << error();
  ASSERT_EQ(clientlib_bind_parameter(call, 3, &bytes), 1) << error();
  // Not executed yet.
  char piece[256];
  EXPECT_EQ(clientlib_get_output_piece(call, 2, 0, piece, sizeof piece), -1);
  EXPECT_EQ(code(), -1);
  ASSERT_EQ(clientlib_execute_prepared(call), 1) << error();
  EXPECT_EQ(textsNull, 0);
  EXPECT_EQ(textsLength, 1500);  // characters
  EXPECT_EQ(bytesLength, 2000);

  std::string expected;
  for (int i = 0; i < 500; ++i) expected += "ab\xC3\xA9";
  // Characters from their offset, each piece terminated.
  std::string read;
  for (std::int64_t offset = 0; offset < 1500;) {
    std::memset(piece, 'x', sizeof piece);
    const std::int64_t got = clientlib_get_output_piece(call, 2, offset, piece, sizeof piece);
    ASSERT_GT(got, 0) << offset << ": " << error();
    ASSERT_LE(got, static_cast<std::int64_t>(sizeof piece));
    const std::size_t pieceBytes = std::strlen(piece);
    ASSERT_LT(pieceBytes, sizeof piece);
    read.append(piece, pieceBytes);
    // The characters of this piece.
    std::int64_t characters = 0;
    for (std::size_t k = 0; k < pieceBytes; ++k) {
      if ((static_cast<unsigned char>(piece[k]) & 0xC0) != 0x80) ++characters;
    }
    offset += characters;
  }
  EXPECT_EQ(read, expected);
  // Bytes from their offset.
  unsigned char raw[300];
  std::string bytesRead;
  for (std::int64_t offset = 0; offset < 2000;) {
    const std::int64_t got = clientlib_get_output_piece(call, 3, offset, raw, sizeof raw);
    ASSERT_GT(got, 0) << offset << ": " << error();
    bytesRead.append(reinterpret_cast<const char*>(raw), static_cast<std::size_t>(got));
    offset += got;
  }
  EXPECT_EQ(bytesRead, expected);
  // Refusals.
  EXPECT_EQ(clientlib_get_output_piece(call, 3, -1, raw, sizeof raw), -1);
  EXPECT_EQ(code(), -1);
  EXPECT_EQ(clientlib_get_output_piece(call, 1, 0, raw, sizeof raw), -1);
  EXPECT_EQ(code(), -1);
  EXPECT_EQ(clientlib_get_output_piece(call, 3, 0, nullptr, 10), -1);
  EXPECT_EQ(code(), -1);
  EXPECT_EQ(clientlib_get_output_piece(call, 4, 0, raw, sizeof raw), -1);
  EXPECT_EQ(code(), -1);
}

// After a reset the class statement holds nothing of the bindings before:
// executing then fails cleanly, and new bindings run.
TEST_F(ClientlibExecution, ResetParametersDropsEveryBinding) {
  const std::string t = tableName();
  run("CREATE TABLE " + t + " (N INTEGER, S NVARCHAR(10))");
  clientlib_cursor* insert = prepare("INSERT INTO " + t + " VALUES (?, ?)");
  ASSERT_NE(insert, nullptr);
  std::int32_t number = 1;
  char text[] = "one";
  std::int64_t length = 3;
  clientlib_parameter_binding n = input(CLIENTLIB_TYPE_INT32, &number, 4);
  clientlib_parameter_binding s = input(CLIENTLIB_TYPE_CHAR, text, 4, &length);
  ASSERT_EQ(clientlib_set_batch_size(insert, 1), 1);
  ASSERT_EQ(clientlib_bind_parameter(insert, 0, &n), 1) << error();
  ASSERT_EQ(clientlib_bind_parameter(insert, 1, &s), 1) << error();
  ASSERT_EQ(clientlib_execute_prepared(insert), 1) << error();
  ASSERT_EQ(clientlib_set_batch_size(insert, 4), 1);
  ASSERT_EQ(clientlib_reset_parameters(insert), 1) << error();
  EXPECT_EQ(clientlib_get_batch_size(insert), 1);
  EXPECT_EQ(clientlib_get_parameter_count(insert), 2);
  EXPECT_EQ(clientlib_execute_prepared(insert), 0);
  EXPECT_NE(code(), 0);
  number = 2;
  ASSERT_EQ(clientlib_bind_parameter(insert, 0, &n), 1) << error();
  ASSERT_EQ(clientlib_bind_parameter(insert, 1, &s), 1) << error();
  ASSERT_EQ(clientlib_execute_prepared(insert), 1) << error();
  EXPECT_EQ(column("SELECT N FROM " + t + " ORDER BY N"), (std::vector<std::string>{"1", "2"}));
}

TEST_F(ClientlibExecution, PrintedLinesAreReadOneByOne) {
  clientlib_cursor* call = prepare("CALL PRINT_LINES(?)");
  ASSERT_NE(call, nullptr);
  char lines[] = "one\ntwo words\n\nlast";
  std::int64_t length = static_cast<std::int64_t>(std::strlen(lines));
  clientlib_parameter_binding p = input(CLIENTLIB_TYPE_CHAR, lines, sizeof lines, &length);
  ASSERT_EQ(clientlib_bind_parameter(call, 0, &p), 1) << error();
  ASSERT_EQ(clientlib_execute_prepared(call), 1) << error();
  char line[16];
  std::int64_t got = 0;
  const char* expected[] = {"one", "two words", ""};
  for (const char* e : expected) {
    std::memset(line, 'x', sizeof line);
    EXPECT_EQ(clientlib_get_print_line(call, CLIENTLIB_HOSTTYPE_UTF8, line, &got, sizeof line),
              CLIENTLIB_RC_OK);
    EXPECT_STREQ(line, e);
    EXPECT_EQ(got, static_cast<std::int64_t>(std::strlen(e)));
  }
  // A line longer than the buffer is cut and terminated.
  std::memset(line, 'x', sizeof line);
  EXPECT_EQ(clientlib_get_print_line(call, CLIENTLIB_HOSTTYPE_UTF8, line, &got, 3),
            CLIENTLIB_RC_DATA_TRUNCATED);
  EXPECT_STREQ(line, "la");
  // The cut line stays to be read whole.
  EXPECT_EQ(clientlib_get_print_line(call, CLIENTLIB_HOSTTYPE_UTF8, line, &got, sizeof line),
            CLIENTLIB_RC_OK);
  EXPECT_STREQ(line, "last");
  EXPECT_EQ(clientlib_get_print_line(call, CLIENTLIB_HOSTTYPE_UTF8, line, &got, sizeof line),
            CLIENTLIB_RC_NO_DATA);
  // Without a length output, and as UCS-2.
  clientlib_cursor* again = execute("CALL PRINT_LINES('ab')");
  ASSERT_NE(again, nullptr);
  char wide[8];
  std::memset(wide, 'x', sizeof wide);
  EXPECT_EQ(clientlib_get_print_line(again, CLIENTLIB_HOSTTYPE_UCS2_LE, wide, nullptr, sizeof wide),
            CLIENTLIB_RC_OK);
  EXPECT_EQ(std::string(wide, 6), std::string("a\0b\0\0\0", 6));
}

TEST_F(ClientlibExecution, TheQueryTimeOutAndTheServersFigures) {
  clientlib_cursor* cursor = execute("VALUES (1)");
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(clientlib_set_query_timeout(cursor, -1), 0);
  EXPECT_EQ(code(), -1);
  EXPECT_EQ(clientlib_set_query_timeout(cursor, 0), 1) << error();
  // The connection takes time-outs (the test server does not enforce them).
  EXPECT_EQ(clientlib_set_query_timeout(cursor, 30), 1) << error();
  EXPECT_GE(clientlib_get_server_processing_time(cursor), 0);
  EXPECT_GE(clientlib_get_server_cpu_time(cursor), 0);
  EXPECT_GE(clientlib_get_server_memory_usage(cursor), 0);
  EXPECT_GE(clientlib_get_result_server_processing_time(cursor), 0);
  EXPECT_GE(clientlib_get_result_server_cpu_time(cursor), 0);
  EXPECT_GE(clientlib_get_result_server_memory_usage(cursor), 0);
}

TEST_F(ClientlibExecution, OptionsNotOfferedAreRefused) {
  clientlib_cursor* cursor = execute("VALUES (1)");
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(clientlib_reject_cursor_option(cursor, 0), 1);
  EXPECT_EQ(clientlib_reject_cursor_option32(cursor, 0), 1);
  EXPECT_EQ(code(), 0);
  EXPECT_EQ(clientlib_reject_cursor_option(cursor, 1), 0);
  EXPECT_EQ(code(), -1);
  EXPECT_NE(error().find("not supported"), std::string::npos) << error();
  EXPECT_EQ(clientlib_reject_cursor_option32(cursor, -5), 0);
  EXPECT_EQ(code(), -1);
  EXPECT_EQ(clientlib_unsupported_cursor_operation(cursor), 0);
  EXPECT_EQ(code(), -1);
  EXPECT_EQ(clientlib_no_cursor_operation(cursor), 1);
  EXPECT_EQ(code(), 0);
}

// A released cursor, one released with its connection, one of an
// environment that has ended: every function refuses each.
TEST_F(ClientlibExecution, EveryFunctionRefusesAReleasedCursor) {
  clientlib_cursor* released = clientlib_execute(connection_, "VALUES (1)");
  ASSERT_NE(released, nullptr) << error();
  clientlib_release_cursor(released);
  clientlib_release_cursor(released);  // twice: nothing

  clientlib_connection* other = clientlib_create_connection(environment_);
  ASSERT_EQ(clientlib_connect(other, testing::server().connectText().c_str()), 1)
      << errorOf(other);
  clientlib_cursor* ofReleasedConnection = clientlib_execute(other, "VALUES (1)");
  ASSERT_NE(ofReleasedConnection, nullptr) << errorOf(other);
  clientlib_release_connection(environment_, other);

  clientlib_cursor* live = execute("VALUES (1)");
  for (const testing::FunctionCall& call : everyFunctionWithAHandle()) {
    if (call.kind != HandleKind::Cursor) continue;
    EXPECT_TRUE(call.failsOn(released)) << call.name;
    EXPECT_TRUE(call.failsOn(ofReleasedConnection)) << call.name;
  }
  // The live cursor of the same connection is untouched.
  EXPECT_EQ(clientlib_get_column_count(live), 1);
  EXPECT_EQ(clientlib_fetch_next(live), 1) << error();
}

}  // namespace
}  // namespace capi
