// The error record of a connection: each return code of the class
// interface mapped to the flat result, the record and the callback; the
// getters' buffers (cut, terminated, sizes 0 to 10); clearing.
#include "capi/error_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capi/connection.h"
#include "capi/include/calder/clientlib.h"
#include "capi/testing/clientlib_test_server.h"

namespace capi {
namespace {

using testing::Diagnostic;
using testing::recordDiagnostic;

class ClientlibErrorRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(clientlib_acquire_default_environment(nullptr), nullptr);
    handle_ = clientlib_create_default_connection();
    ASSERT_NE(handle_, nullptr);
  }
  void TearDown() override { clientlib_release_default_environment(); }

  CApiConnection& connection() { return *handle_; }
  std::string text() {
    char buffer[256];
    clientlib_get_error_text(handle_, buffer, sizeof buffer);
    return buffer;
  }
  std::string state() {
    char buffer[6];
    clientlib_get_sql_state(handle_, buffer, sizeof buffer);
    return buffer;
  }
  std::int32_t code() { return clientlib_get_error_text(handle_, nullptr, 0); }

  clientlib_connection* handle_ = nullptr;
};

struct MappingCase {
  ORVEX_Retcode rc;
  bool strict;
  bool truncationIsError;
  int result;
  std::int32_t code;    // recorded; 0: nothing recorded
  const char* state;
  const char* text;
  bool callback;        // the callback is called (with `text`)
};

// An error handle without an error object: code 0, no text, no state.
TEST_F(ClientlibErrorRecord, MapsEachReturnCodeWithoutTextToItsDefault) {
  const MappingCase cases[] = {
      {ORVEX_OK, true, true, 1, 0, "00000", "", false},
      {ORVEX_SUCCESS_WITH_INFO, false, false, 1, 0, "00000", kWarningText, true},
      {ORVEX_NEED_DATA, false, false, 1, 0, "00000", kNeedDataText, true},
      {ORVEX_DATA_TRUNC, false, false, 1, 0, "00000", kTruncationText, true},
      {ORVEX_DATA_TRUNC, true, false, 1, 0, "00000", kTruncationText, true},
      {ORVEX_DATA_TRUNC, false, true, 1, 0, "00000", kTruncationText, true},
      {ORVEX_DATA_TRUNC, true, true, 0, -1, "01004", kTruncationText, false},
      {ORVEX_NOT_OK, false, false, 0, -1, "HY000", kNotOkText, false},
      {ORVEX_OVERFLOW, false, false, 0, -1, "HY000", kOverflowText, false},
      {ORVEX_BUFFER_FULL, false, false, 0, -1, "HY000", kBufferFullText, false},
      {ORVEX_INVALID_OBJECT, false, false, 0, -1, "HY000", kInvalidObjectText, false},
      {ORVEX_NO_DATA_FOUND, false, false, 0, 100, "02000", kNoDataText, false},
      {static_cast<ORVEX_Retcode>(7), false, false, 0, -1, "HY000", "Unexpected return code 7.",
       false},
      {static_cast<ORVEX_Retcode>(-3), false, false, 0, -1, "HY000",
       "Unexpected return code -3.", false},
  };
  std::vector<Diagnostic> diagnostics;
  ASSERT_EQ(clientlib_set_diagnostic_callback(handle_, recordDiagnostic, &diagnostics), 1);
  const ORVEX_ErrorHndl none;
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.rc));
    clientlib_clear_error(handle_);
    diagnostics.clear();
    connection().truncationIsError = c.truncationIsError ? 1 : 0;
    EXPECT_EQ(mapResult(connection(), nullptr, c.rc, none, c.strict), c.result);
    EXPECT_EQ(code(), c.code);
    EXPECT_EQ(state(), c.state);
    if (c.callback) {
      EXPECT_EQ(text(), "");
      ASSERT_EQ(diagnostics.size(), 1u);
      EXPECT_EQ(diagnostics[0].message, c.text);
      EXPECT_EQ(diagnostics[0].cursor, nullptr);
      EXPECT_EQ(diagnostics[0].code, 0);
      EXPECT_EQ(diagnostics[0].state, c.rc == ORVEX_DATA_TRUNC ? "01004" : "");
    } else {
      EXPECT_EQ(text(), c.text);
      EXPECT_TRUE(diagnostics.empty());
    }
  }
}

// A handle with an entry keeps its code, state and text.
TEST_F(ClientlibErrorRecord, KeepsTheTextCodeAndStateOfTheHandle) {
  ORVEX_ErrorHndl memory;
  memory.setMemoryAllocationFailed();
  for (const ORVEX_Retcode rc : {ORVEX_NOT_OK, ORVEX_DATA_TRUNC, ORVEX_INVALID_OBJECT}) {
    connection().truncationIsError = 1;
    EXPECT_EQ(mapResult(connection(), nullptr, rc, memory, true), 0);
    EXPECT_EQ(code(), memory.getErrorCode());
    EXPECT_EQ(state(), memory.getSQLState());
    EXPECT_EQ(text(), memory.getErrorText());
  }
  std::vector<Diagnostic> diagnostics;
  ASSERT_EQ(clientlib_set_diagnostic_callback(handle_, recordDiagnostic, &diagnostics), 1);
  auto* cursor = reinterpret_cast<CApiCursor*>(&diagnostics);  // handed on, never used
  EXPECT_EQ(mapResult(connection(), cursor, ORVEX_SUCCESS_WITH_INFO, memory, false), 1);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].cursor, reinterpret_cast<clientlib_cursor*>(cursor));
  EXPECT_EQ(diagnostics[0].message, memory.getErrorText());
  EXPECT_EQ(diagnostics[0].code, memory.getErrorCode());
  EXPECT_EQ(diagnostics[0].state, memory.getSQLState());

  // Without a callback warnings vanish and the call succeeds.
  ASSERT_EQ(clientlib_set_diagnostic_callback(handle_, nullptr, nullptr), 1);
  clientlib_clear_error(handle_);
  EXPECT_EQ(mapResult(connection(), nullptr, ORVEX_SUCCESS_WITH_INFO, memory, false), 1);
  EXPECT_EQ(code(), 0);
  EXPECT_EQ(diagnostics.size(), 1u);
}

TEST_F(ClientlibErrorRecord, RecordsTheInterfacesOwnErrors) {
  setInterfaceError(connection(), "bad value %d", 42);
  EXPECT_EQ(code(), -1);
  EXPECT_EQ(state(), "HY000");
  EXPECT_EQ(text(), "bad value 42");
  setError(connection(), "", 77, "ABCDEFG");
  EXPECT_EQ(code(), 77);
  EXPECT_EQ(state(), "ABCDE");
  EXPECT_EQ(text(), "");
  EXPECT_EQ(clientlib_get_error_text_length(handle_), 0u);
  setError(connection(), "m", 5, nullptr);
  EXPECT_EQ(state(), "HY000");
  setInternalError(connection(), InternalError::Memory);
  EXPECT_EQ(text(), kOutOfMemoryText);
  // The connection has a class connection: still out of memory.
  setInternalError(connection(), InternalError::Statement);
  EXPECT_EQ(text(), kOutOfMemoryText);
  EXPECT_EQ(code(), -1);
}

TEST_F(ClientlibErrorRecord, TheGettersCutAndTerminateAndDoNotClear) {
  setError(connection(), "0123456789", 9101, "S1234");
  EXPECT_EQ(clientlib_get_error_text_length(handle_), 11u);
  // The SQL state: min(size, 6) bytes, the last a terminator.
  const std::pair<std::size_t, const char*> states[] = {
      {1, ""}, {3, "S1"}, {5, "S123"}, {6, "S1234"}, {10, "S1234"}};
  for (const auto& [size, expected] : states) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    const std::size_t taken = size < 6 ? size : 6;
    EXPECT_EQ(clientlib_get_sql_state(handle_, buffer, size), taken) << size;
    EXPECT_STREQ(buffer, expected) << size;
    EXPECT_EQ(buffer[taken], 'x') << size;
  }
  char untouched = 'x';
  EXPECT_EQ(clientlib_get_sql_state(handle_, &untouched, 0), 0u);
  EXPECT_EQ(untouched, 'x');
  EXPECT_EQ(clientlib_get_sql_state(handle_, nullptr, 10), 6u);
  // The message: cut to size - 1 and terminated.
  const std::pair<std::size_t, const char*> texts[] = {
      {1, ""}, {2, "0"}, {10, "012345678"}, {11, "0123456789"}, {40, "0123456789"}};
  for (const auto& [size, expected] : texts) {
    char buffer[48];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(clientlib_get_error_text(handle_, buffer, size), 9101) << size;
    EXPECT_STREQ(buffer, expected) << size;
  }
  EXPECT_EQ(clientlib_get_error_text(handle_, &untouched, 0), 9101);
  EXPECT_EQ(untouched, 'x');
  // None of them cleared the record; clearing does.
  EXPECT_EQ(state(), "S1234");
  clientlib_clear_error(handle_);
  EXPECT_EQ(code(), 0);
  EXPECT_EQ(state(), "00000");
  EXPECT_EQ(text(), "");
  EXPECT_EQ(clientlib_get_error_text_length(handle_), 0u);
}

// An operation clears the record first; a refused handle leaves it.
TEST_F(ClientlibErrorRecord, EveryOperationClearsTheRecordFirst) {
  setError(connection(), "old", 5, "S0001");
  EXPECT_EQ(clientlib_set_auto_commit(handle_, 1), 1);
  EXPECT_EQ(code(), 0);
  EXPECT_EQ(state(), "00000");
  setError(connection(), "old", 5, "S0001");
  EXPECT_EQ(clientlib_set_auto_commit(nullptr, 1), 0);
  EXPECT_EQ(code(), 5);
}

}  // namespace
}  // namespace capi
