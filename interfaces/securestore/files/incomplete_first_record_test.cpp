// Records without bytes to copy. A data file that holds nothing but the
// preamble of an append that never finished (24 bytes): the reads of every
// key fail as damaged content, as for an incomplete record after complete
// ones, and the scan copies no key byte from a record buffer it never
// needed. A plain record with an empty payload reads as the empty text
// (the sanitizer build refused both copies from no buffer).
#include <gtest/gtest.h>

#include <string>

#include "interfaces/securestore/files/stash_box.h"
#include "interfaces/securestore/files/testing/temporary_store.h"

namespace {

using securestore_testing::Outcome;
using securestore_testing::TemporaryStore;

using IncompleteFirstRecord = TemporaryStore;

TEST_F(IncompleteFirstRecord, APreambleAloneFailsTheReadsOfEveryKey) {
  ASSERT_EQ(plain("WYD/K1/DB_USER", "user").code, STASHBOX_OK);
  const std::string record = bytes(dataFile());
  ASSERT_GT(record.size(), 24u);
  setBytes(dataFile(), record.substr(0, 24));
  for (const char* key : {"WYD/K1/DB_USER", "A/B"}) {
    const Outcome o = get(key, false);
    EXPECT_EQ(o.code, STASHBOX_DAMAGED) << key;
    EXPECT_EQ(o.message, "Premature end of file when reading data header") << key;
  }
}

TEST_F(IncompleteFirstRecord, AnEmptyPlainPayloadReadsAsTheEmptyText) {
  const Outcome written = plain("WYD/K1/DB_USER", "");
  ASSERT_EQ(written.code, STASHBOX_OK) << written.message;
  const Outcome o = get("WYD/K1/DB_USER", false);
  EXPECT_EQ(o.code, STASHBOX_OK) << o.message;
  EXPECT_EQ(o.text, "");
}

}  // namespace
