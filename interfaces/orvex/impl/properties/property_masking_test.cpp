#include "interfaces/orvex/impl/properties/property_masking.h"

#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/properties/client_info.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/trace/testing/encoded_texts.h"

namespace ORVEX {
namespace {

using testing::ALL_ENCODINGS;
using testing::CapturedStream;
using testing::Enc;
using testing::encodeText;
using testing::heap;
using testing::widen;

EncodedString inEncoding(const std::u32string& text, Enc::Encoding encoding) {
  const std::string bytes = encodeText(text, encoding);
  return EncodedString(bytes.data(), static_cast<std::int64_t>(bytes.size()), encoding, heap());
}

// Keys whose values are secrets, as applications spell them.
const char* const SECRET_KEYS[] = {"KEY",
                                   "key",
                                   "MyKey",
                                   "PASSWORD",
                                   "password",
                                   "Proxy_Password",
                                   "proxyPassword",
                                   "PROXY_PASSWORD",
                                   "cseKeyStorePassword",
                                   "CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD",
                                   "sslKeyStore",
                                   "SSLKEYSTORE",
                                   "sslInternalKeyStore",
                                   "sslTrustStore",
                                   "sslinternaltruststore",
                                   "SESSIONVARIABLE:dbPassword",
                                   "JWT_TOKEN",
                                   "accessToken",
                                   "SESSIONCOOKIE",
                                   "sessionCookie",
                                   "DB_PASSWORD",
                                   "sslKeyStorePassword"};

// Keys whose values are not secrets.
const char* const PLAIN_KEYS[] = {
    "USER", "PROXY_HOST", "sslValidateCertificate", "CLIENTSIDE_ENCRYPTION_KEYSTORE_FILENAME",
    "KEYS", "TOKENLIMIT", "PASSWORDPOLICYNAME",     "CURRENTSCHEMA"};

// A secret that is easy to find in any form: mixed scripts, so that its
// UTF-8 form and its raw bytes differ in every encoding.
const std::u32string SECRET = U"S3cr\u00e9t-\u4e2d\U0001F600-x";

TEST(PropertyMasking, SecretNamesInEveryEncodingAndCase) {
  for (const Enc::Encoding encoding : ALL_ENCODINGS) {
    for (const char* key : SECRET_KEYS) {
      EXPECT_TRUE(PropertyMasking::isSecretName(inEncoding(widen(key), encoding)))
          << key << " in " << encoding;
    }
    for (const char* key : PLAIN_KEYS) {
      EXPECT_FALSE(PropertyMasking::isSecretName(inEncoding(widen(key), encoding)))
          << key << " in " << encoding;
    }
  }
}

TEST(PropertyMasking, KeyAndCertificateTextsUnderAnyKey) {
  const char* const texts[] = {"-----BEGIN PRIVATE KEY-----\nMIIE", "xx-----begin certificate-----",
                               "-----Begin RSA PRIVATE KEY-----"};
  for (const Enc::Encoding encoding : ALL_ENCODINGS) {
    const EncodedString key("APPLICATION", Enc::Ascii, heap());
    for (const char* text : texts) {
      EXPECT_TRUE(PropertyMasking::isMasked(key, inEncoding(widen(text), encoding)))
          << text << " in " << encoding;
    }
    EXPECT_FALSE(PropertyMasking::isMasked(key, inEncoding(widen("----BEGIN"), encoding)));
    EXPECT_FALSE(PropertyMasking::isMasked(key, inEncoding(widen("-----BEGI"), encoding)));
  }
}

// The trace of a map: no secret value appears, neither converted to UTF-8
// nor as its stored bytes, and plain values do appear.
TEST(PropertyMasking, TraceNeverShowsSecretValues) {
  for (const Enc::Encoding encoding : ALL_ENCODINGS) {
    const std::string secret = encodeText(SECRET, encoding);
    const std::string secretUTF8 = encodeText(SECRET, Enc::UTF8);
    const std::string pem = encodeText(widen("-----BEGIN CERTIFICATE-----MIIB") + SECRET, encoding);
    ConnectProperties map(heap());
    for (const char* key : SECRET_KEYS) {
      map.setProperty(key, secret.data(), static_cast<std::int64_t>(secret.size()), encoding,
                      false);
    }
    for (const char* key : {"APPLICATION", "sslCertificate"}) {
      map.setProperty(key, pem.data(), static_cast<std::int64_t>(pem.size()), encoding, false);
    }
    map.setProperty("USER", "visible-user");
    CapturedStream out;
    map.trace(out.out());
    const std::string trace = out.text();
    EXPECT_EQ(trace.find(secretUTF8), std::string::npos) << "encoding " << encoding;
    EXPECT_EQ(trace.find(secret), std::string::npos) << "encoding " << encoding;
    EXPECT_EQ(trace.find("S3cr"), std::string::npos) << "encoding " << encoding;
    EXPECT_EQ(trace.find("BEGIN"), std::string::npos) << "encoding " << encoding;
    EXPECT_NE(trace.find("KEY: ***\n"), std::string::npos);
    EXPECT_NE(trace.find("PROXY_PASSWORD: ***\n"), std::string::npos);
    EXPECT_NE(trace.find("SSLKEYSTORE: ***\n"), std::string::npos);
    EXPECT_NE(trace.find("APPLICATION: ***\n"), std::string::npos);
    EXPECT_NE(trace.find("USER: visible-user\n"), std::string::npos);
  }
}

TEST(PropertyMasking, ClientInfoKeysAsGivenAreMaskedToo) {
  ClientInfo info(heap());
  info.setProperty("myPassword", "hunter2", Enc::Ascii);
  info.setProperty("SESSIONVARIABLE:apiToken", "tok-123", Enc::Ascii);
  info.setProperty("APPLICATIONUSER", "alice", Enc::Ascii);
  CapturedStream out;
  info.trace(out.out());
  EXPECT_EQ(out.text(), "APPLICATIONUSER: alice\nSESSIONVARIABLE:apiToken: ***\nmyPassword: ***\n");
}

}  // namespace
}  // namespace ORVEX
