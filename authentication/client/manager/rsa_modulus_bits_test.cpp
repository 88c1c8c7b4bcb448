// The modulus size read from PKCS #1 blobs: keys made by the reference, and
// malformed blobs that must give 0 without reading beyond their end.
#include "authentication/client/manager/rsa_modulus_bits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "authentication/client/manager/testing/openssl_ldap_reference.h"

namespace Authentication::Client {
namespace {

using testing::Bytes;

TEST(RsaModulusBits, ReadsTheReferenceKeys) {
  for (const int bits : {1024, 2048}) {
    SCOPED_TRACE(bits);
    const Bytes& der = testing::referenceRsaKey(bits).publicPkcs1Der;
    EXPECT_EQ(rsaModulusBits(der.data(), der.size()), static_cast<std::uint32_t>(bits));
    // The cipher's export appends a zero byte.
    Bytes exported = der;
    exported.push_back(0);
    EXPECT_EQ(rsaModulusBits(exported.data(), exported.size()), static_cast<std::uint32_t>(bits));
  }
}

struct BlobCase {
  const char* name;
  Bytes blob;
  std::uint32_t bits;
};

TEST(RsaModulusBits, CountsBitsAndRefusesMalformedBlobs) {
  const BlobCase cases[] = {
      {"modulus 0x81, sign byte", {0x30, 0x06, 0x02, 0x02, 0x00, 0x81, 0x02, 0x00}, 8},
      {"modulus 0x01 0x00", {0x30, 0x06, 0x02, 0x02, 0x01, 0x00, 0x02, 0x00}, 9},
      {"long-form lengths", {0x30, 0x81, 0x06, 0x02, 0x81, 0x01, 0x7F, 0x02, 0x00}, 7},
      {"empty", {}, 0},
      {"not a sequence", {0x31, 0x03, 0x02, 0x01, 0x05}, 0},
      {"not an integer", {0x30, 0x03, 0x04, 0x01, 0x05}, 0},
      {"sequence beyond the end", {0x30, 0x09, 0x02, 0x01, 0x05}, 0},
      {"modulus beyond the sequence", {0x30, 0x03, 0x02, 0x02, 0x05, 0x05}, 0},
      {"length octets beyond the end", {0x30, 0x84, 0x00}, 0},
      {"indefinite length", {0x30, 0x80, 0x02, 0x01, 0x05, 0x00, 0x00}, 0},
      {"five length octets", {0x30, 0x85, 0, 0, 0, 0, 3, 0x02, 0x01, 0x05}, 0},
      {"negative modulus", {0x30, 0x03, 0x02, 0x01, 0x80}, 0},
      {"zero modulus", {0x30, 0x04, 0x02, 0x02, 0x00, 0x00}, 0},
      {"empty modulus", {0x30, 0x02, 0x02, 0x00}, 0},
  };
  for (const BlobCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy of exactly the blob's size, so that a read past it is caught
    // by the address sanitizer.
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[c.blob.empty() ? 1 : c.blob.size()]);
    std::copy(c.blob.begin(), c.blob.end(), exact.get());
    EXPECT_EQ(rsaModulusBits(exact.get(), c.blob.size()), c.bits);
  }
  EXPECT_EQ(rsaModulusBits(nullptr, 10), 0u);
}

}  // namespace
}  // namespace Authentication::Client
