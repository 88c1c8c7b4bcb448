// Test support: the functions the public header declares, and every one
// of them that takes a handle, each called once on a handle with harmless
// arguments and checked for the failure value it gives for a handle that
// is not a live one of its kind.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "capi/include/calder/clientlib.h"

namespace capi::testing {

enum class HandleKind { Environment, Connection, Cursor };

struct FunctionCall {
  const char* name;
  HandleKind kind;
  // Calls the function with `handle`; true when it gave the failure value
  // (for a function without result: when it returned).
  std::function<bool(void* handle)> failsOn;
};

// The names of the functions the public header declares, read from it.
inline std::set<std::string> declaredFunctions() {
  std::ifstream in(CLIENTLIB_HEADER);
  std::stringstream text;
  text << in.rdbuf();
  const std::string header = text.str();
  const std::regex declaration(R"(\b(clientlib_[a-z0-9_]+)\()");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(header.begin(), header.end(), declaration);
       it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

inline std::vector<FunctionCall> everyFunctionWithAHandle() {
  using K = HandleKind;
  const auto cn = [](void* h) { return static_cast<clientlib_connection*>(h); };
  const auto cu = [](void* h) { return static_cast<clientlib_cursor*>(h); };
  const auto en = [](void* h) { return static_cast<clientlib_environment*>(h); };
  static char buffer[64];
  static int64_t length;
  static int32_t flag;
  static clientlib_parameter_binding parameter;
  static clientlib_binding binding;
  static clientlib_column_description column;
  static clientlib_parameter_description description;
  static clientlib_column_info info;
  return {
      {"create_connection", K::Environment,
       [=](void* h) { return clientlib_create_connection(en(h)) == nullptr; }},
      {"release_connection", K::Environment,
       [=](void* h) { return clientlib_release_connection(en(h), nullptr), true; }},
      {"get_version", K::Environment,
       [=](void* h) { return clientlib_get_version(en(h), buffer, sizeof buffer) == 0; }},

      {"release_connection", K::Connection,
       [=](void* h) {
         clientlib_release_connection(clientlib_acquire_default_environment(nullptr), cn(h));
         clientlib_release_default_environment();
         return true;
       }},
      {"release_default_connection", K::Connection,
       [=](void* h) { return clientlib_release_default_connection(cn(h)), true; }},
      {"clear_error", K::Connection, [=](void* h) { return clientlib_clear_error(cn(h)), true; }},
      {"get_sql_state", K::Connection,
       [=](void* h) { return clientlib_get_sql_state(cn(h), buffer, sizeof buffer) == 0; }},
      {"get_error_text", K::Connection,
       [=](void* h) { return clientlib_get_error_text(cn(h), buffer, sizeof buffer) == 0; }},
      {"get_error_text_length", K::Connection,
       [=](void* h) { return clientlib_get_error_text_length(cn(h)) == 0; }},
      {"set_diagnostic_callback", K::Connection,
       [=](void* h) { return clientlib_set_diagnostic_callback(cn(h), nullptr, nullptr) == 0; }},
      {"connect", K::Connection,
       [=](void* h) { return clientlib_connect(cn(h), "SERVER=127.0.0.1:1") == 0; }},
      {"connect_with_options", K::Connection,
       [=](void* h) { return clientlib_connect_with_options(cn(h)) == 0; }},
      {"set_connect_option", K::Connection,
       [=](void* h) { return clientlib_set_connect_option(cn(h), "USER", "x") == 0; }},
      {"disconnect", K::Connection, [=](void* h) { return clientlib_disconnect(cn(h)) == 0; }},
      {"set_auto_commit", K::Connection,
       [=](void* h) { return clientlib_set_auto_commit(cn(h), 1) == 0; }},
      {"get_auto_commit", K::Connection,
       [=](void* h) { return clientlib_get_auto_commit(cn(h), &flag) == 0; }},
      {"commit", K::Connection, [=](void* h) { return clientlib_commit(cn(h)) == 0; }},
      {"rollback", K::Connection, [=](void* h) { return clientlib_rollback(cn(h)) == 0; }},
      {"cancel", K::Connection, [=](void* h) { return clientlib_cancel(cn(h)), true; }},
      {"abort", K::Connection, [=](void* h) { return clientlib_abort(cn(h)), true; }},
      {"set_isolation_level", K::Connection,
       [=](void* h) { return clientlib_set_isolation_level(cn(h), 1) == 0; }},
      {"set_client_info", K::Connection,
       [=](void* h) { return clientlib_set_client_info(cn(h), "K", "V") == 0; }},
      {"get_client_info", K::Connection,
       [=](void* h) { return clientlib_get_client_info(cn(h), "K", buffer, sizeof buffer) == -1; }},
      {"execute_direct", K::Connection,
       [=](void* h) { return clientlib_execute_direct(cn(h), "VALUES (1)") == 0; }},
      {"execute", K::Connection,
       [=](void* h) { return clientlib_execute(cn(h), "VALUES (1)") == nullptr; }},
      {"prepare", K::Connection,
       [=](void* h) { return clientlib_prepare(cn(h), "VALUES (1)") == nullptr; }},

      {"release_cursor", K::Cursor, [=](void* h) { return clientlib_release_cursor(cu(h)), true; }},
      {"execute_prepared", K::Cursor,
       [=](void* h) { return clientlib_execute_prepared(cu(h)) == 0; }},
      {"bind_parameter", K::Cursor,
       [=](void* h) { return clientlib_bind_parameter(cu(h), 0, &parameter) == 0; }},
      {"reset_parameters", K::Cursor,
       [=](void* h) { return clientlib_reset_parameters(cu(h)) == 0; }},
      {"put_data", K::Cursor, [=](void* h) { return clientlib_put_data(cu(h), 0, "x", 1) == 0; }},
      {"finish_put_data", K::Cursor,
       [=](void* h) { return clientlib_finish_put_data(cu(h), 0) == 0; }},
      {"get_output_piece", K::Cursor,
       [=](void* h) {
         return clientlib_get_output_piece(cu(h), 0, 0, buffer, sizeof buffer) == -1;
       }},
      {"set_batch_size", K::Cursor, [=](void* h) { return clientlib_set_batch_size(cu(h), 2) == 0; }},
      {"get_batch_size", K::Cursor, [=](void* h) { return clientlib_get_batch_size(cu(h)) == -1; }},
      {"get_rows_affected", K::Cursor,
       [=](void* h) { return clientlib_get_rows_affected(cu(h)) == -1; }},
      {"set_query_timeout", K::Cursor,
       [=](void* h) { return clientlib_set_query_timeout(cu(h), 1) == 0; }},
      {"get_function_code", K::Cursor,
       [=](void* h) { return clientlib_get_function_code(cu(h)) == -1; }},
      {"get_row_status", K::Cursor,
       [=](void* h) { return clientlib_get_row_status(cu(h)) == nullptr; }},
      {"get_print_line", K::Cursor,
       [=](void* h) {
         return clientlib_get_print_line(cu(h), CLIENTLIB_HOSTTYPE_UTF8, buffer, &length,
                                         sizeof buffer) == CLIENTLIB_RC_INVALID_OBJECT;
       }},
      {"get_server_cpu_time", K::Cursor,
       [=](void* h) { return clientlib_get_server_cpu_time(cu(h)) == 0; }},
      {"get_server_memory_usage", K::Cursor,
       [=](void* h) { return clientlib_get_server_memory_usage(cu(h)) == 0; }},
      {"get_server_processing_time", K::Cursor,
       [=](void* h) { return clientlib_get_server_processing_time(cu(h)) == 0; }},
      {"get_parameter_count", K::Cursor,
       [=](void* h) { return clientlib_get_parameter_count(cu(h)) == -1; }},
      {"get_column_count", K::Cursor,
       [=](void* h) { return clientlib_get_column_count(cu(h)) == -1; }},
      {"describe_column", K::Cursor,
       [=](void* h) { return clientlib_describe_column(cu(h), 0, &column) == 0; }},
      {"describe_parameter", K::Cursor,
       [=](void* h) { return clientlib_describe_parameter(cu(h), 0, &description) == 0; }},
      {"get_parameter_template", K::Cursor,
       [=](void* h) { return clientlib_get_parameter_template(cu(h), 0, &parameter) == 0; }},
      {"clear_column_descriptions", K::Cursor,
       [=](void* h) { return clientlib_clear_column_descriptions(cu(h)) == 0; }},
      {"bind_column", K::Cursor,
       [=](void* h) { return clientlib_bind_column(cu(h), 0, &binding) == 0; }},
      {"set_row_set_size", K::Cursor,
       [=](void* h) { return clientlib_set_row_set_size(cu(h), 2) == 0; }},
      {"get_row_set_size", K::Cursor,
       [=](void* h) { return clientlib_get_row_set_size(cu(h)) == -1; }},
      {"fetch_next", K::Cursor, [=](void* h) { return clientlib_fetch_next(cu(h)) == 0; }},
      {"fetch_absolute", K::Cursor,
       [=](void* h) { return clientlib_fetch_absolute(cu(h), 1) == 0; }},
      {"get_rows_fetched", K::Cursor,
       [=](void* h) { return clientlib_get_rows_fetched(cu(h)) == -1; }},
      {"get_result_count", K::Cursor,
       [=](void* h) { return clientlib_get_result_count(cu(h)) == -1; }},
      {"get_column_value", K::Cursor,
       [=](void* h) { return clientlib_get_column_value(cu(h), 0, &binding) == 0; }},
      {"get_column_info", K::Cursor,
       [=](void* h) { return clientlib_get_column_info(cu(h), 0, &info) == 0; }},
      {"get_column_piece", K::Cursor,
       [=](void* h) {
         return clientlib_get_column_piece(cu(h), 0, 0, buffer, sizeof buffer) == -1;
       }},
      {"next_result", K::Cursor, [=](void* h) { return clientlib_next_result(cu(h)) == 0; }},
      {"has_next_result", K::Cursor,
       [=](void* h) { return clientlib_has_next_result(cu(h)) == 0; }},
      {"get_result_server_cpu_time", K::Cursor,
       [=](void* h) { return clientlib_get_result_server_cpu_time(cu(h)) == 0; }},
      {"get_result_server_memory_usage", K::Cursor,
       [=](void* h) { return clientlib_get_result_server_memory_usage(cu(h)) == 0; }},
      {"get_result_server_processing_time", K::Cursor,
       [=](void* h) { return clientlib_get_result_server_processing_time(cu(h)) == 0; }},
      {"reject_cursor_option", K::Cursor,
       [=](void* h) { return clientlib_reject_cursor_option(cu(h), 0) == 0; }},
      {"reject_cursor_option32", K::Cursor,
       [=](void* h) { return clientlib_reject_cursor_option32(cu(h), 0) == 0; }},
      {"unsupported_cursor_operation", K::Cursor,
       [=](void* h) { return clientlib_unsupported_cursor_operation(cu(h)) == 0; }},
      {"no_cursor_operation", K::Cursor,
       [=](void* h) { return clientlib_no_cursor_operation(cu(h)) == 0; }},
  };
}

}  // namespace capi::testing
