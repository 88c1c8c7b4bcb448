// The table of OpenSSL functions: the process table holds the very
// functions of the OpenSSL this test program is linked with (no second
// copy of the library, no entry taken under another's name), and a load
// that cannot find a library or an entry fills nothing and says which.
#include "crypto/shared/openssl/openssl_entries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Crypto::OpenSsl {
namespace {

template <class F>
const void* address(F function) {
  return reinterpret_cast<const void*>(function);
}

TEST(OpenSslEntries, ProcessTableHoldsTheLinkedFunctions) {
  ASSERT_TRUE(load());
  char why[256];
  EXPECT_EQ(loadFailure(why, sizeof why), 0u) << why;
  const Entries& table = entries();
#define CALDER_EXPECT_LINKED(name) EXPECT_EQ(address(table.name), address(&::name)) << #name;
  CALDER_OPENSSL_CRYPTO_ENTRIES(CALDER_EXPECT_LINKED)
  CALDER_OPENSSL_SSL_ENTRIES(CALDER_EXPECT_LINKED)
#undef CALDER_EXPECT_LINKED
  // And they work: the digest of "abc".
  unsigned char digest[32];
  unsigned int length = 0;
  EVP_MD_CTX* md = table.EVP_MD_CTX_new();
  ASSERT_NE(md, nullptr);
  EXPECT_EQ(table.EVP_DigestInit_ex(md, table.EVP_sha256(), nullptr), 1);
  EXPECT_EQ(table.EVP_DigestUpdate(md, "abc", 3), 1);
  EXPECT_EQ(table.EVP_DigestFinal_ex(md, digest, &length), 1);
  table.EVP_MD_CTX_free(md);
  ASSERT_EQ(length, 32u);
  EXPECT_EQ(digest[0], 0xba);
  EXPECT_EQ(digest[31], 0xad);
}

TEST(OpenSslEntries, LibraryNamesFollowTheHeadersVersion) {
  EXPECT_EQ(std::string(CRYPTO_LIBRARY), "libcrypto.so." + std::to_string(OPENSSL_VERSION_MAJOR));
  EXPECT_EQ(std::string(SSL_LIBRARY), "libssl.so." + std::to_string(OPENSSL_VERSION_MAJOR));
}

TEST(OpenSslEntries, FailedLoadFillsNothingAndSaysWhy) {
  struct Case {
    const char* crypto;
    const char* ssl;
    std::string why;  // what the reason must hold
  };
  const Case cases[] = {
      {"libnothing-at-all.so.9", SSL_LIBRARY, "cannot load libnothing-at-all.so.9: "},
      {CRYPTO_LIBRARY, "libnothing-at-all.so.9", "cannot load libnothing-at-all.so.9: "},
      {"/lib/x86_64-linux-gnu/libcrypto.so.3", SSL_LIBRARY, "not a library file name"},
      // A library that is there but is not OpenSSL: the first entry missing.
      {"libc.so.6", SSL_LIBRARY, "libc.so.6 has no function ASN1_STRING_get0_data"},
      // libcrypto in the place of libssl: its first entry missing.
      {CRYPTO_LIBRARY, CRYPTO_LIBRARY,
       std::string(CRYPTO_LIBRARY) + " has no function SSL_CIPHER_get_name"},
  };
  for (const Case& c : cases) {
    Entries into{};
    std::memset(static_cast<void*>(&into), 0x5a, sizeof into);
    Entries untouched;
    std::memcpy(static_cast<void*>(&untouched), &into, sizeof into);
    char why[512];
    EXPECT_FALSE(loadFrom(c.crypto, c.ssl, into, why, sizeof why)) << c.crypto << " " << c.ssl;
    EXPECT_NE(std::string(why).find(c.why), std::string::npos) << why;
    EXPECT_EQ(std::memcmp(&into, &untouched, sizeof into), 0) << c.why;
  }
  // The same names load whole.
  Entries into{};
  char why[512];
  EXPECT_TRUE(loadFrom(CRYPTO_LIBRARY, SSL_LIBRARY, into, why, sizeof why)) << why;
  EXPECT_EQ(address(into.SSL_write), address(&::SSL_write));
  EXPECT_EQ(why[0], '\0');
}

}  // namespace
}  // namespace Crypto::OpenSsl
