// The PEM layer of the own-certificate and trust-store texts: certificate
// blocks decoded to the DER the openssl command writes, the layout it
// tolerates and what it refuses, the order of the blocks and the kinds of
// private key.
#include "crypto/shared/tls/pem_loading.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "crypto/shared/common/crypto_allocator.h"
#include "crypto/shared/common/exception.h"
#include "crypto/shared/common/testing/trace_capture.h"
#include "crypto/shared/tls/testing/certificate_files.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Crypto::CryptoUtil {
namespace {

using Crypto::testing::CertificateFiles;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::vector<std::string> texts(const zqtc::vector<zqtc::string>& blocks) {
  std::vector<std::string> out;
  for (const zqtc::string& b : blocks) out.emplace_back(b.c_str());
  return out;
}

TEST(PemLoading, CertificateBlocksDecodeToTheDerOfTheOpensslCommand) {
  const CertificateFiles& files = CertificateFiles::get();
  if (!files.ok()) GTEST_SKIP() << "openssl could not make the certificates";
  const std::string pem = CertificateFiles::text(files.pem("good"));
  const std::string der = CertificateFiles::text(files.der("good"));
  const std::string trusted = replaced(replaced(pem, "BEGIN CERTIFICATE", "BEGIN TRUSTED CERTIFICATE"),
                                       "END CERTIFICATE", "END TRUSTED CERTIFICATE");
  for (const std::string& text :
       {pem, "\r\n  " + pem, replaced(replaced(pem, "\n", "\r\n"), "\r\n", "\r\n    "), trusted}) {
    DynamicBuffer out(Crypto::getAllocator());
    decodeCertificatePEM(text.c_str(), 0, out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(std::as_const(out).data()), out.size()),
              der)
        << text;
  }
  // What is refused, with the input as the message's parameter (short
  // texts, so that the whole message is seen).
  const std::string block = "-----BEGIN CERTIFICATE-----\nQUFB\n-----END CERTIFICATE-----\n";
  const std::string suffix = " (Base64 decoding of certificate failed)";
  struct Case {
    const char* what;
    std::string text;
    std::string end;  // what follows the input in the message
  };
  const Case cases[] = {
      {"two blocks", block + block, suffix},
      {"a character outside the alphabet", replaced(block, "QUFB", "QU!B"), suffix},
      {"a length not a multiple of 4", replaced(block, "QUFB", "QUF"), suffix},
      {"a trusted block that does not decode",
       "-----BEGIN TRUSTED CERTIFICATE-----\nQU!B\n-----END TRUSTED CERTIFICATE-----", ""},
      {"a comment before it", "# server\n" + block, ""},
      {"a begin line in lower case", replaced(block, "BEGIN CERTIFICATE", "begin certificate"), ""},
      {"no end line", block.substr(0, block.find("-----END")), ""},
  };
  for (const Case& c : cases) {
    DynamicBuffer out(Crypto::getAllocator());
    std::string message;
    std::int32_t code = 0;
    try {
      decodeCertificatePEM(c.text.c_str(), 0, out);
    } catch (const Crypto::Exception& e) {
      e.caught();
      code = e.error_code();
      message = zqtc::testing::rendered(e);
    }
    EXPECT_EQ(code, 301116) << c.what;
    EXPECT_EQ(message, "Invalid certificate format: " + c.text + c.end) << c.what;
  }
}

TEST(PemLoading, CertificateBlocksComeInTextOrderTrustedOnesLast) {
  const std::string a = "-----BEGIN CERTIFICATE-----\nQUFB\n-----END CERTIFICATE-----";
  const std::string b = "-----BEGIN CERTIFICATE-----\nQkJC\n-----END CERTIFICATE-----";
  const std::string t = "-----BEGIN TRUSTED CERTIFICATE-----\nVFRU\n-----END TRUSTED CERTIFICATE-----";
  const std::string open = "-----BEGIN CERTIFICATE-----\nQ0ND\n";
  struct Case {
    std::string text;
    std::vector<std::string> blocks;
  };
  const Case cases[] = {
      {"text " + t + "\n" + a + " between " + b + "\n", {a, b, t}},
      {a + "\n" + open + t, {a, t}},  // a begin line without its end ends that kind's search
      {"no blocks at all", {}},
      {replaced(a, "CERTIFICATE", "certificate"), {}},
  };
  for (const Case& c : cases) {
    zqtc::vector<zqtc::string> blocks(Crypto::getAllocator());
    extractCertificatesPEM(c.text.c_str(), blocks);
    EXPECT_EQ(texts(blocks), c.blocks) << c.text;
  }
}

TEST(PemLoading, ThePrivateKeyIsTheFirstKindFoundInItsOrder) {
  const std::string certificate = "-----BEGIN CERTIFICATE-----\nQUFB\n-----END CERTIFICATE-----\n";
  const auto block = [](const std::string& label) {
    return "-----BEGIN " + label + "-----\nS0VZ\n-----END " + label + "-----";
  };
  struct Case {
    std::string text;
    KeyKind kind;
    std::string key;  // "" with "kept": the key string stays as it was
    const char* trace;
  };
  const Case cases[] = {
      {certificate + block("PRIVATE KEY") + "\n" + block("RSA PRIVATE KEY"), RsaOrPkcs8Key,
       block("RSA PRIVATE KEY"), "found private key (pkcs5)"},
      {block("PRIVATE KEY") + certificate, RsaOrPkcs8Key, block("PRIVATE KEY"),
       "found private key (pkcs8)"},
      {certificate + "-----BEGIN DSA PRIVATE KEY-----\nS0VZ\n", DsaKey, "kept",
       "found private key (dsa)"},
      {block("ENCRYPTED PRIVATE KEY") + certificate, EncryptedKey, block("ENCRYPTED PRIVATE KEY"),
       "found private key (encrypted)"},
  };
  for (const Case& c : cases) {
    zqtc::vector<zqtc::string> blocks(Crypto::getAllocator());
    zqtc::string key("kept", Crypto::getAllocator());
    const Crypto::testing::TraceCapture trace(Diagnose::TraceTopic::Debug);
    EXPECT_EQ(extractPrivateKeyAndCertificatesPEM(c.text.c_str(), blocks, key), c.kind) << c.text;
    EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Debug, c.trace)) << c.text;
    EXPECT_EQ(std::string(key.c_str()), c.key) << c.text;
    EXPECT_EQ(texts(blocks), std::vector<std::string>{certificate.substr(0, certificate.size() - 1)});
  }
  // An EC key in its own form is no key of an own certificate.
  zqtc::vector<zqtc::string> blocks(Crypto::getAllocator());
  std::int32_t code = 0;
  std::string message;
  try {
    splitOwnCertificatePEM((certificate + block("EC PRIVATE KEY")).c_str(), blocks);
  } catch (const Crypto::Exception& e) {
    e.caught();
    code = e.error_code();
    message = zqtc::testing::rendered(e);
  }
  EXPECT_EQ(code, 301136);
  EXPECT_EQ(message, "No private key given in own certificate");
}

TEST(PemLoading, NormalisingDropsTheLayoutBeforeTheFirstBeginLine) {
  struct Case {
    const char* text;
    const char* normalised;
  };
  for (const Case& c : {Case{"\r\n  -----BEGIN X-----\n a \r\n", "-----BEGIN X-----\n a \r\n"},
                        Case{" # a note\r\n-----BEGIN X-----", "#anote-----BEGIN X-----"},
                        Case{" no block \n", " no block \n"},
                        Case{"-----BEGIN X-----", "-----BEGIN X-----"}}) {
    zqtc::string text(c.text, Crypto::getAllocator());
    normalizePEM(text);
    EXPECT_STREQ(text.c_str(), c.normalised) << c.text;
  }
  char secret[] = "key";
  EXPECT_EQ(secureZero(secret, 3), 0);
  EXPECT_EQ(std::string(secret, 3), std::string(3, '\0'));
}

}  // namespace
}  // namespace Crypto::CryptoUtil
