// The exported functions of a cursor: execution, parameters, data at
// execute, descriptions, fetching, column values and further results.
#include "capi/descriptions.h"
#include "capi/entry_frames.h"
#include "capi/execution.h"
#include "capi/fetching.h"
#include "capi/include/calder/clientlib.h"

extern "C" {

// ---- Execution and parameters ----

int clientlib_execute_prepared(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, 0, [](CApiCursor& live) { return capi::executePrepared(live); });
}

int clientlib_bind_parameter(clientlib_cursor* cursor, int32_t parameter,
                             const clientlib_parameter_binding* binding) {
  return capi::onCursor(cursor, 0, [&](CApiCursor& live) {
    return capi::bindParameter(live, parameter, binding);
  });
}

int clientlib_reset_parameters(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, 0, [](CApiCursor& live) { return capi::resetParameters(live); });
}

int clientlib_put_data(clientlib_cursor* cursor, int32_t parameter, const void* data,
                       int64_t length) {
  return capi::onCursor(cursor, 0, [&](CApiCursor& live) {
    return capi::putData(live, parameter, data, length);
  });
}

int clientlib_finish_put_data(clientlib_cursor* cursor, int32_t parameter) {
  return capi::onCursor(cursor, 0,
                        [&](CApiCursor& live) { return capi::finishPutData(live, parameter); });
}

int64_t clientlib_get_output_piece(clientlib_cursor* cursor, int32_t parameter, int64_t offset,
                                   void* buffer, int64_t size) {
  return capi::onCursor(cursor, int64_t{-1}, [&](CApiCursor& live) {
    return capi::getOutputPiece(live, parameter, offset, buffer, size);
  });
}

int clientlib_set_batch_size(clientlib_cursor* cursor, int32_t rows) {
  return capi::onCursor(cursor, 0,
                        [&](CApiCursor& live) { return capi::setBatchSize(live, rows); });
}

int32_t clientlib_get_batch_size(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, int32_t{-1}, [](CApiCursor& live) { return live.batchSize; });
}

int32_t clientlib_get_rows_affected(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, int32_t{-1}, [](CApiCursor& live) { return live.rowsAffected; });
}

int clientlib_set_query_timeout(clientlib_cursor* cursor, int32_t seconds) {
  return capi::onCursor(cursor, 0,
                        [&](CApiCursor& live) { return capi::setQueryTimeout(live, seconds); });
}

int32_t clientlib_get_function_code(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, int32_t{-1},
                        [](CApiCursor& live) { return capi::getFunctionCode(live); });
}

const int32_t* clientlib_get_row_status(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, static_cast<const int32_t*>(nullptr),
                        [](CApiCursor& live) { return capi::getRowStatus(live); });
}

int32_t clientlib_get_print_line(clientlib_cursor* cursor, int32_t host_type, void* buffer,
                                 int64_t* length, int64_t size) {
  return capi::onCursor(cursor, int32_t{CLIENTLIB_RC_INVALID_OBJECT}, [&](CApiCursor& live) {
    return capi::getPrintLine(live, host_type, buffer, length, size);
  });
}

int64_t clientlib_get_server_cpu_time(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, int64_t{0},
                        [](CApiCursor& live) { return capi::getServerCPUTime(live); });
}

int64_t clientlib_get_server_memory_usage(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, int64_t{0},
                        [](CApiCursor& live) { return capi::getServerMemoryUsage(live); });
}

int64_t clientlib_get_server_processing_time(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, int64_t{0},
                        [](CApiCursor& live) { return capi::getServerProcessingTime(live); });
}

// ---- Descriptions ----

int32_t clientlib_get_parameter_count(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, int32_t{-1},
                        [](CApiCursor& live) { return live.parameterCount; });
}

int32_t clientlib_get_column_count(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, int32_t{-1}, [](CApiCursor& live) { return live.columnCount; });
}

int clientlib_describe_column(clientlib_cursor* cursor, int32_t column,
                              clientlib_column_description* description) {
  return capi::onCursor(cursor, 0, [&](CApiCursor& live) {
    return capi::describeColumn(live, column, description);
  });
}

int clientlib_describe_parameter(clientlib_cursor* cursor, int32_t parameter,
                                 clientlib_parameter_description* description) {
  return capi::onCursor(cursor, 0, [&](CApiCursor& live) {
    return capi::describeParameter(live, parameter, description);
  });
}

int clientlib_get_parameter_template(clientlib_cursor* cursor, int32_t parameter,
                                     clientlib_parameter_binding* binding) {
  return capi::onCursor(cursor, 0, [&](CApiCursor& live) {
    return capi::getParameterTemplate(live, parameter, binding);
  });
}

int clientlib_clear_column_descriptions(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, 0,
                        [](CApiCursor& live) { return capi::clearColumnDescriptions(live); });
}

// ---- Fetching ----

int clientlib_bind_column(clientlib_cursor* cursor, int32_t column,
                          const clientlib_binding* binding) {
  return capi::onCursor(cursor, 0,
                        [&](CApiCursor& live) { return capi::bindColumn(live, column, binding); });
}

int clientlib_set_row_set_size(clientlib_cursor* cursor, int32_t rows) {
  return capi::onCursor(cursor, 0,
                        [&](CApiCursor& live) { return capi::setRowSetSize(live, rows); });
}

int32_t clientlib_get_row_set_size(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, int32_t{-1}, [](CApiCursor& live) { return live.rowSetSize; });
}

int clientlib_fetch_next(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, 0, [](CApiCursor& live) { return capi::fetchNext(live); });
}

int clientlib_fetch_absolute(clientlib_cursor* cursor, int32_t row) {
  return capi::onCursor(cursor, 0,
                        [&](CApiCursor& live) { return capi::fetchAbsolute(live, row); });
}

int32_t clientlib_get_rows_fetched(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, int32_t{-1}, [](CApiCursor& live) { return live.rowsFetched; });
}

int32_t clientlib_get_result_count(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, int32_t{-1}, [](CApiCursor& live) { return live.resultCount; });
}

int clientlib_get_column_value(clientlib_cursor* cursor, int32_t column,
                               clientlib_binding* value) {
  return capi::onCursor(cursor, 0, [&](CApiCursor& live) {
    return capi::getColumnValue(live, column, value);
  });
}

int clientlib_get_column_info(clientlib_cursor* cursor, int32_t column,
                              clientlib_column_info* info) {
  return capi::onCursor(cursor, 0,
                        [&](CApiCursor& live) { return capi::getColumnInfo(live, column, info); });
}

int64_t clientlib_get_column_piece(clientlib_cursor* cursor, int32_t column, int64_t offset,
                                   void* buffer, int64_t size) {
  return capi::onCursor(cursor, int64_t{-1}, [&](CApiCursor& live) {
    return capi::getColumnPiece(live, column, offset, buffer, size);
  });
}

int clientlib_next_result(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, 0, [](CApiCursor& live) { return capi::nextResult(live); });
}

int clientlib_has_next_result(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, 0, [](CApiCursor& live) { return capi::hasNextResult(live); });
}

int64_t clientlib_get_result_server_cpu_time(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, int64_t{0},
                        [](CApiCursor& live) { return capi::getResultServerCPUTime(live); });
}

int64_t clientlib_get_result_server_memory_usage(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, int64_t{0},
                        [](CApiCursor& live) { return capi::getResultServerMemoryUsage(live); });
}

int64_t clientlib_get_result_server_processing_time(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, int64_t{0}, [](CApiCursor& live) {
    return capi::getResultServerProcessingTime(live);
  });
}

// ---- Options and operations not offered ----

int clientlib_reject_cursor_option(clientlib_cursor* cursor, int64_t value) {
  return capi::onCursor(cursor, 0,
                        [&](CApiCursor& live) { return capi::rejectOption(live, value); });
}

int clientlib_reject_cursor_option32(clientlib_cursor* cursor, int32_t value) {
  return capi::onCursor(cursor, 0,
                        [&](CApiCursor& live) { return capi::rejectOption(live, value); });
}

int clientlib_unsupported_cursor_operation(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, 0, [](CApiCursor& live) { return capi::unsupported(live); });
}

int clientlib_no_cursor_operation(clientlib_cursor* cursor) {
  return capi::onCursor(cursor, 0, [](CApiCursor&) { return 1; });
}

}  // extern "C"
