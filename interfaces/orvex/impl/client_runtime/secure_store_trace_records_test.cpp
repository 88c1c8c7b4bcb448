// The client trace's store records in a real store under a temporary home
// directory: written and read back through the profile record functions,
// found by the store's own reader, cut to the caller's buffer, and a
// missing record reported as the trace settings expect.
#include "interfaces/orvex/impl/client_runtime/secure_store_trace_records.h"

#include <gtest/gtest.h>

#include <string>

#include "interfaces/securestore/files/stash_box.h"
#include "testing_support/temporary_home.h"

namespace ORVEX {
namespace {

class TraceStoreRecordsInTheStore : public ::testing::Test {
 protected:
  testing_support::TemporaryHome home_;
  SecureStoreTraceRecords& records_ = clientTraceStoreRecords();
};

TEST_F(TraceStoreRecordsInTheStore, WrittenRecordsReadBackAndMissingOnesAreReported) {
  char error[128] = {};
  ASSERT_EQ(putProfileRecord(records_, nullptr, "TRACE_FLAGS", "SQL=on", error, sizeof error),
            PROFILE_RECORD_OK)
      << error;
  ASSERT_EQ(putProfileRecord(records_, "P1", "TRACE_FILE", "/tmp/trace.txt", error, sizeof error),
            PROFILE_RECORD_OK)
      << error;
  char value[64] = {};
  EXPECT_EQ(
      getProfileRecord(records_, nullptr, "TRACE_FLAGS", value, sizeof value, error, sizeof error),
      PROFILE_RECORD_OK);
  EXPECT_STREQ(value, "SQL=on");
  EXPECT_EQ(
      getProfileRecord(records_, "P1", "TRACE_FILE", value, sizeof value, error, sizeof error),
      PROFILE_RECORD_OK);
  EXPECT_STREQ(value, "/tmp/trace.txt");
  // The store's own reader finds the plain record under the profile's name.
  StashBoxGetRequest* request = StashBoxGetRecordNew();
  request->key = "WYD/ORVEX/TRACE_FLAGS";
  StashBoxGetRecord(request);
  ASSERT_NE(request->result, nullptr);
  EXPECT_EQ(request->result->code, STASHBOX_OK);
  EXPECT_STREQ(request->text, "SQL=on");
  EXPECT_EQ(request->plaintext, 1);
  StashBoxGetRecordFree(request);
  // Cut to the buffer, with its NUL.
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(records_.getRecord("WYD/P1/TRACE_FILE", small, sizeof small), TraceStoreRecords::FOUND);
  EXPECT_STREQ(small, "/tm");
  EXPECT_EQ(
      getProfileRecord(records_, nullptr, "MISSING", value, sizeof value, error, sizeof error),
      PROFILE_RECORD_NOT_FOUND);
  EXPECT_STREQ(value, "");
  EXPECT_STREQ(error, "error profile not found");
}

}  // namespace
}  // namespace ORVEX
