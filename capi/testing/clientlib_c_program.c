/* A C program on the C interface alone: the header compiled as C99 and the
 * shared library. Run by capi_tests as
 *
 *   clientlib_c_program SERVER USER PASSWORD TABLE
 *
 * it connects, creates TABLE, inserts two rows through a prepared
 * statement, reads them back and prints what it read, one line each; on a
 * failure it prints the step and the error and exits 1. */
#include <calder/clientlib.h>

#include <stdio.h>
#include <string.h>

static clientlib_connection* connection;

static int fail(const char* step) {
  char state[6];
  char text[256];
  int32_t code;
  clientlib_get_sql_state(connection, state, sizeof state);
  code = clientlib_get_error_text(connection, text, sizeof text);
  printf("failed: %s: %d %s %s\n", step, (int)code, state, text);
  return 1;
}

int main(int argc, char** argv) {
  char version[64];
  char text[512];
  char sql[256];
  clientlib_cursor* cursor;
  clientlib_parameter_binding parameter;
  clientlib_binding column;
  int64_t number = 0;
  int64_t lengths[1];
  int32_t nulls[1];
  char name[32];
  int64_t nameLength = 0;
  int32_t nameNull = 0;
  int rows = 0;

  if (argc != 5) {
    printf("usage: clientlib_c_program SERVER USER PASSWORD TABLE\n");
    return 2;
  }
  if (clientlib_acquire_default_environment("c-program") == NULL) {
    printf("failed: environment\n");
    return 1;
  }
  if (!clientlib_get_default_version(version, sizeof version)) return 1;
  printf("version %s\n", version);
  connection = clientlib_create_default_connection();
  if (connection == NULL) {
    printf("failed: connection\n");
    return 1;
  }
  snprintf(text, sizeof text, "SERVER=%s;USER=%s;PASSWORD={%s}", argv[1], argv[2], argv[3]);
  if (!clientlib_connect(connection, text)) return fail("connect");

  snprintf(sql, sizeof sql, "CREATE TABLE %s (N BIGINT, NAME NVARCHAR(20))", argv[4]);
  if (!clientlib_execute_direct(connection, sql)) return fail("create");
  snprintf(sql, sizeof sql, "INSERT INTO %s VALUES (?, ?)", argv[4]);
  cursor = clientlib_prepare(connection, sql);
  if (cursor == NULL) return fail("prepare");
  printf("parameters %d\n", (int)clientlib_get_parameter_count(cursor));

  memset(&parameter, 0, sizeof parameter);
  parameter.flags = CLIENTLIB_PARAMETER_INPUT;
  parameter.binding.type = CLIENTLIB_TYPE_INT64;
  parameter.binding.data = &number;
  parameter.binding.buffer_length = sizeof number;
  if (!clientlib_bind_parameter(cursor, 0, &parameter)) return fail("bind 0");
  memset(&parameter, 0, sizeof parameter);
  parameter.flags = CLIENTLIB_PARAMETER_INPUT;
  parameter.binding.type = CLIENTLIB_TYPE_CHAR;
  parameter.binding.data = name;
  parameter.binding.buffer_length = sizeof name;
  parameter.binding.lengths = lengths;
  parameter.binding.null_flags = nulls;
  if (!clientlib_bind_parameter(cursor, 1, &parameter)) return fail("bind 1");
  for (number = 1; number <= 2; ++number) {
    snprintf(name, sizeof name, "row %d", (int)number);
    lengths[0] = (int64_t)strlen(name);
    nulls[0] = number == 2;
    if (!clientlib_execute_prepared(cursor)) return fail("insert");
    printf("inserted %d\n", (int)clientlib_get_rows_affected(cursor));
  }
  clientlib_release_cursor(cursor);

  snprintf(sql, sizeof sql, "SELECT N, NAME FROM %s ORDER BY N", argv[4]);
  cursor = clientlib_execute(connection, sql);
  if (cursor == NULL) return fail("select");
  printf("columns %d\n", (int)clientlib_get_column_count(cursor));
  memset(&column, 0, sizeof column);
  column.type = CLIENTLIB_TYPE_INT64;
  column.data = &number;
  column.buffer_length = sizeof number;
  if (!clientlib_bind_column(cursor, 0, &column)) return fail("bind column 0");
  memset(&column, 0, sizeof column);
  column.type = CLIENTLIB_TYPE_CHAR;
  column.data = name;
  column.buffer_length = sizeof name;
  column.lengths = &nameLength;
  column.null_flags = &nameNull;
  if (!clientlib_bind_column(cursor, 1, &column)) return fail("bind column 1");
  while (clientlib_fetch_next(cursor)) {
    ++rows;
    if (nameNull) {
      printf("row %d NULL\n", (int)number);
    } else {
      printf("row %d '%s' %d\n", (int)number, name, (int)nameLength);
    }
  }
  if (clientlib_get_error_text(connection, NULL, 0) != CLIENTLIB_RC_NO_DATA) return fail("fetch");
  printf("rows %d\n", rows);
  clientlib_release_cursor(cursor);

  snprintf(sql, sizeof sql, "DROP TABLE %s", argv[4]);
  if (!clientlib_execute_direct(connection, sql)) return fail("drop");
  if (!clientlib_disconnect(connection)) return fail("disconnect");
  clientlib_release_default_connection(connection);
  clientlib_release_default_environment();
  printf("done\n");
  return 0;
}
