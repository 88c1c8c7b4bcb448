// Test helpers of client-side encryption: a connection item double (no
// trace) with its error object and allocator, the outside library loaded
// with KRYFORDIR set, random keys, and OpenSSL's EVP as the reference.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/encryption/encryption_item.h"
#include "interfaces/orvex/impl/encryption/keys.h"
#include "interfaces/orvex/impl/keystore/testing/store_fixture.h"

namespace ORVEX::ClientEncryption::testing {

using Bytes = std::vector<std::uint8_t>;

class ItemDouble final : public EncryptionItem {
 public:
  ItemDouble() : error_(zqtc::allocator::get_default()) {}
  Error& error() const noexcept override { return error_; }
  const ConnectionItem& connectionItem() const noexcept override { return item_; }
  zqtc::allocator& allocator() const noexcept override { return zqtc::allocator::get_default(); }
  const char* databaseName() const noexcept override { return databaseName_.c_str(); }
  std::string databaseName_;

  // The code and text of the last error ("" when none).
  std::int32_t lastCode() const { return error_.getErrorCount() == 0 ? 0 : error_.getErrorCode(last()); }
  std::string lastText() const { return error_.getErrorCount() == 0 ? "" : error_.getErrorText(last()); }

 private:
  std::int64_t last() const { return static_cast<std::int64_t>(error_.getErrorCount()) - 1; }
  class Quiet : public ConnectionItem {
   public:
    ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return nullptr; }
  } item_;
  mutable Error error_;
};

class EncryptionFixture : public ORVEX::testing::StoreFixture {
 protected:
  static Bytes randomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(random());
    return out;
  }
  static CipherKeyHandle keyOf(const Bytes& key) {
    zqtc::allocator& a = zqtc::allocator::get_default();
    return CipherKeyHandle::adopt(zqtc::new_object<CipherKey>(a, a, copyBytes(a, key.data(), key.size()), key.size()));
  }
  static Bytes evp(bool aria, bool encrypt, const Bytes& key, const Bytes& iv, const Bytes& data, bool padding = true) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    Bytes out(data.size() + 32);
    int first = 0;
    int last = 0;
    EVP_CipherInit_ex(context, aria ? EVP_aria_256_cbc() : EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                      encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(context, padding ? 1 : 0);
    EVP_CipherUpdate(context, out.data(), &first, data.data(), static_cast<int>(data.size()));
    EVP_CipherFinal_ex(context, out.data() + first, &last);
    EVP_CIPHER_CTX_free(context);
    out.resize(static_cast<std::size_t>(first + last));
    return out;
  }
  // A wire value: its length header, then the bytes.
  static Bytes wire(const Bytes& bytes) {
    Bytes out;
    if (bytes.size() <= 245) {
      out.push_back(static_cast<std::uint8_t>(bytes.size()));
    } else {
      out = {246, static_cast<std::uint8_t>(bytes.size()), static_cast<std::uint8_t>(bytes.size() >> 8)};
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
  }
  ItemDouble item_;
};

}  // namespace ORVEX::ClientEncryption::testing
