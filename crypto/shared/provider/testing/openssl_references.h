// Test helpers: independent references from OpenSSL for the providers'
// ciphers (EVP in the test process) and the `openssl` command for keys,
// signatures and certificates, with files in a private directory.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Crypto::Provider::testing {

using Bytes = std::vector<std::uint8_t>;

// AES-256-CBC (`aria` false) or ARIA-256-CBC of `data` with OpenSSL's EVP.
inline Bytes evpCbc(bool aria, bool encrypt, bool padding, const Bytes& key, const Bytes& iv,
                    const Bytes& data) {
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  Bytes out(data.size() + 32);
  int first = 0;
  int last = 0;
  const bool ok = EVP_CipherInit_ex(context, aria ? EVP_aria_256_cbc() : EVP_aes_256_cbc(), nullptr,
                                    key.data(), iv.data(), encrypt ? 1 : 0) == 1 &&
                  EVP_CIPHER_CTX_set_padding(context, padding ? 1 : 0) == 1 &&
                  EVP_CipherUpdate(context, out.data(), &first, data.data(),
                                   static_cast<int>(data.size())) == 1 &&
                  EVP_CipherFinal_ex(context, out.data() + first, &last) == 1;
  EVP_CIPHER_CTX_free(context);
  if (!ok) throw std::runtime_error("EVP cipher");
  out.resize(static_cast<std::size_t>(first + last));
  return out;
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  return Bytes(s.begin(), s.end());
}

// Runs `command` (its arguments are the test's own file names) and gives
// its standard output; fails the test when it does not end with status 0.
inline std::string runCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char chunk[512];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return out;
}

}  // namespace Crypto::Provider::testing
