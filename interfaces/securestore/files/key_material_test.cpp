// The key material settings file: parsed and formatted as the store's page
// describes it, made from the system random source on first use with mode
// 0600, refused when a data file needs the material it replaces, and
// refused when it is invalid or not the owner's alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "interfaces/securestore/files/key_material_file.h"
#include "interfaces/securestore/files/testing/temporary_store.h"
#include "platform/testing/failing_system_random.h"

namespace securestore_testing {
namespace {

using KeyMaterial = TemporaryStore;

constexpr char kValid[] =
    "# comment\n"
    "\n"
    "default_key_enciphered=000102030405060708090a0b0c0d0e0f1011121314151617\n"
    "default_key_deciphering_key=A0A1A2A3A4A5A6A7A8A9AAABACADAEAF\n"
    "checksum_scrambling_value=b0b1b2b3b4b5b6b7\n"
    "checksum_scrambling_key=c0c1c2c3c4c5c6c7\n"
    "checksum_key_value=d0d1d2d3d4d5d6d7d8d9dadbdcdddedf\n";

TEST(KeyMaterialFile, ParsesTheFiveValuesAndRefusesEveryOtherShape) {
  StashBoxKeyMaterial m;
  const char* problem = "";
  ASSERT_TRUE(parseKeyMaterial(kValid, std::strlen(kValid), &m, &problem)) << problem;
  EXPECT_EQ(m.defaultKeyEnciphered[23], 0x17);
  EXPECT_EQ(m.defaultKeyDecipheringKey[0], 0xA0);
  EXPECT_EQ(m.checksumScramblingValue[7], 0xB7);
  EXPECT_EQ(m.checksumScramblingKey[0], 0xC0);
  EXPECT_EQ(m.checksumKeyValue[15], 0xDF);
  // Formatting gives a file that parses to the same values.
  char text[1024];
  const std::size_t length = formatKeyMaterial(m, text, sizeof text);
  StashBoxKeyMaterial again;
  ASSERT_TRUE(parseKeyMaterial(text, length, &again, &problem));
  EXPECT_EQ(std::memcmp(&m, &again, sizeof m), 0);
  const std::string valid = kValid;
  struct Case {
    std::string text;
    const char* problem;
  };
  const Case cases[] = {
      {valid.substr(0, valid.size() - 1), "the last line does not end in a line feed"},
      {valid + "checksum_key_value=d0d1d2d3d4d5d6d7d8d9dadbdcdddedf\n", "a name is repeated"},
      {valid + "other=00\n", "a name is unknown"},
      {valid + "no equals sign\n", "a line is not NAME=HEX"},
      {valid.substr(0, valid.find("checksum_key_value")), "a value is missing"},
      {valid.substr(0, valid.find("checksum_key_value")) + "checksum_key_value=d0\n",
       "a value has the wrong length"},
      {valid.substr(0, valid.find("checksum_key_value")) +
           "checksum_key_value=g0d1d2d3d4d5d6d7d8d9dadbdcdddedf\n",
       "a value is not hexadecimal"},
      {valid.substr(0, valid.find("checksum_key_value")) +
           "checksum_key_value = d0d1d2d3d4d5d6d7d8d9dadbdcdddedf\n",
       "a name is unknown"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(parseKeyMaterial(c.text.data(), c.text.size(), &m, &problem)) << c.problem;
    EXPECT_STREQ(problem, c.problem);
  }
}

TEST_F(KeyMaterial, MadeOnFirstUseOwnerOnlyAndKeptAfterwards) {
  const std::string path = home_.file(".calder/securestore.settings");
  ASSERT_EQ(plain("WYD/K/DB_USER", "u").code, STASHBOX_OK);
  const std::string first = bytes(path);
  StashBoxKeyMaterial m;
  const char* problem = "";
  EXPECT_TRUE(parseKeyMaterial(first.data(), first.size(), &m, &problem)) << problem;
  EXPECT_EQ(testing_support::permissionBits(path), 0600u);
  EXPECT_EQ(testing_support::permissionBits(home_.file(".calder")), 0700u);
  ASSERT_EQ(plain("WYD/K/DB_USER", "v").code, STASHBOX_OK);
  EXPECT_EQ(bytes(path), first);
}

TEST_F(KeyMaterial, NotMadeAnewForADataFileThatNeedsTheOldOne) {
  ASSERT_EQ(plain("WYD/K/DB_USER", "u").code, STASHBOX_OK);
  const std::string path = home_.file(".calder/securestore.settings");
  std::remove(path.c_str());
  // A process that read the material before has it still; a fresh reading
  // of another file name shows what a new process sees.
  StashBoxSetOwner(-1, home_.file("other.settings").c_str());
  const Outcome o = get("WYD/K/DB_USER");
  EXPECT_EQ(o.code, STASHBOX_CONFIGURATION);
  EXPECT_EQ(o.message.find("Key material file \"" + home_.file("other.settings") +
                           "\" is missing, but the data file \"" + dataFile() + "\" exists"),
            0u)
      << o.message;
  struct stat info;
  EXPECT_NE(stat(home_.file("other.settings").c_str(), &info), 0);
}

TEST_F(KeyMaterial, AnInvalidOrOpenFileIsRefused) {
  const std::string path = home_.file("material.settings");
  StashBoxSetOwner(-1, path.c_str());
  setBytes(path, "default_key_enciphered=00\n");
  chmod(path.c_str(), 0600);
  Outcome o = plain("WYD/K/DB_USER", "u");
  EXPECT_EQ(o.code, STASHBOX_DAMAGED);
  EXPECT_EQ(o.message,
            "Key material file \"" + path + "\" is invalid: a value has the wrong length");
  setBytes(path, kValid);
  chmod(path.c_str(), 0622);
  o = plain("WYD/K/DB_USER", "u");
  EXPECT_EQ(o.code, STASHBOX_FILE_ERROR);
  EXPECT_EQ(o.message, "File \"" + path + "\" is refused: group or others may write it");
  // Readable by others: refused as the directory that holds it would be.
  chmod(path.c_str(), 0644);
  o = plain("WYD/K/DB_USER", "u");
  EXPECT_EQ(o.code, STASHBOX_FILE_ERROR);
  EXPECT_EQ(o.message, "File \"" + path +
                           "\" is refused: group or others may read it (it must have mode 0600)");
}

TEST_F(KeyMaterial, AFailingRandomSourceMakesNoFile) {
  const platform::ScopedFailingSystemRandom failing;
  const Outcome o = plain("WYD/K/DB_USER", "u");
  EXPECT_EQ(o.code, STASHBOX_RANDOM_FAILED);
  EXPECT_EQ(o.message, "The system random source failed with error code 5");
  struct stat info;
  EXPECT_NE(stat(home_.file(".calder/securestore.settings").c_str(), &info), 0);
  EXPECT_NE(stat(dataFile().c_str(), &info), 0);
}

}  // namespace
}  // namespace securestore_testing
