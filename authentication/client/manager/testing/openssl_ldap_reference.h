// Test helpers: OpenSSL as the independent reference for the LDAP password
// protection. The `openssl` command makes RSA keys of a test program's own
// (once per program, in a directory removed at its end) and undoes the
// client's answer with the private key: RSA-OAEP with its defaults (SHA-1,
// MGF1 with SHA-1, no label), then AES-256-CBC with padding through EVP.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/shared/provider/testing/openssl_references.h"
#include "testing_support/temporary_directory.h"

namespace Authentication::Client::testing {

using Crypto::Provider::testing::Bytes;

// An RSA key pair: the private key as a PEM file, the public key as DER
// (SubjectPublicKeyInfo and PKCS #1 RSAPublicKey) and as PEM text.
struct ReferenceRsaKey {
  std::string privateKeyFile;
  Bytes publicSpkiDer;
  Bytes publicPkcs1Der;
  Bytes publicPem;
};

inline ReferenceRsaKey makeReferenceRsaKey(int bits,
                                           const testing_support::TemporaryDirectory& directory) {
  using Crypto::Provider::testing::readFile;
  using Crypto::Provider::testing::runCommand;
  const std::string stem = directory.file("rsa" + std::to_string(bits));
  ReferenceRsaKey key;
  key.privateKeyFile = stem + ".pem";
  runCommand("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:" + std::to_string(bits) +
             " -out " + key.privateKeyFile);
  runCommand("openssl pkey -in " + key.privateKeyFile + " -pubout -outform DER -out " + stem +
             ".spki");
  runCommand("openssl rsa -in " + key.privateKeyFile + " -RSAPublicKey_out -outform DER -out " +
             stem + ".pkcs1");
  runCommand("openssl pkey -in " + key.privateKeyFile + " -pubout -out " + stem + ".pub.pem");
  key.publicSpkiDer = readFile(stem + ".spki");
  key.publicPkcs1Der = readFile(stem + ".pkcs1");
  key.publicPem = readFile(stem + ".pub.pem");
  return key;
}

// The program's key of 1024 or 2048 bits, made on first use.
inline const ReferenceRsaKey& referenceRsaKey(int bits) {
  static testing_support::TemporaryDirectory directory("ldap-keys");
  if (bits == 1024) {
    static const ReferenceRsaKey key = makeReferenceRsaKey(1024, directory);
    return key;
  }
  static const ReferenceRsaKey key = makeReferenceRsaKey(2048, directory);
  return key;
}

// The client's answer undone: the RSA plain text (session key and server
// nonce) and the AES plain text (password, zero byte, server nonce), with
// the session key as the AES key and the first 16 bytes of the server
// nonce as the IV.
struct OpenedLdapAnswer {
  Bytes rsaPlain;
  Bytes aesPlain;
};

inline OpenedLdapAnswer openLdapAnswer(const ReferenceRsaKey& key, const Bytes& encryptedSessionKey,
                                       const Bytes& encryptedPassword) {
  using namespace Crypto::Provider::testing;
  const testing_support::TemporaryDirectory work("ldap-answer");
  writeFile(work.file("rsa.bin"), encryptedSessionKey);
  runCommand("openssl pkeyutl -decrypt -inkey " + key.privateKeyFile +
             " -pkeyopt rsa_padding_mode:oaep -in " + work.file("rsa.bin") + " -out " +
             work.file("plain.bin"));
  OpenedLdapAnswer opened;
  opened.rsaPlain = readFile(work.file("plain.bin"));
  if (opened.rsaPlain.size() < 48) {
    ADD_FAILURE() << "the RSA plain text holds no session key and IV";
    return opened;
  }
  const Bytes sessionKey(opened.rsaPlain.begin(), opened.rsaPlain.begin() + 32);
  const Bytes iv(opened.rsaPlain.begin() + 32, opened.rsaPlain.begin() + 48);
  opened.aesPlain = evpCbc(false, false, true, sessionKey, iv, encryptedPassword);
  return opened;
}

}  // namespace Authentication::Client::testing
