// The maintenance calls: compaction, re-keying (with and without a key
// file, with records only an old key reads, without secret records, with
// one record no key reads), an incomplete last record removed only by the
// repair, the rewrite against a live and a stale lock holder, backups and
// their removal (putting the key back while records still need it), and
// the status listing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "interfaces/securestore/files/stash_box_maintenance.h"
#include "interfaces/securestore/files/testing/lock_holder.h"
#include "interfaces/securestore/files/testing/temporary_store.h"

namespace securestore_testing {
namespace {

using Maintenance = TemporaryStore;

const std::uint8_t kNewKey[24] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                  13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

struct Rewritten {
  std::int32_t code;
  std::string message;
  std::uint32_t plain, reenciphered, unconvertible;
};

Rewritten rewrite(const std::uint8_t* newKey) {
  StashBoxRewriteRequest* request = StashBoxRewriteRequestNew();
  request->newKey = newKey;
  StashBoxRewrite(request);
  Rewritten r{request->result->code,
              request->result->message != nullptr ? request->result->message : "",
              request->plainTextCount, request->reencipheredCount, request->unconvertibleCount};
  StashBoxRewriteRequestFree(request);
  return r;
}

bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

struct Status {
  std::int32_t code;
  std::uint32_t active, deleted;
  std::vector<std::pair<std::string, std::int32_t>> entries;
  std::pair<bool, std::uint64_t> incomplete;  // an incomplete last record, its offset
};

Status status() {
  StashBoxStatusRequest* request = StashBoxStatusRequestNew();
  StashBoxGetStatus(request);
  Status s{request->result->code,
           request->activeCount,
           request->deletedCount,
           {},
           {request->incompleteRecord != 0, request->incompleteOffset}};
  for (std::uint32_t i = 0; i < request->activeCount; ++i) {
    s.entries.emplace_back(request->entries[i].key, request->entries[i].kind);
  }
  StashBoxStatusRequestFree(request);
  return s;
}

TEST_F(Maintenance, CompactionDropsDeletedRecordsAndKeepsTheOrder) {
  ASSERT_EQ(plain("WYD/A/DB_USER", "one").code, STASHBOX_OK);
  ASSERT_EQ(plain("WYD/B/DB_USER", "b").code, STASHBOX_OK);
  ASSERT_EQ(plain("WYD/A/DB_USER", "two").code, STASHBOX_OK);
  EXPECT_EQ(status().deleted, 1u);
  const Rewritten r = rewrite(nullptr);
  EXPECT_EQ(r.code, STASHBOX_OK) << r.message;
  EXPECT_EQ(r.plain, 2u);
  const Status s = status();
  EXPECT_EQ(s.deleted, 0u);
  ASSERT_EQ(s.entries.size(), 2u);
  EXPECT_EQ(s.entries[0].first, "WYD/B/DB_USER");
  EXPECT_EQ(s.entries[1].first, "WYD/A/DB_USER");
  EXPECT_EQ(get("WYD/A/DB_USER").text, "two");
  EXPECT_FALSE(exists(file("KVLT_WYD.DAT.new")));
}

TEST_F(Maintenance, CompactingAStoreWithoutDataFileMakesNoFile) {
  EXPECT_EQ(rewrite(nullptr).code, STASHBOX_OK);
  EXPECT_FALSE(exists(dataFile()));
  EXPECT_FALSE(exists(lockFile()));
}

TEST_F(Maintenance, ReKeyingMovesDefaultKeyRecordsToTheNewKey) {
  ASSERT_EQ(secret("WYD/K/DB_PASSWORD", "pw").code, STASHBOX_OK);
  ASSERT_EQ(plain("WYD/K/DB_USER", "u").code, STASHBOX_OK);
  const Rewritten r = rewrite(kNewKey);
  EXPECT_EQ(r.code, STASHBOX_OK) << r.message;
  EXPECT_EQ(r.reenciphered, 1u);
  EXPECT_EQ(r.plain, 1u);
  const std::string key = bytes(keyFile());
  ASSERT_EQ(key.size(), 92u);
  EXPECT_EQ(std::memcmp(key.data() + 12, kNewKey, 24), 0);
  const Outcome o = get("WYD/K/DB_PASSWORD");
  EXPECT_EQ(o.text, "pw");
  EXPECT_EQ(o.keyUsed, STASHBOX_KEY_OF_KEY_FILE);
  EXPECT_FALSE(exists(file("KVLT_WYD.KE_")));
  EXPECT_FALSE(exists(file("KVLT_WYD.KEY.new")));
}

TEST_F(Maintenance, ReKeyingWithoutSecretRecordsWritesAKeyFile) {
  ASSERT_EQ(plain("WYD/K/DB_USER", "u").code, STASHBOX_OK);
  const Rewritten r = rewrite(kNewKey);
  EXPECT_EQ(r.code, STASHBOX_OK);
  EXPECT_EQ(r.reenciphered, 0u);
  EXPECT_EQ(bytes(keyFile()).size(), 92u);
}

TEST_F(Maintenance, ReKeyingRefusesWhenNoSecretRecordReads) {
  std::string key = keyFileOf('q');
  setBytes(keyFile(), key);
  ASSERT_EQ(secret("WYD/K/DB_PASSWORD", "pw").code, STASHBOX_OK);
  key[15] = 'z';  // the key is lost
  setBytes(keyFile(), key);
  const Rewritten r = rewrite(kNewKey);
  EXPECT_EQ(r.code, STASHBOX_WRONG_KEY);
  EXPECT_EQ(r.message.find("No encrypted record in the secure storage could be successfully "
                           "converted to the new key"),
            0u);
  EXPECT_EQ(bytes(keyFile()), key) << "unchanged";
  EXPECT_FALSE(exists(file("KVLT_WYD.KE_")));
  EXPECT_FALSE(exists(file("KVLT_WYD.DAT.new")));
}

TEST_F(Maintenance, ReKeyingRefusesWhileASecretRecordCannotBeRead) {
  ASSERT_EQ(secret("WYD/D/DB_PASSWORD", "under default").code, STASHBOX_OK);
  std::string key = keyFileOf('q');
  setBytes(keyFile(), key);
  ASSERT_EQ(secret("WYD/K/DB_PASSWORD", "pw").code, STASHBOX_OK);
  key[15] = 'z';  // the key is lost; the default-key record still reads
  setBytes(keyFile(), key);
  const std::string data = bytes(dataFile());
  const Rewritten r = rewrite(kNewKey);
  EXPECT_EQ(r.code, STASHBOX_WRONG_KEY);
  EXPECT_EQ(r.message.find("The store key is not changed while a secret record of the store "
                           "cannot be read: restore the key file it was written under, or "
                           "remove the record (the \"delete\" command of its profile) <-- "
                           "Record \"WYD/K/DB_PASSWORD\" was inserted"),
            0u)
      << r.message;
  EXPECT_EQ(bytes(keyFile()), key) << "unchanged";
  EXPECT_EQ(bytes(dataFile()), data);
  EXPECT_FALSE(exists(file("KVLT_WYD.KE_")));
  EXPECT_FALSE(exists(file("KVLT_WYD.DAT.new")));
  // A compaction copies the record no key reads as it is, and moves no
  // other one to the key file's key: restored, the lost key reads both.
  const Rewritten compacted = rewrite(nullptr);
  EXPECT_EQ(compacted.code, STASHBOX_OK);
  EXPECT_EQ(compacted.unconvertible, 1u);
  EXPECT_EQ(compacted.reenciphered, 0u);
  key[15] = 'q';
  setBytes(keyFile(), key);
  EXPECT_EQ(get("WYD/K/DB_PASSWORD").text, "pw");
  EXPECT_EQ(get("WYD/D/DB_PASSWORD").text, "under default");
}

TEST_F(Maintenance, ARecordTheFileEndsInIsRemovedOnlyByTheRepair) {
  ASSERT_EQ(plain("WYD/A/DB_USER", "a").code, STASHBOX_OK);
  const std::size_t first = bytes(dataFile()).size();
  ASSERT_EQ(plain("WYD/B/DB_USER", "b").code, STASHBOX_OK);
  const std::string whole = bytes(dataFile());
  const std::string cut = whole.substr(0, whole.size() - 10);
  setBytes(dataFile(), cut);
  Status s = status();
  EXPECT_EQ(s.code, STASHBOX_OK);
  EXPECT_EQ(s.entries.size(), 1u);
  EXPECT_EQ(s.incomplete, std::make_pair(true, std::uint64_t{first}));
  const Rewritten refused = rewrite(nullptr);
  EXPECT_EQ(refused.code, STASHBOX_DAMAGED);
  EXPECT_EQ(refused.message.find("The data file \"" + dataFile() +
                                 "\" ends in an incomplete record at file position " +
                                 std::to_string(first)),
            0u)
      << refused.message;
  EXPECT_EQ(bytes(dataFile()), cut);
  StashBoxRewriteRequest* request = StashBoxRewriteRequestNew();
  request->removeIncomplete = 1;
  StashBoxRewrite(request);
  EXPECT_EQ(request->result->code, STASHBOX_OK);
  EXPECT_EQ(request->removedIncomplete, 1);
  EXPECT_STREQ(request->result->message,
               ("The incomplete record at file position " + std::to_string(first) + " (" +
                std::to_string(cut.size() - first) + " bytes) was removed from the data file \"" +
                dataFile() + "\"")
                   .c_str());
  StashBoxRewriteRequestFree(request);
  EXPECT_EQ(bytes(dataFile()), whole.substr(0, first));
  s = status();
  EXPECT_EQ(s.incomplete.first, false);
  EXPECT_EQ(plain("WYD/B/DB_USER", "b").code, STASHBOX_OK);
}

TEST_F(Maintenance, ARewriteAgainstALiveAndAStaleHolder) {
  ASSERT_EQ(plain("WYD/K/DB_USER", "u").code, STASHBOX_OK);
  const std::string before = bytes(dataFile());
  {
    LockHolder holder;
    ASSERT_TRUE(holder.held());
    const Rewritten r = rewrite(nullptr);
    EXPECT_EQ(r.code, STASHBOX_LOCKED);
    EXPECT_EQ(bytes(dataFile()), before);
    holder.kill();
  }
  EXPECT_EQ(rewrite(nullptr).code, STASHBOX_OK) << "the stale lock is taken over";
  EXPECT_FALSE(exists(lockFile()));
}

TEST_F(Maintenance, BackupsStopARewriteUntilTheRemnantsAreRemoved) {
  ASSERT_EQ(plain("WYD/K/DB_USER", "u").code, STASHBOX_OK);
  setBytes(file("KVLT_WYD.DA_"), "old");
  const Rewritten r = rewrite(nullptr);
  EXPECT_EQ(r.code, STASHBOX_DAMAGED);
  EXPECT_EQ(r.message.find("The data file backup at location"), 0u);
  EXPECT_EQ(StashBoxRemoveRemnants(), STASHBOX_OK);
  EXPECT_FALSE(exists(file("KVLT_WYD.DA_")));
  EXPECT_EQ(rewrite(nullptr).code, STASHBOX_OK);
}

// A re-keying stopped between putting the new key file in place and the
// new data file: the old key is in the backup.
TEST_F(Maintenance, AnInterruptedReKeyingReadsThroughTheBackupAndIsPutBack) {
  std::string oldKey = keyFileOf('o');
  setBytes(keyFile(), oldKey);
  ASSERT_EQ(secret("WYD/K/DB_PASSWORD", "pw").code, STASHBOX_OK);
  setBytes(file("KVLT_WYD.KE_"), oldKey);
  std::string newKey = oldKey;
  std::memcpy(newKey.data() + 12, kNewKey, 24);
  setBytes(keyFile(), newKey);
  const Outcome o = get("WYD/K/DB_PASSWORD");
  EXPECT_EQ(o.text, "pw");
  EXPECT_EQ(o.keyUsed, STASHBOX_FURTHER_KEY);
  EXPECT_EQ(secret("WYD/K/DB_PASSWORD", "other").code, STASHBOX_DAMAGED) << "writes wait";
  EXPECT_EQ(StashBoxRemoveRemnants(), STASHBOX_OK);
  EXPECT_EQ(bytes(keyFile()), oldKey) << "the old key is back";
  EXPECT_FALSE(exists(file("KVLT_WYD.KE_")));
  EXPECT_EQ(get("WYD/K/DB_PASSWORD").keyUsed, STASHBOX_KEY_OF_KEY_FILE);
  // A backup that no record needs any more is only removed.
  setBytes(file("KVLT_WYD.KE_"), newKey);
  EXPECT_EQ(StashBoxRemoveRemnants(), STASHBOX_OK);
  EXPECT_EQ(bytes(keyFile()), oldKey);
  EXPECT_FALSE(exists(file("KVLT_WYD.KE_")));
}

TEST_F(Maintenance, StatusListsTheActiveRecordsInFileOrderWithTheirKinds) {
  ASSERT_EQ(plain("WYD/A/DB_USER", "a").code, STASHBOX_OK);
  ASSERT_EQ(secret("WYD/A/DB_PASSWORD", "pw").code, STASHBOX_OK);
  ASSERT_EQ(plain("WYD/B/DB_USER", "b").code, STASHBOX_OK);
  ASSERT_EQ(plain("WYD/B/DB_USER", "b2").code, STASHBOX_OK);
  ASSERT_EQ(plain("WYD/C/DB_USER", "c").code, STASHBOX_OK);
  ASSERT_EQ(erase("WYD/C/DB_USER").code, STASHBOX_OK);
  Status s = status();
  EXPECT_EQ(s.code, STASHBOX_OK);
  EXPECT_EQ(s.active, 3u);
  EXPECT_EQ(s.deleted, 2u);
  ASSERT_EQ(s.entries.size(), 3u);
  EXPECT_EQ(s.entries[0], std::make_pair(std::string("WYD/A/DB_USER"), STASHBOX_KIND_PLAIN_TEXT));
  EXPECT_EQ(s.entries[1],
            std::make_pair(std::string("WYD/A/DB_PASSWORD"), STASHBOX_KIND_ENCIPHERED_TEXT));
  EXPECT_EQ(s.entries[2], std::make_pair(std::string("WYD/B/DB_USER"), STASHBOX_KIND_PLAIN_TEXT));
  // A secret record no key reads, and a damaged one, are listed as such.
  std::string key = keyFileOf('w');
  setBytes(keyFile(), key);
  ASSERT_EQ(secret("WYD/D/DB_PASSWORD", "pw").code, STASHBOX_OK);
  key[14] = 'x';
  setBytes(keyFile(), key);
  std::string data = bytes(dataFile());
  data[data.size() - 1] ^= 1;  // the payload of the last record
  setBytes(dataFile(), data);
  s = status();
  ASSERT_EQ(s.entries.size(), 4u);
  EXPECT_EQ(s.entries[3].second, STASHBOX_KIND_UNREADABLE);
  // A store without data file.
  std::remove(dataFile().c_str());
  s = status();
  EXPECT_EQ(s.code, STASHBOX_OK);
  EXPECT_EQ(s.active, 0u);
}

}  // namespace
}  // namespace securestore_testing
