#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "interfaces/orvex/impl/keystore/object_store_impl.h"
#include "interfaces/orvex/impl/keystore/testing/object_store_fixture.h"
#include "interfaces/orvex/keystore/store_crypto.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX {
namespace {

namespace R = ObjectStoreResult;
using testing::Bytes;

class ObjectStoreTest : public testing::ObjectStoreFixture {};

TEST_F(ObjectStoreTest, NewStoresHaveTheLayoutOfTheFormat) {
  for (const char* password : {static_cast<const char*>(nullptr), PASSWORD}) {
    SCOPED_TRACE(password == nullptr ? "plain" : "sealed");
    const std::string file = path(password == nullptr ? "plain.dat" : "sealed.dat");
    {
      ObjectStoreImpl store;
      ASSERT_EQ(store.open(file.c_str(), password, true), R::OK);
    }
    const Bytes raw = readFile(file);
    ASSERT_EQ(raw.size(), password == nullptr ? 4288u : 4320u);
    EXPECT_EQ(std::string(raw.begin(), raw.begin() + 15), std::string("WYDObjectStore", 15));
    EXPECT_EQ(le32(raw, 16), 0u);
    EXPECT_EQ(le32(raw, 20), password == nullptr ? 1u : 3u);
    EXPECT_EQ(le32(raw, 24), 64u);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    if (password == nullptr) {
      EXPECT_EQ(std::string(raw.begin() + 64, raw.begin() + 78), "WYDObjectStore");
      EXPECT_EQ(le32(raw, 64 + 20), 128u);
      EXPECT_EQ(le32(raw, 64 + 24), 16u);
      EXPECT_EQ(le32(raw, 64 + 48), 4096u);
    } else {
      // Header 2 is AES-256-CBC under PBKDF2(password, salt) with the salt
      // as IV: decrypt it with OpenSSL.
      std::uint8_t key[32];
      ASSERT_EQ(PKCS5_PBKDF2_HMAC(PASSWORD, static_cast<int>(std::strlen(PASSWORD)),
                                  raw.data() + 32, 16, 25000, EVP_sha256(), 32, key),
                1);
      EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
      std::uint8_t plain[128 + 16];
      int n = 0;
      int last = 0;
      ASSERT_EQ(EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key, raw.data() + 32), 1);
      EVP_CIPHER_CTX_set_padding(context, 0);
      ASSERT_EQ(EVP_DecryptUpdate(context, plain, &n, raw.data() + 64, 128), 1);
      ASSERT_EQ(EVP_DecryptFinal_ex(context, plain + n, &last), 1);
      EVP_CIPHER_CTX_free(context);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), 14), "WYDObjectStore");
      EXPECT_EQ(plain[48] | (plain[49] << 8), 4096);
    }
  }
}

TEST_F(ObjectStoreTest, SealedSlotsAreHmacThenAesOfThePlaintextWithZeros) {
  ObjectStoreImpl store;
  ASSERT_EQ(store.open(path().c_str(), PASSWORD, true), R::OK);
  const std::uint64_t end = store.endOfData();
  ASSERT_EQ(store.put("one", "x", 1, 1, 0), R::OK);
  EXPECT_EQ(store.endOfData(), end + 48);  // 32 of HMAC, one block
  ASSERT_EQ(store.put("sixteen", "0123456789abcdef", 16, 1, 0), R::OK);
  EXPECT_EQ(store.endOfData(), end + 48 + 48);
  store.close();

  // Read the slot of "sixteen" with OpenSSL: page 0 at 192 under header 2's
  // IV gives its entry (offset, IV).
  const Bytes raw = readFile(path());
  std::uint8_t key[32];
  PKCS5_PBKDF2_HMAC(PASSWORD, static_cast<int>(std::strlen(PASSWORD)), raw.data() + 32, 16, 25000,
                    EVP_sha256(), 32, key);
  auto decrypt = [&](const std::uint8_t* iv, const std::uint8_t* in, int n) {
    Bytes out(static_cast<std::size_t>(n) + 16);
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    int a = 0;
    int b = 0;
    EVP_DecryptInit_ex(c, EVP_aes_256_cbc(), nullptr, key, iv);
    EVP_CIPHER_CTX_set_padding(c, 0);
    EVP_DecryptUpdate(c, out.data(), &a, in, n);
    EVP_DecryptFinal_ex(c, out.data() + a, &b);
    EVP_CIPHER_CTX_free(c);
    out.resize(static_cast<std::size_t>(a + b));
    return out;
  };
  const Bytes header2 = decrypt(raw.data() + 32, raw.data() + 64, 128);
  const Bytes page = decrypt(header2.data() + 32, raw.data() + 192 + 32, 4096);
  std::uint8_t mac[32];
  unsigned macLength = 0;
  HMAC(EVP_sha256(), key, 32, page.data(), 4096, mac, &macLength);
  EXPECT_EQ(std::memcmp(mac, raw.data() + 192, 32), 0);
  const std::uint8_t* entry = page.data() + 128;
  EXPECT_STREQ(reinterpret_cast<const char*>(entry), "sixteen");
  const std::uint64_t offset = le32(Bytes(entry + 88, entry + 92), 0);
  EXPECT_EQ(le32(Bytes(entry + 96, entry + 100), 0), 48u);
  EXPECT_EQ(entry[100], 2);
  EXPECT_EQ(entry[108], 1);
  const Bytes slot = decrypt(entry + 110, raw.data() + offset + 32, 16);
  EXPECT_EQ(std::string(slot.begin(), slot.end()), "0123456789abcdef");
  HMAC(EVP_sha256(), key, 32, slot.data(), 16, mac, &macLength);
  EXPECT_EQ(std::memcmp(mac, raw.data() + offset, 32), 0);
}

TEST_F(ObjectStoreTest, PutReadRemoveAndTheReuseOfSpace) {
  for (const char* password : {static_cast<const char*>(nullptr), PASSWORD}) {
    SCOPED_TRACE(password == nullptr ? "plain" : "sealed");
    const std::string file = path(password == nullptr ? "plain.dat" : "sealed.dat");
    ObjectStoreImpl store;
    ASSERT_EQ(store.open(file.c_str(), password, true), R::OK);
    EXPECT_EQ(store.next(ObjectStore::NO_INDEX, 0, 0), ObjectStore::NO_INDEX);
    EXPECT_EQ(store.put("", "x", 1, 1, 0), R::BAD_ARGUMENT);
    EXPECT_EQ(store.put("a", "x", 0, 1, 0), R::BAD_ARGUMENT);
    EXPECT_EQ(store.put(std::string(81, 'n').c_str(), "x", 1, 1, 0), R::BAD_ARGUMENT);
    ASSERT_EQ(store.put(std::string(80, 'n').c_str(), "x", 1, 1, 0), R::OK);
    ASSERT_EQ(store.put("Alpha", "first value", 11, 3, 4), R::OK);
    EXPECT_EQ(store.put("ALPHA", "other", 5, 1, 0), R::NAME_IN_USE);
    ASSERT_EQ(store.put("beta", "second", 6, 1, 0), R::OK);
    EXPECT_EQ(read(store, "alpha"), bytes("first value"));
    std::uint16_t type = 0;
    std::uint16_t flags = 0;
    EXPECT_EQ(store.getType("alpha", &type), R::OK);
    EXPECT_EQ(store.getFlags("alpha", &flags), R::OK);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(flags, 4);
    EXPECT_EQ(store.next(ObjectStore::NO_INDEX, 3, 0), 1u);
    EXPECT_EQ(store.next(ObjectStore::NO_INDEX, 0, 2), ObjectStore::NO_INDEX);
    EXPECT_EQ(store.next(0x80000000u, 0, 0), ObjectStore::NO_INDEX);
    std::uint32_t length = 3;
    char small[3];
    EXPECT_EQ(store.getNameAt(2, small, &length), R::BUFFER_TOO_SMALL);
    // A shorter read of a sealed object fails its HMAC; a plain one gives
    // the first bytes.
    char part[5];
    length = 5;
    EXPECT_EQ(store.read("alpha", part, &length), password == nullptr ? R::OK : R::HMAC_MISMATCH);

    // The last object's space goes back to the end of data.
    const std::uint64_t beforeBeta = store.endOfData() - (password == nullptr ? 16 : 48);
    ASSERT_EQ(store.remove("beta"), R::OK);
    EXPECT_EQ(store.remove("beta"), R::NOT_FOUND);
    EXPECT_EQ(store.endOfData(), beforeBeta);
    ASSERT_EQ(store.put("gamma", "third!", 6, 1, 0), R::OK);
    EXPECT_EQ(store.endOfData(), beforeBeta + (password == nullptr ? 16 : 48));
    // An earlier object's slot is reused by a smaller one.
    const std::uint64_t end = store.endOfData();
    ASSERT_EQ(store.remove("alpha"), R::OK);
    EXPECT_EQ(store.read("alpha", nullptr, &length), R::NOT_FOUND);
    EXPECT_EQ(store.readAt(1, nullptr, &length), R::NOT_FOUND);
    ASSERT_EQ(store.put("delta", "tiny", 4, 1, 0), R::OK);
    EXPECT_EQ(store.endOfData(), end);
    EXPECT_EQ(store.next(0, 0, 0), 1u);
    store.close();

    ObjectStoreImpl again;
    ASSERT_EQ(again.open(file.c_str(), password, false), R::OK);
    EXPECT_EQ(read(again, "delta"), bytes("tiny"));
    EXPECT_EQ(read(again, "gamma"), bytes("third!"));
    EXPECT_FALSE(again.contains("alpha"));
  }
}

TEST_F(ObjectStoreTest, TheThirtySecondObjectAddsAnIndexPage) {
  ObjectStoreImpl store;
  ASSERT_EQ(store.open(path().c_str(), PASSWORD, true), R::OK);
  for (int i = 0; i < 31; ++i) {
    const std::string name = "key" + std::to_string(i);
    ASSERT_EQ(store.put(name.c_str(), name.data(), static_cast<std::uint32_t>(name.size()), 1, 0),
              R::OK);
  }
  EXPECT_EQ(store.entryCount(), 31u);
  ASSERT_EQ(store.put("key31", "key31", 5, 1, 0), R::OK);
  EXPECT_EQ(store.entryCount(), 33u);
  std::uint32_t length = 0;
  EXPECT_EQ(store.readAt(31, nullptr, &length), R::NOT_AN_OBJECT);
  char name[81];
  length = sizeof name;
  ASSERT_EQ(store.getNameAt(32, name, &length), R::OK);
  EXPECT_STREQ(name, "key31");
  EXPECT_FALSE(store.contains("__indexpage1") && store.remove("__indexpage1") == R::OK);
  for (int i = 32; i < 70; ++i) {
    const std::string key = "key" + std::to_string(i);
    ASSERT_EQ(store.put(key.c_str(), key.data(), static_cast<std::uint32_t>(key.size()), 1, 0),
              R::OK);
  }
  store.close();
  ObjectStoreImpl again;
  ASSERT_EQ(again.open(path().c_str(), PASSWORD, false), R::OK);
  for (int i = 0; i < 70; ++i) {
    const std::string key = "key" + std::to_string(i);
    EXPECT_EQ(read(again, key.c_str()), bytes(key)) << key;
  }
}

// An index entry whose length or slot the file cannot hold is damage of
// the store: reading it fails as an invalid store before anything is
// allocated for it (an entry's length of up to 4 GB was allocated, read
// and wiped first). The allocator refuses every block above 1 MB.
TEST_F(ObjectStoreTest, AnEntryLongerThanItsSlotOrFileIsDamageNotAnAllocation) {
  class Bounded : public zqtc::testing::counting_allocator {
   public:
    void* allocate(std::size_t size, const void* caller) noexcept override {
      return size > (1u << 20) ? nullptr : counting_allocator::allocate(size, caller);
    }
  };
  for (const char* password : {static_cast<const char*>(nullptr), PASSWORD}) {
    SCOPED_TRACE(password == nullptr ? "plain" : "sealed");
    const std::string file = path(password == nullptr ? "plain.dat" : "sealed.dat");
    {
      ObjectStoreImpl store;
      ASSERT_EQ(store.open(file.c_str(), password, true), R::OK);
      ASSERT_EQ(store.put("k", "value", 5, 1, 0), R::OK);
    }
    const Bytes good = readFile(file);
    // Entry 0 of page 0 (at 192; sealed pages are not patched here: the
    // sealed store's page is checked by its HMAC, so only the plain one
    // reaches the entry's fields).
    const struct {
      std::size_t at;
      std::uint32_t value;
    } patches[] = {{192 + 84, 0xFFFFFFF0u}, {192 + 96, 0xFFFFFFF0u}, {192 + 84, 17}};
    for (const auto& patch : patches) {
      if (password != nullptr) break;
      Bytes broken = good;
      for (int i = 0; i < 4; ++i)
        broken[patch.at + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(patch.value >> (8 * i));
      writeFile(path("broken.dat"), broken);
      ObjectStoreImpl store;
      ASSERT_EQ(store.open(path("broken.dat").c_str(), nullptr, false), R::OK) << patch.at;
      Bounded allocator;
      void* data = nullptr;
      std::uint32_t length = 0;
      EXPECT_EQ(store.readAt(0, &data, &length, allocator), R::INVALID_STORE)
          << patch.at << " " << patch.value;
      EXPECT_EQ(allocator.live_blocks(), 0);
    }
    // The undamaged store still reads.
    ObjectStoreImpl store;
    ASSERT_EQ(store.open(file.c_str(), password, false), R::OK);
    EXPECT_EQ(read(store, "k"), bytes("value"));
  }
}

TEST_F(ObjectStoreTest, PasswordsAndDamageAreErrorsNeverAnEmptyStore) {
  {
    ObjectStoreImpl store;
    // A weak password makes no file: none that a later open would call an
    // invalid store. An empty file that is there stays as it was.
    struct stat info {};
    EXPECT_EQ(store.open(path().c_str(), "weakpassword", true), R::WEAK_PASSWORD);
    EXPECT_NE(::stat(path().c_str(), &info), 0);
    writeFile(path(), {});
    EXPECT_EQ(store.open(path().c_str(), "weakpassword", true), R::WEAK_PASSWORD);
    EXPECT_EQ(readFile(path()), Bytes{});
    ASSERT_EQ(store.open(path().c_str(), PASSWORD, true), R::OK);
    EXPECT_EQ(store.open(path().c_str(), PASSWORD, true), R::ALREADY_OPEN);
    ASSERT_EQ(store.put("k", "secret", 6, 1, 0), R::OK);
  }
  const Bytes good = readFile(path());
  struct Case {
    const char* password;
    bool create;
    std::int32_t expected;
  };
  for (const Case& c :
       {Case{"Sommer2026y", false, R::WRONG_PASSWORD}, Case{"Sommer2026y", true, R::WRONG_PASSWORD},
        Case{nullptr, false, R::PASSWORD_REQUIRED}, Case{"", true, R::PASSWORD_REQUIRED},
        Case{"S\xc3\xb6mmer2026", false, R::WRONG_PASSWORD}}) {
    ObjectStoreImpl store;
    EXPECT_EQ(store.open(path().c_str(), c.password, c.create), c.expected);
  }
  EXPECT_EQ(readFile(path()), good);  // nothing written by the failed opens

  ObjectStoreImpl plain;
  ASSERT_EQ(plain.open(path("plain.dat").c_str(), nullptr, true), R::OK);
  plain.close();
  EXPECT_EQ(plain.open(path("plain.dat").c_str(), PASSWORD, false), R::PASSWORD_NOT_EXPECTED);

  // Damage: a flipped byte in the object, in page 0, in header 1's magic;
  // a short file; a newer version.
  struct Damage {
    std::size_t at;
    std::int32_t open;
    std::int32_t read;
  };
  for (const Damage& d :
       {Damage{4320 + 40, R::OK, R::HMAC_MISMATCH}, Damage{192 + 100, R::INVALID_STORE, 0},
        Damage{3, R::INVALID_STORE, 0}, Damage{16, R::UNSUPPORTED_VERSION, 0}}) {
    Bytes broken = good;
    broken[d.at] ^= 0x01;
    writeFile(path("broken.dat"), broken);
    ObjectStoreImpl store;
    EXPECT_EQ(store.open(path("broken.dat").c_str(), PASSWORD, true), d.open) << d.at;
    if (d.open == R::OK) {
      std::uint32_t length = 6;
      char value[6];
      EXPECT_EQ(store.read("k", value, &length), d.read);
    }
    EXPECT_EQ(readFile(path("broken.dat")), broken);
  }
  writeFile(path("short.dat"), Bytes(good.begin(), good.begin() + 40));
  ObjectStoreImpl store;
  EXPECT_EQ(store.open(path("short.dat").c_str(), PASSWORD, true), R::READ_FAILED);
  EXPECT_EQ(readFile(path("short.dat")).size(), 40u);
}

TEST_F(ObjectStoreTest, AnUnfinishedCreationStartsAgainOnlyWhereCreationIsAllowed) {
  {
    ObjectStoreImpl store;
    ASSERT_EQ(store.open(path().c_str(), PASSWORD, true), R::OK);
  }
  Bytes raw = readFile(path());
  raw[20] &= static_cast<std::uint8_t>(~1u);
  writeFile(path(), raw);
  ObjectStoreImpl store;
  EXPECT_EQ(store.open(path().c_str(), nullptr, false), R::READ_FAILED);
  ASSERT_EQ(store.open(path().c_str(), PASSWORD, true), R::OK);
  EXPECT_EQ(store.next(ObjectStore::NO_INDEX, 0, 0), ObjectStore::NO_INDEX);
  store.close();
  // The creation's first write cut off: the start of a header 1 that is not
  // complete yet.
  for (std::size_t cut : {1u, 15u, 32u, 63u}) {
    writeFile(path(), Bytes(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_EQ(store.open(path().c_str(), PASSWORD, false), R::READ_FAILED) << cut;
    ASSERT_EQ(store.open(path().c_str(), PASSWORD, true), R::OK) << cut;
    EXPECT_EQ(readFile(path()).size(), 4320u);
    store.close();
  }
}

TEST_F(ObjectStoreTest, AFileOfAnotherOwnerOrWritableByOthersIsRefused) {
  {
    ObjectStoreImpl store;
    ASSERT_EQ(store.open(path().c_str(), PASSWORD, true), R::OK);
  }
  ASSERT_EQ(::chmod(path().c_str(), 0666), 0);
  ObjectStoreImpl store;
  EXPECT_EQ(store.open(path().c_str(), PASSWORD, false), R::NOT_OWNED);
  ASSERT_EQ(::symlink(path().c_str(), path("link.dat").c_str()), 0);
  ASSERT_EQ(::chmod(path().c_str(), 0600), 0);
  EXPECT_EQ(store.open(path("link.dat").c_str(), PASSWORD, false),
            R::OPEN_FAILED);  // never through a link
  EXPECT_EQ(store.open(path("missing.dat").c_str(), PASSWORD, false), R::OPEN_FAILED);
  EXPECT_NE(std::string(store.getErrorText()), "");
}

TEST_F(ObjectStoreTest, APlainStoreAfterASealedOneIsSealedByNeither) {
  // The provider stays with the object after a sealed store: a plain store
  // opened next must still be written plain.
  ObjectStoreImpl store;
  ASSERT_EQ(store.open(path("sealed.dat").c_str(), PASSWORD, true), R::OK);
  store.close();
  ASSERT_EQ(store.open(path("plain.dat").c_str(), nullptr, true), R::OK);
  ASSERT_EQ(store.put("k", "plain value", 11, 1, 0), R::OK);
  store.close();
  const Bytes raw = readFile(path("plain.dat"));
  EXPECT_NE(
      std::search(raw.begin(), raw.end(), std::begin("plain value"), std::end("plain value") - 1),
      raw.end());
  ObjectStoreImpl other;
  ASSERT_EQ(other.open(path("plain.dat").c_str(), nullptr, false), R::OK);
  EXPECT_EQ(read(other, "k"), bytes("plain value"));
}

TEST_F(ObjectStoreTest, AStoreOpenElsewhereSeesWhatAnotherWriterAdded) {
  ObjectStoreImpl first;
  ObjectStoreImpl second;
  ASSERT_EQ(first.open(path().c_str(), PASSWORD, true), R::OK);
  ASSERT_EQ(second.open(path().c_str(), PASSWORD, false), R::OK);
  ASSERT_EQ(first.put("a", "from first", 10, 1, 0), R::OK);
  EXPECT_EQ(read(second, "a"), bytes("from first"));
  ASSERT_EQ(second.put("b", "from second", 11, 1, 0), R::OK);
  EXPECT_EQ(first.put("B", "clash", 5, 1, 0), R::NAME_IN_USE);
  EXPECT_EQ(read(first, "b"), bytes("from second"));
  ASSERT_EQ(first.remove("a"), R::OK);
  EXPECT_EQ(second.next(ObjectStore::NO_INDEX, 0, 0), 1u);
}

// A hold keeps every other writer out until its last release, however
// deeply nested; the holder's own operations run and write inside it.
TEST_F(ObjectStoreTest, AHoldKeepsOtherWritersOutUntilItsLastRelease) {
  const testing::ShortLockWait wait;
  ObjectStoreImpl holder;
  ObjectStoreImpl writer;
  EXPECT_EQ(holder.hold(), R::NOT_OPEN);
  holder.release();  // nothing held: nothing to end
  ASSERT_EQ(holder.open(path().c_str(), PASSWORD, true), R::OK);
  ASSERT_EQ(writer.open(path().c_str(), PASSWORD, false), R::OK);
  ASSERT_EQ(writer.put("a", "1", 1, 1, 0), R::OK);
  ASSERT_EQ(holder.hold(), R::OK);
  EXPECT_TRUE(holder.contains("a")) << "a hold reads again what another writer changed";
  ASSERT_EQ(holder.hold(), R::OK);
  EXPECT_EQ(writer.put("b", "2", 1, 1, 0), R::READ_FAILED);
  EXPECT_STREQ(writer.getErrorText(), testing::LOCK_TIMED_OUT);
  EXPECT_EQ(writer.remove("a"), R::READ_FAILED);
  holder.release();
  EXPECT_EQ(writer.put("b", "2", 1, 1, 0), R::READ_FAILED) << "the outer hold still holds";
  ASSERT_EQ(holder.put("c", "3", 1, 1, 0), R::OK);
  EXPECT_EQ(read(holder, "a"), bytes("1"));
  holder.release();
  EXPECT_EQ(writer.put("b", "2", 1, 1, 0), R::OK);
  EXPECT_EQ(read(writer, "c"), bytes("3"));
  // Closing ends every hold with the file.
  ASSERT_EQ(holder.hold(), R::OK);
  holder.close();
  EXPECT_EQ(writer.remove("b"), R::OK);
  holder.release();
}

// An open that cannot have the lock reads and writes nothing: an empty file
// that another process is about to make a store of stays empty, and a store
// is not called unreadable. The error text says what kept it out.
TEST_F(ObjectStoreTest, AnOpenThatCannotHaveTheLockReadsAndWritesNothing) {
  const testing::ShortLockWait wait;
  {
    ObjectStoreImpl store;
    ASSERT_EQ(store.open(path().c_str(), PASSWORD, true), R::OK);
    ASSERT_EQ(store.put("a", "1", 1, 1, 0), R::OK);
  }
  writeFile(path("empty.dat"), {});
  for (const char* name : {"empty.dat", "store.dat"}) {
    SCOPED_TRACE(name);
    ObjectStoreFile other;
    ASSERT_TRUE(other.open(path(name).c_str(), 0));
    ASSERT_TRUE(other.lock());
    const Bytes before = readFile(path(name));
    for (const bool create : {true, false}) {
      ObjectStoreImpl store;
      EXPECT_EQ(store.open(path(name).c_str(), PASSWORD, create), R::OPEN_FAILED) << create;
      EXPECT_STREQ(store.getErrorText(), testing::LOCK_TIMED_OUT);
      EXPECT_EQ(readFile(path(name)), before);
    }
    other.unlock();
    ObjectStoreImpl store;
    ASSERT_EQ(store.open(path(name).c_str(), PASSWORD, true), R::OK);
  }
}

TEST(StoreCryptoTest, HmacAgreesWithOpenSSL) {
  Crypto::Provider::testing::RealVaultcoreProvider provider;
  for (std::size_t keyLength : {0u, 20u, 64u, 65u, 131u}) {
    Bytes key(keyLength, 0x0b);
    for (std::size_t i = 0; i < keyLength; ++i) key[i] = static_cast<std::uint8_t>(i * 7);
    const std::string message = "what do ya want for nothing?";
    std::uint8_t ours[32];
    hmacSha256(ours, key.data(), key.size(), reinterpret_cast<const std::uint8_t*>(message.data()),
               message.size(), *provider);
    std::uint8_t theirs[32];
    unsigned length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), theirs, &length);
    EXPECT_EQ(std::memcmp(ours, theirs, 32), 0) << keyLength;
  }
}

// PBKDF2 as OpenSSL computes it, through each provider: Vaultcore's own
// derivation, and the hash contexts of the Windows-style provider, which
// has none (and of Vaultcore for what its derivation refuses: an empty
// password or salt).
TEST(StoreCryptoTest, Pbkdf2AgreesWithOpenSSLThroughEveryProvider) {
  Crypto::Provider::testing::RealVaultcoreProvider vaultcore;
  Crypto::Provider::testing::RealMSCryptoProvider windowsStyle;
  const std::uint8_t salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (Crypto::Provider::Provider* provider :
       {static_cast<Crypto::Provider::Provider*>(vaultcore.get()),
        static_cast<Crypto::Provider::Provider*>(windowsStyle.get())}) {
    SCOPED_TRACE(provider == vaultcore.get() ? "Vaultcore" : "Windows-style");
    for (std::size_t outLength : {0u, 32u, 45u, 64u}) {
      for (const char* password : {"p\xc3\xa4ssword", ""}) {
        for (std::size_t saltLength : {16u, 0u}) {
          Bytes ours(outLength + 1, 0xEE);
          Bytes theirs(outLength + 1, 0xEE);
          pbkdf2HmacSha256(ours.data(), outLength, password, salt, saltLength, 1000, *provider);
          if (outLength > 0) {
            PKCS5_PBKDF2_HMAC(password, static_cast<int>(std::strlen(password)), salt,
                              static_cast<int>(saltLength), 1000, EVP_sha256(),
                              static_cast<int>(outLength), theirs.data());
          }
          EXPECT_EQ(ours, theirs) << outLength << " bytes, password '" << password << "', salt "
                                  << saltLength;
        }
      }
    }
    // Passwords longer than the hash's block key the HMAC with their hash.
    for (std::size_t passwordLength : {64u, 65u, 1024u, 131000u}) {
      std::string password(passwordLength, 'x');
      for (std::size_t i = 0; i < passwordLength; ++i)
        password[i] = static_cast<char>('!' + i % 90);
      std::uint8_t ours[32];
      std::uint8_t theirs[32];
      pbkdf2HmacSha256(ours, 32, password.c_str(), salt, 16, 100, *provider);
      PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, 16, 100,
                        EVP_sha256(), 32, theirs);
      EXPECT_EQ(std::memcmp(ours, theirs, 32), 0) << passwordLength;
    }
  }
}

void expectALongPasswordCostsWhatAShortOneDoes(Crypto::Provider::Provider& provider) {
  const std::uint8_t salt[16] = {};
  const auto cpuSeconds = [&](const std::string& password) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
      timespec start{};
      timespec end{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
      std::uint8_t out[32];
      pbkdf2HmacSha256(out, sizeof out, password.c_str(), salt, 16, 2000, provider);
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
      best = std::min(best, (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) * 1e-9);
    }
    return best;
  };
  const double shortOne = cpuSeconds("Short1pw");
  const double longOne = cpuSeconds(std::string(131000, 'p'));
  // Hashing the long password once is a fraction of 2,000 iterations; the
  // old cost was hundreds of times the short password's.
  EXPECT_LT(longOne, 3 * shortOne + 0.01) << "short " << shortOne << " s, long " << longOne << " s";
}

// A wrong password is refused only after the whole key derivation: a long
// one must not cost more than a short one, or its length alone would buy an
// attacker's password seconds of the user's processor (131,000 bytes took
// half a minute when every iteration hashed the password again).
TEST(StoreCryptoTest, AKeyDerivationCostsTheSameForALongPassword) {
  Crypto::Provider::testing::RealVaultcoreProvider vaultcore;
  Crypto::Provider::testing::RealMSCryptoProvider windowsStyle;
  for (Crypto::Provider::Provider* provider :
       {static_cast<Crypto::Provider::Provider*>(vaultcore.get()),
        static_cast<Crypto::Provider::Provider*>(windowsStyle.get())}) {
    SCOPED_TRACE(provider == vaultcore.get() ? "Vaultcore" : "Windows-style");
    expectALongPasswordCostsWhatAShortOneDoes(*provider);
  }
}

TEST(StoreCryptoTest, StrongPasswords) {
  struct Case {
    const char* text;
    bool strong;
  };
  for (const Case& c : {Case{"Abcdefg1", true}, Case{"Abcdef1", false}, Case{"abcdefg1", false},
                        Case{"ABCDEFG1", false}, Case{"Abcdefgh", false},
                        Case{"Ab1\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\xa9", true},
                        Case{"Ab1\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f", false}, Case{"Ab1 !-_+", true},
                        Case{"", false}}) {
    EXPECT_EQ(isStrongPassword(c.text), c.strong) << c.text;
  }
  EXPECT_FALSE(isStrongPassword(nullptr));
}

}  // namespace
}  // namespace ORVEX
