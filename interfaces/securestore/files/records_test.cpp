// The record layer as the store's format describes it (docs/secure-store.md):
// writing, replacing and deleting records, the key rules and the length
// limits, the envelope sizes, every kind of damage a reader must refuse
// (a flipped byte anywhere in a record, deleted ones included), a file
// that ends in an incomplete record, the key file's checks, a
// replaced key, backups, and the message chain of a retried read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "interfaces/securestore/files/testing/temporary_store.h"
#include "platform/system_calls.h"
#include "platform/testing/scoped_system_call.h"

namespace securestore_testing {
namespace {

using Records = TemporaryStore;

std::uint32_t bigEndian32(const std::string& b, std::size_t at) {
  return std::uint32_t{static_cast<std::uint8_t>(b[at])} << 24 |
         std::uint32_t{static_cast<std::uint8_t>(b[at + 1])} << 16 |
         std::uint32_t{static_cast<std::uint8_t>(b[at + 2])} << 8 |
         static_cast<std::uint8_t>(b[at + 3]);
}

// The offsets and lengths of the records of a data file.
std::vector<std::pair<std::size_t, std::size_t>> recordsOf(const std::string& file) {
  std::vector<std::pair<std::size_t, std::size_t>> records;
  for (std::size_t at = 0; at + 24 <= file.size();) {
    const std::size_t length = bigEndian32(file, at + 12);
    records.emplace_back(at, length);
    at += length;
  }
  return records;
}

TEST_F(Records, FirstWriteMakesTheDataFileUnderTheDefaultKey) {
  EXPECT_EQ(secret("WYD/K1/DB_PASSWORD", "secret1").code, STASHBOX_OK);
  const std::string file = bytes(dataFile());
  ASSERT_EQ(recordsOf(file).size(), 1u);
  EXPECT_EQ(file.substr(0, 12), "StashBoxData");
  EXPECT_EQ(bigEndian32(file, 12), 176u + 128u);
  EXPECT_EQ(file[145], 0) << "enciphered";
  EXPECT_EQ(file.find("secret1"), std::string::npos) << "no password in clear";
  const Outcome read = get("WYD/K1/DB_PASSWORD");
  EXPECT_EQ(read.code, STASHBOX_OK);
  EXPECT_EQ(read.text, "secret1");
  EXPECT_EQ(read.keyUsed, STASHBOX_DEFAULT_KEY);
  EXPECT_EQ(testing_support::permissionBits(dataFile()), 0600u);
}

TEST_F(Records, ReplacingLeavesTheOldRecordMarkedAndDeletingMarksAll) {
  ASSERT_EQ(plain("WYD/K1/DB_USER", "first").code, STASHBOX_OK);
  ASSERT_EQ(plain("WYD/K1/DB_USER", "second").code, STASHBOX_OK);
  std::string file = bytes(dataFile());
  auto records = recordsOf(file);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(file[records[0].first + 144], 1);
  EXPECT_EQ(file[records[1].first + 144], 0);
  EXPECT_EQ(get("WYD/K1/DB_USER").text, "second");
  EXPECT_EQ(erase("WYD/K1/DB_USER").code, STASHBOX_OK);
  file = bytes(dataFile());
  EXPECT_EQ(file[records[1].first + 144], 1);
  EXPECT_EQ(get("WYD/K1/DB_USER").code, STASHBOX_NOT_FOUND);
  const Outcome again = erase("WYD/K1/DB_USER");
  EXPECT_EQ(again.code, STASHBOX_NOT_FOUND);
  EXPECT_EQ(again.message, "Record with key \"WYD/K1/DB_USER\" not found in secure storage");
}

TEST_F(Records, KeyRulesAndLengthLimits) {
  const std::string long65 = "WYD/" + std::string(61, 'A');
  const std::string text96(96, 'x'), text97(97, 'x'), text128(128, 'x'), text129(129, 'x');
  const std::string plain32768(32768, 'p'), plain32769(32769, 'p');
  struct Case {
    std::string key;
    const char* data;
    bool plaintext;
    std::int32_t code;
    std::string message;
  };
  const Case cases[] = {
      {long65, "x", true, STASHBOX_INVALID_KEY,
       "Record key \"" + long65 + "\" is longer than the permitted length of 64 characters"},
      {long65, nullptr, true, STASHBOX_INVALID_KEY,
       "Record key \"" + long65 + "\" is longer than the permitted length of 64 characters"},
      {"ABC", "x", true, STASHBOX_INVALID_KEY,
       "Record key \"ABC\" either does not contain a \"/\" character at all or it contains it at "
       "the very first position. Valid record keys start with a non-initial namespace prefix, "
       "followed by the slash character, followed by other characters."},
      {"/ABC", "x", true, STASHBOX_INVALID_KEY,
       "Record key \"/ABC\" either does not contain a \"/\" character at all or it contains it at "
       "the very first position. Valid record keys start with a non-initial namespace prefix, "
       "followed by the slash character, followed by other characters."},
      {"WYD/abc", "x", true, STASHBOX_INVALID_KEY,
       "Record key \"WYD/abc\" contains illegal character at index 4. Allowed are only "
       "\"ABCDEFGHIJKLMNOPQRSTUVWXYZ_/0123456789.-_\""},
      {"WYD/A.B-C_1", "x", true, STASHBOX_OK, ""},
      {"WYD/S128", text128.c_str(), false, STASHBOX_OK, ""},
      {"WYD/S129", text129.c_str(), false, STASHBOX_TOO_LONG,
       "Record data for key \"WYD/S129\" is longer than the permitted length of 128 characters "
       "for encrypted character data"},
      {"WYD/P32768", plain32768.c_str(), true, STASHBOX_OK, ""},
      {"WYD/P32769", plain32769.c_str(), true, STASHBOX_TOO_LONG,
       "Record data for key \"WYD/P32769\" is longer than the permitted length of 32768 "
       "characters for plaintext character data"},
  };
  for (const Case& c : cases) {
    const Outcome o = put(c.key.c_str(), c.data, c.plaintext);
    EXPECT_EQ(o.code, c.code) << c.key;
    EXPECT_EQ(o.message, c.message) << c.key;
  }
  EXPECT_EQ(get("WYD/S128").text, text128);
  EXPECT_EQ(get("WYD/P32768").text, plain32768);
  // Envelope sizes: 32 bytes of header, the text, the fill to 128.
  for (const auto& [text, envelope] :
       {std::pair{&text96, 128u}, std::pair{&text97, 256u}, std::pair{&text128, 256u}}) {
    std::remove(dataFile().c_str());
    ASSERT_EQ(secret("WYD/E", text->c_str()).code, STASHBOX_OK);
    EXPECT_EQ(bigEndian32(bytes(dataFile()), 12), 176 + envelope) << text->size();
  }
}

TEST_F(Records, AFlippedByteAnywhereInAnyRecordFailsTheRead) {
  ASSERT_EQ(plain("WYD/K1/DB_USER", "old").code, STASHBOX_OK);
  ASSERT_EQ(plain("WYD/K1/DB_USER", "user").code, STASHBOX_OK);  // the first one is deleted now
  ASSERT_EQ(secret("WYD/K1/DB_PASSWORD", "pw").code, STASHBOX_OK);
  const std::string clean = bytes(dataFile());
  for (const auto& [at, length] : recordsOf(clean)) {
    for (std::size_t offset = 0; offset < length; ++offset) {
      // The deletion indicator is what deleting changes in place: a record
      // keeps the checksum it was written with, so the indicator's other
      // value is a state the store makes itself, not damage. (Only a record
      // written deleted, which no marking made, is checked for it.)
      if (offset == 144) continue;
      std::string damaged = clean;
      damaged[at + offset] = static_cast<char>(damaged[at + offset] ^ 0x01);
      setBytes(dataFile(), damaged);
      const Outcome o = get("WYD/K1/DB_USER", false);
      ASSERT_EQ(o.code, STASHBOX_DAMAGED) << "record at " << at << " offset " << offset;
    }
  }
  // Bytes the checksum covers report it; the retry makes five attempts.
  std::string damaged = clean;
  damaged[recordsOf(clean)[1].first + 100] ^= 0x01;  // writer information
  setBytes(dataFile(), damaged);
  const Outcome once = get("WYD/K1/DB_USER", false);
  EXPECT_EQ(once.message, "Checksum over data header and payload incorrect");
  const Outcome retried = get("WYD/K1/DB_USER", true);
  EXPECT_EQ(retried.code, STASHBOX_DAMAGED);
  EXPECT_EQ(retried.message,
            "Checksum over data header and payload incorrect <-- "
            "Waiting cycle number 4 for 600ms, then retrying <-- Checksum over data header and "
            "payload incorrect <-- Waiting cycle number 3 for 600ms, then retrying <-- Checksum "
            "over data header and payload incorrect <-- Waiting cycle number 2 for 600ms, then "
            "retrying <-- Checksum over data header and payload incorrect <-- Waiting cycle "
            "number 1 for 600ms, then retrying <-- Checksum over data header and payload "
            "incorrect");
  // The reserved bytes of the preamble are outside the checksum.
  damaged = clean;
  damaged[20] = 1;
  setBytes(dataFile(), damaged);
  EXPECT_EQ(get("WYD/K1/DB_USER", false).message,
            "Record holds reserved bytes or indicators out of range");
}

TEST_F(Records, AnIncompleteLastRecordFailsTheReadsOfItsKeyAndEveryUpdate) {
  ASSERT_EQ(plain("WYD/K1/DB_USER", "user").code, STASHBOX_OK);
  const std::string one = bytes(dataFile());
  ASSERT_EQ(plain("WYD/K2/DB_USER", "second").code, STASHBOX_OK);
  const std::string two = bytes(dataFile());
  // The second record cut off at every length: a fragment shorter than a
  // preamble reads as absent; a longer one may be the newest record of the
  // keys its key field, as far as present, names ("WYD/K" is both).
  for (std::size_t cut = one.size() + 1; cut < two.size(); ++cut) {
    const std::size_t present = cut - one.size();
    setBytes(dataFile(), two.substr(0, cut));
    const Outcome second = get("WYD/K2/DB_USER", false);
    const Outcome first = get("WYD/K1/DB_USER", false);
    if (present < 24) {
      EXPECT_EQ(second.code, STASHBOX_NOT_FOUND) << cut;
      EXPECT_EQ(first.text, "user") << cut;
      continue;
    }
    EXPECT_EQ(second.code, STASHBOX_DAMAGED) << cut;
    EXPECT_EQ(second.message, present < 176
                                  ? std::string("Premature end of file when reading data header")
                                  : "Premature end of file when reading " +
                                        std::to_string(two.size() - one.size() - 176) +
                                        " bytes of payload data")
        << cut;
    EXPECT_EQ(first.code, present - 24 <= 5 ? STASHBOX_DAMAGED : STASHBOX_OK) << cut;
  }
  // No update is made while the file ends in one, however short: the
  // missing part would be lost for good.
  for (const std::size_t present : {1, 23, 24, 100, 176, 181}) {
    const std::string cutShort = two.substr(0, one.size() + present);
    setBytes(dataFile(), cutShort);
    for (const char* data : {"third", static_cast<const char*>(nullptr)}) {
      const Outcome o = put("WYD/K1/DB_USER", data, true);
      EXPECT_EQ(o.code, STASHBOX_DAMAGED) << present;
      EXPECT_EQ(o.message, "The data file \"" + dataFile() +
                               "\" ends in an incomplete record at file position " +
                               std::to_string(one.size()) + " (" + std::to_string(present) +
                               " bytes); no update is made while it is there. Restore the data "
                               "file, or remove the incomplete record with the \"compact\" "
                               "command")
          << present;
      EXPECT_EQ(bytes(dataFile()), cutShort) << present;
    }
  }
  // A whole last record whose length field points past the end is damaged.
  std::string longer = one;
  longer[15] = static_cast<char>(longer[15] + 1);
  setBytes(dataFile(), longer);
  const Outcome o = get("WYD/K1/DB_USER", false);
  EXPECT_EQ(o.code, STASHBOX_DAMAGED);
  EXPECT_EQ(o.message, "Record length read at file position 0 (" + std::to_string(one.size() + 1) +
                           ") points past the end of its record");
}

TEST_F(Records, KeyFileChecksAndAReplacedKey) {
  ASSERT_EQ(secret("WYD/K1/DB_PASSWORD", "under default").code, STASHBOX_OK);
  const std::string keyName = keyFile();
  setBytes(keyName, "0123456789");
  EXPECT_EQ(get("WYD/K1/DB_PASSWORD", false).message,
            "Key file \"" + keyName + "\" has content that is shorter than the expected length");
  std::string key = "StashBoxKey";
  key += '\x02';
  key += std::string(80, 'k');
  setBytes(keyName, key);
  EXPECT_EQ(get("WYD/K1/DB_PASSWORD", false).message,
            "Key file \"" + keyName + "\" has wrong type code");
  std::string magic = key;
  magic[0] = 'R';
  magic[11] = '\x01';
  setBytes(keyName, magic);
  EXPECT_EQ(get("WYD/K1/DB_PASSWORD", false).message,
            "Key file \"" + keyName + "\" does not begin with \"StashBoxKey\"");
  setBytes(keyName, "");
  EXPECT_EQ(get("WYD/K1/DB_PASSWORD").text, "under default") << "an empty key file is none";
  // Under a key file's key, then that key replaced: the record is refused;
  // the default-key record still reads.
  key[11] = '\x01';
  setBytes(keyName, key);
  ASSERT_EQ(secret("WYD/K2/DB_PASSWORD", "under k").code, STASHBOX_OK);
  EXPECT_EQ(get("WYD/K2/DB_PASSWORD").keyUsed, STASHBOX_KEY_OF_KEY_FILE);
  key[20] = 'z';
  setBytes(keyName, key);
  const Outcome lost = get("WYD/K2/DB_PASSWORD");
  EXPECT_EQ(lost.code, STASHBOX_WRONG_KEY);
  EXPECT_EQ(lost.message,
            "Record \"WYD/K2/DB_PASSWORD\" was inserted with an encryption key that was different "
            "from the current one; when you still know the old one, you can try the \"migrate\" "
            "operation of the \"stashctl\" utility");
  const Outcome fallback = get("WYD/K1/DB_PASSWORD");
  EXPECT_EQ(fallback.text, "under default");
  EXPECT_EQ(fallback.keyUsed, STASHBOX_DEFAULT_KEY);
  // A key file others may read is refused, as the settings' directory is.
  chmod(keyName.c_str(), 0640);
  const Outcome open = get("WYD/K1/DB_PASSWORD", false);
  EXPECT_EQ(open.code, STASHBOX_FILE_ERROR);
  EXPECT_EQ(open.message, "File \"" + keyName +
                              "\" is refused: group or others may read it (it must have mode "
                              "0600)");
}

TEST_F(Records, NoSecretIsEncipheredWhileAnotherCannotBeRead) {
  std::string key = keyFileOf('k');
  setBytes(keyFile(), key);
  ASSERT_EQ(secret("WYD/A/DB_PASSWORD", "a").code, STASHBOX_OK);
  key[20] = 'z';  // the key file damaged, or another store's
  setBytes(keyFile(), key);
  const std::string before = bytes(dataFile());
  const Outcome refused = secret("WYD/B/DB_PASSWORD", "b");
  EXPECT_EQ(refused.code, STASHBOX_WRONG_KEY);
  EXPECT_EQ(refused.message,
            "No record is enciphered while a secret record of the store cannot be read: restore "
            "the key file it was written under, or remove the record (the \"delete\" command of "
            "its profile) <-- Record \"WYD/A/DB_PASSWORD\" was inserted with an encryption key "
            "that was different from the current one; when you still know the old one, you can "
            "try the \"migrate\" operation of the \"stashctl\" utility");
  EXPECT_EQ(bytes(dataFile()), before) << "nothing written";
  // Plain text and deletions change no secret; a new value of the record
  // itself replaces what cannot be read.
  EXPECT_EQ(plain("WYD/B/DB_USER", "b").code, STASHBOX_OK);
  EXPECT_EQ(secret("WYD/A/DB_PASSWORD", "a2").code, STASHBOX_OK);
  EXPECT_EQ(secret("WYD/B/DB_PASSWORD", "b").code, STASHBOX_OK);
  key[20] = 'k';  // the right key file back
  setBytes(keyFile(), key);
  EXPECT_EQ(secret("WYD/C/DB_PASSWORD", "c").code, STASHBOX_WRONG_KEY) << "now the others fail";
  EXPECT_EQ(erase("WYD/A/DB_PASSWORD").code, STASHBOX_OK);
  EXPECT_EQ(erase("WYD/B/DB_PASSWORD").code, STASHBOX_OK);
  EXPECT_EQ(secret("WYD/C/DB_PASSWORD", "c").code, STASHBOX_OK);
  EXPECT_EQ(get("WYD/C/DB_PASSWORD").text, "c");
}

TEST_F(Records, ABackupRefusesWritesButNotReads) {
  ASSERT_EQ(plain("WYD/K1/DB_USER", "user").code, STASHBOX_OK);
  setBytes(file("KVLT_WYD.DA_"), "");
  const Outcome refused = plain("WYD/K1/DB_USER", "other");
  EXPECT_EQ(refused.code, STASHBOX_DAMAGED);
  EXPECT_NE(refused.message.find("The data file backup at location \"" + file("KVLT_WYD.DA_") +
                                 "\" exists."),
            std::string::npos);
  EXPECT_EQ(get("WYD/K1/DB_USER").text, "user");
}

TEST_F(Records, ARetriedReadThatSucceedsReportsItsWaitingCycle) {
  ASSERT_EQ(plain("WYD/K1/DB_USER", "user").code, STASHBOX_OK);
  // The first read of the data file returns a damaged byte, as a reader
  // may see one while a record is being written; the second reads clean.
  static int reads = 0;
  reads = 0;
  platform::ScopedSystemCall<platform::system_call_table::read_function> damaging(
      platform::system_calls().read, [](int descriptor, void* area, std::size_t size) noexcept {
        const ssize_t n = platform::system_calls().read.system()(descriptor, area, size);
        if (descriptor > 2 && n > 100 && reads++ == 0) static_cast<char*>(area)[100] ^= 1;
        return n;
      });
  const Outcome o = get("WYD/K1/DB_USER");
  EXPECT_EQ(o.code, STASHBOX_OK);
  EXPECT_EQ(o.text, "user");
  EXPECT_EQ(o.message,
            "Waiting cycle number 1 for 600ms, then retrying <-- Checksum over data header and "
            "payload incorrect");
}

TEST_F(Records, ManyRecordsInOneUpdateReplaceTheFileWhole) {
  StashBoxPutRequest* requests[3];
  const char* keys[] = {"WYD/P/DB_CON_ENV", "WYD/P/DB_DATABASE_NAME", "WYD/P/DB_PASSWORD"};
  const char* values[] = {"h:1", "DB", "pw"};
  for (int i = 0; i < 3; ++i) {
    requests[i] = StashBoxPutRecordNew();
    requests[i]->key = keys[i];
    requests[i]->data = values[i];
    requests[i]->plaintext = i < 2 ? 1 : 0;
  }
  EXPECT_EQ(StashBoxPutRecords(requests, 3), STASHBOX_OK);
  // Clearing the database name in the same update as a new password: the
  // data file is replaced whole (a reader sees the old file or the new one),
  // with the new record appended and the old ones marked.
  requests[1]->data = nullptr;
  values[2] = "pw2";
  requests[2]->data = values[2];
  const std::string before = bytes(dataFile());
  struct stat oldFile;
  stat(dataFile().c_str(), &oldFile);
  EXPECT_EQ(StashBoxPutRecords(requests + 1, 2), STASHBOX_OK);
  EXPECT_EQ(requests[1]->result->code, STASHBOX_OK);
  struct stat newFile;
  stat(dataFile().c_str(), &newFile);
  EXPECT_NE(oldFile.st_ino, newFile.st_ino);
  const std::string file = bytes(dataFile());
  const auto records = recordsOf(file);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(file.substr(0, before.size() - 176 - 128).size(), records[2].first);
  EXPECT_EQ(file[records[1].first + 144], 1) << "the old database name, marked";
  EXPECT_EQ(file[records[2].first + 144], 1) << "the old password, marked";
  EXPECT_EQ(file[records[3].first + 144], 0);
  EXPECT_EQ(get("WYD/P/DB_DATABASE_NAME").code, STASHBOX_NOT_FOUND);
  EXPECT_EQ(get("WYD/P/DB_PASSWORD").text, "pw2");
  // A record checked before anything is written: the second key is too long.
  requests[0]->data = "new env";
  const std::string tooLong = "WYD/" + std::string(70, 'Q');
  requests[1]->key = tooLong.c_str();
  requests[1]->data = "x";
  EXPECT_EQ(StashBoxPutRecords(requests, 2), STASHBOX_INVALID_KEY);
  EXPECT_EQ(bytes(dataFile()), file) << "nothing written";
  for (StashBoxPutRequest* r : requests) StashBoxPutRecordFree(r);
}

TEST_F(Records, WithoutConfigurationEveryCallFails) {
  StashBoxSetConfiguration("WYD", "", directory_.c_str());
  const Outcome o = get("WYD/K1/DB_USER");
  EXPECT_EQ(o.code, STASHBOX_CONFIGURATION);
  EXPECT_EQ(o.message,
            "Not all configuration data (systemname, datapath, keypath) could be determined from "
            "profile or environment");
  EXPECT_EQ(stashbox_getDataFileTime(), 0);
}

}  // namespace
}  // namespace securestore_testing
