// Test helpers of the store's cipher: DES from OpenSSL as the reference
// (single DES as three-key triple DES with K1 = K2 = K3, which the
// default provider offers without the legacy one).
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace securestore_testing {

using Bytes = std::vector<std::uint8_t>;

// DES-ECB (encrypt) or DES-CBC with a zero IV of whole blocks under the
// 8-byte `key`, by OpenSSL.
inline Bytes opensslDes(const Bytes& key, const Bytes& data, bool cbc, bool encrypt) {
  Bytes triple;
  for (int i = 0; i < 3; ++i) triple.insert(triple.end(), key.begin(), key.end());
  const std::uint8_t iv[8] = {};
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  if (context == nullptr) throw std::runtime_error("EVP_CIPHER_CTX_new");
  Bytes out(data.size() + 16);
  int length = 0, last = 0;
  const bool ok = EVP_CipherInit_ex(context, cbc ? EVP_des_ede3_cbc() : EVP_des_ede3_ecb(), nullptr,
                                    triple.data(), iv, encrypt ? 1 : 0) == 1 &&
                  EVP_CIPHER_CTX_set_padding(context, 0) == 1 &&
                  EVP_CipherUpdate(context, out.data(), &length, data.data(),
                                   static_cast<int>(data.size())) == 1 &&
                  EVP_CipherFinal_ex(context, out.data() + length, &last) == 1;
  EVP_CIPHER_CTX_free(context);
  if (!ok) throw std::runtime_error("EVP cipher");
  out.resize(static_cast<std::size_t>(length + last));
  return out;
}

}  // namespace securestore_testing
