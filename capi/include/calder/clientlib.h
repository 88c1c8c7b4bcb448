/* clientlib: the flat C interface of the Calder connectivity library.
 *
 * An application includes this one header (plain C; C++ may include it
 * too) and links libclientlib. It works with three kinds of opaque handle:
 *
 *   clientlib_environment  the process's default environment, acquired and
 *                          released with a use count;
 *   clientlib_connection   one database connection of that environment;
 *   clientlib_cursor       one statement of a connection with its results,
 *                          made by executing or preparing an SQL text.
 *
 * Results. An operation reports success as 1 and failure as 0 (a null
 * pointer for the operations that make a handle, -1 for those that return
 * a count). The details of the last failure stay on the connection (for a
 * cursor operation: on the cursor's connection) until the next operation
 * on that connection or any of its cursors clears them: read them with
 * clientlib_get_error_text, clientlib_get_sql_state and
 * clientlib_get_error_text_length. Error code 100 after a 0 result means
 * "no data" (the end of a result, no further result), not an error.
 * Warnings never fail a call; they reach the diagnostic callback of the
 * connection, when one is set.
 *
 * Handles. Every handle is checked against the environment's registries
 * before it is used: a null handle, a released one, one of an environment
 * that has ended, or any other pointer makes the operation return its
 * failure value without touching anything (no error can be recorded on a
 * handle that is not there). A handle must not be released while another
 * thread still uses it, and the diagnostic callback must not release the
 * handles it is called for.
 *
 * Texts. Every text the interface copies into a buffer of the application
 * is cut to that buffer and always terminated: at most size - 1 bytes and
 * a zero byte (a zero unit of two bytes for UCS-2 data), nothing at all
 * into a buffer of size 0. Texts the interface points at (descriptions)
 * are terminated too. Connect texts, connect options, client information
 * and error texts are byte strings: UTF-8, or 8-bit ASCII when the
 * connection's encoding is ASCII. SQL texts, character values and the
 * names of descriptions are in the connection's encoding: ASCII, UTF-8 (the
 * default) or UCS-2 in little-endian order, terminated by a zero unit of
 * that encoding.
 *
 * Numbers of parameters and columns are zero-based.
 *
 * Threads: handles may be used from any thread. The calls of one
 * connection and its cursors that send requests are serialised; the error
 * record is shared by the connection and all its cursors, so a connection
 * used from several threads shows whichever error came last. The first
 * acquisition of the default environment and its last release must not
 * race with other calls. */
#ifndef CALDER_CLIENTLIB_H
#define CALDER_CLIENTLIB_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CApiEnvironment clientlib_environment;
typedef struct CApiConnection clientlib_connection;
typedef struct CApiCursor clientlib_cursor;

/* ---- Value types ----
 * The types in which parameters and columns are described and in which an
 * application binds its buffers. */
enum {
  CLIENTLIB_TYPE_BINARY = 1, /* bytes */
  CLIENTLIB_TYPE_CHAR = 2,   /* text in the connection's encoding */
  CLIENTLIB_TYPE_DOUBLE = 3,
  CLIENTLIB_TYPE_INT64 = 4,
  CLIENTLIB_TYPE_UINT64 = 5,
  CLIENTLIB_TYPE_INT32 = 6,
  CLIENTLIB_TYPE_UINT32 = 7,
  CLIENTLIB_TYPE_INT16 = 8,
  CLIENTLIB_TYPE_UINT16 = 9,
  CLIENTLIB_TYPE_INT8 = 10,
  CLIENTLIB_TYPE_UINT8 = 11,
  CLIENTLIB_TYPE_FLOAT = 12
};

/* Parameter modes of a description; the flags of a parameter binding use
 * the bits of the input (1) and output (2) side. */
enum {
  CLIENTLIB_PARAMETER_UNKNOWN = 0,
  CLIENTLIB_PARAMETER_INPUT = 1,
  CLIENTLIB_PARAMETER_OUTPUT = 2,
  CLIENTLIB_PARAMETER_INPUT_OUTPUT = 3
};

/* The host types clientlib_get_print_line reads a line as. */
enum {
  CLIENTLIB_HOSTTYPE_BINARY = 1,
  CLIENTLIB_HOSTTYPE_ASCII = 2,
  CLIENTLIB_HOSTTYPE_UTF8 = 4,
  CLIENTLIB_HOSTTYPE_UCS2_LE = 21
};

/* The result codes of clientlib_get_print_line, and the codes the error
 * record and the diagnostic callback carry for them. */
enum {
  CLIENTLIB_RC_OK = 0,
  CLIENTLIB_RC_NOT_OK = 1,
  CLIENTLIB_RC_DATA_TRUNCATED = 2,
  CLIENTLIB_RC_OVERFLOW = 3,
  CLIENTLIB_RC_SUCCESS_WITH_INFO = 4,
  CLIENTLIB_RC_BUFFER_FULL = 5,
  CLIENTLIB_RC_NEED_DATA = 99,
  CLIENTLIB_RC_NO_DATA = 100,
  CLIENTLIB_RC_INVALID_OBJECT = -10909
};

/* A buffer of rows: `data` the first element (`buffer_length` bytes each,
 * the rows one after the other), `lengths` one length per row, `null_flags`
 * one flag per row (1: NULL). Any pointer may be null where the operation
 * says so. */
typedef struct clientlib_binding {
  void* data;
  int64_t buffer_length;
  int64_t* lengths;
  int32_t type; /* CLIENTLIB_TYPE_... */
  int32_t* null_flags;
  char reserved[8];
} clientlib_binding;

/* The binding of a parameter: `flags` the sides it binds (input 1, output
 * 2, both 3), then the buffer; `name` is filled by
 * clientlib_get_parameter_template and ignored when binding. A character
 * or binary input without `data` is supplied at execute time: its length
 * in `lengths` is announced and clientlib_put_data sends the value. */
typedef struct clientlib_parameter_binding {
  int32_t flags;
  clientlib_binding binding;
  const char* name;
} clientlib_parameter_binding;

/* The description of a result column. The texts point into the cursor and
 * stay valid until the descriptions are made again (a further result, a
 * new prepare) or the cursor is released. `binding` is the application's
 * binding of the column (all zero when `bound` is 0). */
typedef struct clientlib_column_description {
  const char* label;
  const char* name;
  int32_t type;     /* CLIENTLIB_TYPE_... */
  int32_t sql_type; /* the database type code */
  int16_t precision;
  int16_t scale;
  int64_t length;
  int32_t nullable; /* 0 no, 1 yes, 2 unknown */
  const char* table_name;
  const char* schema_name;
  int32_t bound;
  clientlib_binding binding;
} clientlib_column_description;

/* The description of a parameter; `name` is null when the server gave
 * none; the bindings are the application's (zero when none). */
typedef struct clientlib_parameter_description {
  const char* name;
  int32_t mode; /* CLIENTLIB_PARAMETER_... */
  clientlib_binding input_binding;
  clientlib_binding output_binding;
  int32_t sql_type;
  int16_t precision;
  int16_t scale;
  int64_t length;
} clientlib_parameter_description;

/* The value of a column in the current row. */
typedef struct clientlib_column_info {
  int32_t type;
  int32_t is_null;
  int64_t length;
} clientlib_column_info;

/* Called with a warning (truncation, success with information, data
 * needed at execute) of an operation of the connection, on the calling
 * thread inside that operation: the cursor of the operation (null for an
 * operation of the connection itself), the message, the error code, the
 * SQL state and the data registered with the callback. It may call this
 * interface again on the same connection. */
typedef void (*clientlib_diagnostic_callback)(clientlib_cursor* cursor, const char* message,
                                              int32_t code, const char* sql_state, void* data);

/* ---- The environment ---- */

/* Adds one use of the default environment, creating it when there is none:
 * 1 when it exists afterwards, else 0 (the use is counted either way, and
 * the next call tries again). The application name has no effect. */
int clientlib_get_default_environment(const char* application);
/* The same, returning the default environment or null. */
clientlib_environment* clientlib_acquire_default_environment(const char* application);
/* Gives one use back; the last destroys the environment with every
 * connection and cursor it still holds. */
void clientlib_release_default_environment(void);

/* A new connection of `environment` (the default environment), or null. */
clientlib_connection* clientlib_create_connection(clientlib_environment* environment);
/* A new connection of the default environment; null without one. */
clientlib_connection* clientlib_create_default_connection(void);
/* Disconnects and releases a connection with its cursors; nothing for a
 * handle that is not a connection of `environment`. */
void clientlib_release_connection(clientlib_environment* environment,
                                  clientlib_connection* connection);
/* The same on the default environment. */
void clientlib_release_default_connection(clientlib_connection* connection);
/* Releases a cursor; nothing for a handle that is not a live cursor. */
void clientlib_release_cursor(clientlib_cursor* cursor);

/* The library's version text into `buffer` (the rest of the buffer filled
 * with zero bytes): 1, or 0 (the buffer untouched) for a handle that is not
 * the default environment / without a default environment. */
int clientlib_get_version(clientlib_environment* environment, char* buffer, size_t size);
int clientlib_get_default_version(char* buffer, size_t size);
/* The library's version as one number: major * 10000 + minor * 100 +
 * patch. */
int64_t clientlib_get_library_value(void);

/* ---- Errors and the diagnostic callback ----
 * None of these clears the error record. */

/* Clears the error: code 0, the success state "00000", no message. */
void clientlib_clear_error(clientlib_connection* connection);
/* The SQL state (five characters) into `buffer` (may be null): the number
 * of bytes it takes there, the smaller of `size` and 6, terminator
 * included; 0 for a handle that is not a connection. */
size_t clientlib_get_sql_state(clientlib_connection* connection, char* buffer, size_t size);
/* The error code; the message into `buffer` when one is given (an empty
 * text when there is none). 0 for a handle that is not a connection. */
int32_t clientlib_get_error_text(clientlib_connection* connection, char* buffer, size_t size);
/* The buffer size the message needs (its length plus 1), 0 when there is
 * none. */
size_t clientlib_get_error_text_length(clientlib_connection* connection);
/* Sets the connection's diagnostic callback (null: none) and its data. */
int clientlib_set_diagnostic_callback(clientlib_connection* connection,
                                      clientlib_diagnostic_callback callback, void* data);

/* ---- Connecting ----
 * A connect text is a list of KEY=VALUE pairs separated by ";". Keys are
 * read without regard to case and blanks around keys and values are
 * dropped. A value may be written in double or single quotes (it may then
 * hold ";") or in braces ("{a;b}" is the value "a;b", blanks inside kept).
 * The keys of the interface:
 *
 *   SERVER    the server list (HOST:PORT, several separated by ","); a value
 *             "@NAME" logs on with the user store profile NAME (as KEY=NAME)
 *   USER      the user name
 *   PASSWORD  the password
 *   ENCODING  ASCII, UTF8 (the default) or UCS2: the application's text
 *             encoding on this connection's cursors
 *   TRUNCATIONERROR  1, TRUE or YES: a value truncated into a buffer the
 *             application bound fails the fetch or read (else it is a
 *             warning); nothing switches it off again
 *
 * Every other key is a connect property of the library (for instance
 * CURRENTSCHEMA, ENCRYPT, CONNECTTIMEOUT). Before them every connection
 * gets SPATIALTYPES=1 (spatial columns described as such),
 * COMPLETEARRAYEXECUTION=1 (every row of a batch runs and reports its
 * status) and SCROLLABLERESULT=0 (forward-only results unless the
 * application asks for scrollable ones with SCROLLABLERESULT=1). */

/* Connects with a connect text: 1 connected, 0 failed. */
int clientlib_connect(clientlib_connection* connection, const char* text);
/* Connects with the options set by clientlib_set_connect_option. */
int clientlib_connect_with_options(clientlib_connection* connection);
/* Sets one option of a later clientlib_connect_with_options (a key is
 * compared as given, without regard to case; a connect property is kept
 * as given). Both arguments null: the connect properties are dropped. */
int clientlib_set_connect_option(clientlib_connection* connection, const char* key,
                                 const char* value);
/* Releases the connection's cursors and disconnects. */
int clientlib_disconnect(clientlib_connection* connection);

/* ---- Operations on a connection ---- */

/* Auto-commit (off until set; any non-zero value is on), also before
 * connecting. */
int clientlib_set_auto_commit(clientlib_connection* connection, int on);
/* 1 with *on 1 when auto-commit is on, else 0 in *on. */
int clientlib_get_auto_commit(clientlib_connection* connection, int32_t* on);
/* 1 without doing anything when not connected. */
int clientlib_commit(clientlib_connection* connection);
int clientlib_rollback(clientlib_connection* connection);
/* Cancels the request another thread runs on the connection. Unlike the
 * other operations it leaves the error record to that request: it records
 * only a failure of its own, and nothing when no request was running. */
void clientlib_cancel(clientlib_connection* connection);
/* Ends the session of the request another thread runs on the connection
 * at once; the error record is left to that request. */
void clientlib_abort(clientlib_connection* connection);
int clientlib_set_isolation_level(clientlib_connection* connection, int level);
/* Client information sent with the connection's requests. */
int clientlib_set_client_info(clientlib_connection* connection, const char* key,
                              const char* value);
/* The value of client information `key` into `buffer`: its length in
 * bytes (more than size - 1 when it was cut), or -1 when it is not set. */
int64_t clientlib_get_client_info(clientlib_connection* connection, const char* key,
                                  char* buffer, size_t size);
/* Runs an SQL text without keeping a cursor; rows of a query are dropped.
 * A statement that finds no rows to change returns 0 with code 100. */
int clientlib_execute_direct(clientlib_connection* connection, const char* sql);

/* ---- Cursors: execution ---- */

/* Executes an SQL text: a new cursor (a query's result ready to fetch), or
 * null. A statement that changes no rows gives a cursor all the same. */
clientlib_cursor* clientlib_execute(clientlib_connection* connection, const char* sql);
/* Prepares an SQL text: a new cursor with its parameters and, for a
 * query, its columns described; or null. */
clientlib_cursor* clientlib_prepare(clientlib_connection* connection, const char* sql);
/* Executes a prepared cursor with its bound parameters, closing the result
 * of the execution before. With parameters supplied at execute time it
 * returns 1 and the diagnostic callback is told that data are needed. */
int clientlib_execute_prepared(clientlib_cursor* cursor);
/* Binds parameter `parameter` (copied; the buffers stay the
 * application's). With a batch size of 2 or more every binding needs
 * data, lengths and null flags. */
int clientlib_bind_parameter(clientlib_cursor* cursor, int32_t parameter,
                             const clientlib_parameter_binding* binding);
/* Drops every parameter binding and the result; the batch size becomes 1. */
int clientlib_reset_parameters(clientlib_cursor* cursor);
/* Sends the next piece (`length` bytes) of the parameter awaited at
 * execute time; the parameter ends when its announced length is sent. */
int clientlib_put_data(clientlib_cursor* cursor, int32_t parameter, const void* data,
                       int64_t length);
/* Ends the value of the awaited parameter `parameter`; 0 (nothing
 * recorded) for a parameter that is not awaited. */
int clientlib_finish_put_data(clientlib_cursor* cursor, int32_t parameter);
/* A piece of an output LOB parameter from zero-based position `offset`
 * (characters of a character LOB, else bytes) into `buffer`: the bytes
 * delivered, `size` when more follow, or -1. */
int64_t clientlib_get_output_piece(clientlib_cursor* cursor, int32_t parameter, int64_t offset,
                                   void* buffer, int64_t size);
/* The rows of parameters one execution sends (1 at creation). */
int clientlib_set_batch_size(clientlib_cursor* cursor, int32_t rows);
int32_t clientlib_get_batch_size(clientlib_cursor* cursor);
int32_t clientlib_get_rows_affected(clientlib_cursor* cursor);
int clientlib_set_query_timeout(clientlib_cursor* cursor, int32_t seconds);
int32_t clientlib_get_function_code(clientlib_cursor* cursor);
/* Each row's status of the last batch (the rows it changed, -2 for a row
 * that failed, -3 for one that ran without a count), owned by the cursor;
 * null without one. */
const int32_t* clientlib_get_row_status(clientlib_cursor* cursor);
/* The next line the server printed, as `host_type` (CLIENTLIB_HOSTTYPE_...;
 * character lines terminated), its length into *length: a
 * CLIENTLIB_RC_... code (CLIENTLIB_RC_NO_DATA when none is left), not 1 or
 * 0. */
int32_t clientlib_get_print_line(clientlib_cursor* cursor, int32_t host_type, void* buffer,
                                 int64_t* length, int64_t size);
/* The server's figures of the last execution. */
int64_t clientlib_get_server_cpu_time(clientlib_cursor* cursor);
int64_t clientlib_get_server_memory_usage(clientlib_cursor* cursor);
int64_t clientlib_get_server_processing_time(clientlib_cursor* cursor);

/* ---- Cursors: descriptions ---- */

int32_t clientlib_get_parameter_count(clientlib_cursor* cursor);
int32_t clientlib_get_column_count(clientlib_cursor* cursor);
int clientlib_describe_column(clientlib_cursor* cursor, int32_t column,
                              clientlib_column_description* description);
int clientlib_describe_parameter(clientlib_cursor* cursor, int32_t parameter,
                                 clientlib_parameter_description* description);
/* A binding of parameter `parameter` ready to be completed and bound: its
 * mode as flags, its length as buffer length, its type and name. */
int clientlib_get_parameter_template(clientlib_cursor* cursor, int32_t parameter,
                                     clientlib_parameter_binding* binding);
/* Drops the column descriptions with every column binding. */
int clientlib_clear_column_descriptions(clientlib_cursor* cursor);

/* ---- Cursors: fetching ---- */

/* Binds column `column` to the application's rows (copied; null unbinds).
 * A binding made while the cursor is prepared, or its result closed, stays
 * over later executions; one made after an execution lasts until the next.
 * Character values are always terminated inside their element; a
 * truncated one keeps as much as fits, and its length is the buffer length
 * (that of a value that fits is smaller: its terminator follows it). */
int clientlib_bind_column(clientlib_cursor* cursor, int32_t column,
                          const clientlib_binding* binding);
/* The rows one fetch delivers (1 at creation). */
int clientlib_set_row_set_size(clientlib_cursor* cursor, int32_t rows);
int32_t clientlib_get_row_set_size(clientlib_cursor* cursor);
/* Fetches the next rows into the bound columns: 1, or 0 (code 100 after
 * the last row). */
int clientlib_fetch_next(clientlib_cursor* cursor);
/* Fetches from row `row` on (a connection with SCROLLABLERESULT=1). */
int clientlib_fetch_absolute(clientlib_cursor* cursor, int32_t row);
int32_t clientlib_get_rows_fetched(clientlib_cursor* cursor);
/* The number of rows of the result as far as it is known, else -1. */
int32_t clientlib_get_result_count(clientlib_cursor* cursor);
/* The value of column `column` in the current row (a row-set size of 1):
 * for a bound column the application's buffer, else a buffer of the
 * cursor, valid until the column is read again. */
int clientlib_get_column_value(clientlib_cursor* cursor, int32_t column,
                               clientlib_binding* value);
int clientlib_get_column_info(clientlib_cursor* cursor, int32_t column,
                              clientlib_column_info* info);
/* A piece of a character or binary value of the current row from
 * zero-based position `offset` (characters of character data, else bytes)
 * into `buffer`: the bytes delivered, `size` when more follow, or -1. */
int64_t clientlib_get_column_piece(clientlib_cursor* cursor, int32_t column, int64_t offset,
                                   void* buffer, int64_t size);
/* Moves to the next result of the execution: 1, or 0 (code 100 when
 * there is none). Not on a connection with scrollable results. */
int clientlib_next_result(clientlib_cursor* cursor);
int clientlib_has_next_result(clientlib_cursor* cursor);
/* The server's figures of the current result's fetches. */
int64_t clientlib_get_result_server_cpu_time(clientlib_cursor* cursor);
int64_t clientlib_get_result_server_memory_usage(clientlib_cursor* cursor);
int64_t clientlib_get_result_server_processing_time(clientlib_cursor* cursor);

/* ---- Cursor options this interface does not offer ----
 * For applications written against interfaces that set them: a value of 0
 * (the default) is accepted, any other refused as not supported. */
int clientlib_reject_cursor_option(clientlib_cursor* cursor, int64_t value);
int clientlib_reject_cursor_option32(clientlib_cursor* cursor, int32_t value);
/* Always refused as not supported. */
int clientlib_unsupported_cursor_operation(clientlib_cursor* cursor);
/* Does nothing: 1. */
int clientlib_no_cursor_operation(clientlib_cursor* cursor);

#ifdef __cplusplus
}
#endif

#endif /* CALDER_CLIENTLIB_H */
