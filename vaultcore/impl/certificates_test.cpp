// The certificate entries on certificates OpenSSL makes in the test: DER
// decoding takes exactly one certificate, encoding gives OpenSSL's DER and
// base64 into a space that holds them (the base64 one byte more, for
// OpenSSL's terminator), references count; and the named attributes, the
// texts of OpenSSL's printing, with their refusals.
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

#include "vaultcore/impl/testing/entries.h"
#include "vaultcore/impl/testing/made_certificates.h"

namespace vaultcore {
namespace {

using testing::Bytes;
using testing::CertificateRecipe;
using testing::DecodedCertificate;
using testing::makeCertificate;

// Only one whole DER certificate decodes; what does not says why.
TEST(Certificates, DecodingTakesExactlyOneCertificate) {
  testing::InitializedLibrary library;
  const Bytes der = makeCertificate(CertificateRecipe{});
  Bytes trailing = der;
  trailing.push_back(0);
  const Bytes truncated(der.begin(), der.end() - 1);
  Bytes retagged = der;
  retagged[0] = 0x31;
  struct DecodeCase {
    const char* what;
    const Bytes* bytes;
    std::int32_t result;
    const char* error;  // the beginning of the last error
  };
  const DecodeCase cases[] = {
      {"whole", &der, VC_CERT_OK, "0: "},
      {"a byte behind it", &trailing, VC_CERT_BAD_ENCODING,
       "80000007: 1 bytes follow the certificate"},
      {"a byte short", &truncated, VC_CERT_BAD_ENCODING,
       "80000007: DER certificate decoding failed: "},
      {"a SET where the SEQUENCE stands", &retagged, VC_CERT_BAD_ENCODING,
       "80000007: DER certificate decoding failed: "},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    VcCertificate* certificate = reinterpret_cast<VcCertificate*>(&library);
    tessancr_clear_error();
    EXPECT_EQ(tessansecu_decode_cert(c.bytes->data(), static_cast<std::uint32_t>(c.bytes->size()),
                                     &certificate),
              c.result);
    EXPECT_EQ(certificate == nullptr, c.result != VC_CERT_OK);
    if (certificate != nullptr) tessansecu_free_cert(certificate);
    EXPECT_EQ(testing::lastError().rfind(c.error, 0), 0u) << testing::lastError();
  }
  VcCertificate* certificate = nullptr;
  EXPECT_EQ(tessansecu_decode_cert(der.data(), 0, &certificate), VC_CERT_INVALID_ARGUMENT);
  EXPECT_EQ(tessansecu_decode_cert(nullptr, 10, &certificate), VC_CERT_INVALID_ARGUMENT);
  EXPECT_EQ(tessansecu_decode_cert(der.data(), static_cast<std::uint32_t>(der.size()), nullptr),
            VC_CERT_INVALID_ARGUMENT);
}

// DER and base64 as OpenSSL writes them, each into a space of exactly its
// length (the base64 text one byte more); one byte less is too small and
// tells the length needed.
TEST(Certificates, EncodingsFitTheirSpaceExactly) {
  testing::InitializedLibrary library;
  const Bytes der = makeCertificate(CertificateRecipe{});
  const DecodedCertificate certificate(der);
  std::string base64((der.size() + 2) / 3 * 4 + 1, '\0');
  base64.resize(static_cast<std::size_t>(
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), der.data(),
                      static_cast<int>(der.size()))));
  struct EncodeCase {
    std::int32_t format;
    std::string expected;
    std::uint32_t space;  // what it needs
  };
  const EncodeCase cases[] = {
      {VC_CERT_FORMAT_DER, std::string(der.begin(), der.end()),
       static_cast<std::uint32_t>(der.size())},
      {VC_CERT_FORMAT_BASE64, base64, static_cast<std::uint32_t>(base64.size() + 1)},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.format);
    std::vector<std::uint8_t> out(c.space + 8, 0xEE);
    std::uint32_t length = c.space - 1;
    EXPECT_EQ(tessansecu_encode_cert(certificate.get(), c.format, out.data(), &length),
              VC_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, c.space);
    EXPECT_EQ(out[0], 0xEE);
    length = 0;
    EXPECT_EQ(tessansecu_encode_cert(certificate.get(), c.format, nullptr, &length),
              VC_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, c.space);
    length = c.space;
    ASSERT_EQ(tessansecu_encode_cert(certificate.get(), c.format, out.data(), &length), VC_OK);
    EXPECT_EQ(std::string(out.begin(), out.begin() + length), c.expected);
    EXPECT_EQ(out[c.space], 0xEE) << "written past the space";
  }
  std::uint32_t length = 100;
  std::uint8_t out[100];
  EXPECT_EQ(tessansecu_encode_cert(certificate.get(), 3, out, &length), VC_E_INVALID_ARGUMENT);
  EXPECT_EQ(tessansecu_encode_cert(nullptr, VC_CERT_FORMAT_DER, out, &length),
            VC_E_INVALID_ARGUMENT);
  // A reference more: the certificate lives on until it is freed again.
  VcCertificate* second = tessansecu_ref_cert(const_cast<VcCertificate*>(certificate.get()));
  EXPECT_EQ(second, certificate.get());
  tessansecu_free_cert(second);
  length = 100;
  EXPECT_EQ(tessansecu_encode_cert(certificate.get(), VC_CERT_FORMAT_DER, out, &length),
            VC_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(tessansecu_ref_cert(nullptr), nullptr);
}

// What OpenSSL's printing writes of one part of a certificate.
std::string printed(const Bytes& der, int (*print)(BIO*, const X509*)) {
  const unsigned char* at = der.data();
  X509* x509 = d2i_X509(nullptr, &at, static_cast<long>(der.size()));
  BIO* out = BIO_new(BIO_s_mem());
  std::string text;
  if (x509 != nullptr && out != nullptr && print(out, x509) > 0) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(out, &data);
    text.assign(data, static_cast<std::size_t>(length));
  }
  BIO_free(out);
  X509_free(x509);
  return text;
}

std::int32_t attribute(const DecodedCertificate& certificate, const std::string& name,
                       std::string& value, std::uint32_t space = 256) {
  std::vector<char> text(space + 1, 'x');
  std::uint32_t length = space;
  const std::int32_t result = tessansecu_cert_get_attribute(
      certificate.get(), name.data(), static_cast<std::uint32_t>(name.size()), text.data(), &length);
  value = result == VC_OK ? std::string(text.data(), length) : std::string();
  return result;
}

// The serial number and the validity in the forms of OpenSSL's printing,
// the key's type by OpenSSL's name; a name is taken by its length; a name
// the library does not know, or a validity time OpenSSL cannot print, is
// refused with its reason.
TEST(CertificateAttributes, TheTextsOfOpensslsPrintingAndTheirRefusals) {
  testing::InitializedLibrary library;
  const Bytes der = makeCertificate(CertificateRecipe{});
  const DecodedCertificate certificate(der);
  std::string value;
  ASSERT_EQ(attribute(certificate, "SERIALNO", value), VC_OK);
  EXPECT_EQ(value, "1234");
  const std::string validity =
      printed(der, [](BIO* out, const X509* x) { return ASN1_TIME_print(out, X509_get0_notBefore(x)); }) +
      " - " +
      printed(der, [](BIO* out, const X509* x) { return ASN1_TIME_print(out, X509_get0_notAfter(x)); });
  ASSERT_EQ(attribute(certificate, "VALIDITY", value), VC_OK);
  EXPECT_EQ(value, validity);
  ASSERT_EQ(attribute(certificate, "ALGID", value), VC_OK);
  EXPECT_EQ(value, "ecdsa-with-SHA256");
  ASSERT_EQ(attribute(certificate, "KEYTYPE", value), VC_OK);
  EXPECT_EQ(value, "EC");
  ASSERT_EQ(attribute(certificate, "FINGERPRINT", value), VC_OK);
  EXPECT_EQ(value.size(), 20u * 3 - 1);
  // The name is its length's worth of bytes, not up to a terminator.
  char name[] = "SERIALNOX";
  char text[64];
  std::uint32_t length = sizeof text;
  EXPECT_EQ(tessansecu_cert_get_attribute(certificate.get(), name, 8, text, &length), VC_OK);
  length = sizeof text;
  EXPECT_EQ(tessansecu_cert_get_attribute(certificate.get(), name, 9, text, &length),
            VC_E_UNKNOWN_NAME);
  EXPECT_EQ(testing::lastError(), "8000000c: unknown attribute");
  // A space one byte short of the text and its terminator.
  EXPECT_EQ(attribute(certificate, "SERIALNO", value, 4), VC_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(attribute(certificate, "SERIALNO", value, 5), VC_OK);
  // A notBefore that is no time.
  CertificateRecipe badTime;
  badTime.notBefore = "2501xx000000Z";
  const DecodedCertificate unprintable(makeCertificate(badTime));
  EXPECT_EQ(attribute(unprintable, "VALIDITY", value), VC_E_FAILURE);
  EXPECT_EQ(testing::lastError().rfind("80000001: cannot print the attribute failed: ", 0), 0u)
      << testing::lastError();
  EXPECT_EQ(attribute(unprintable, "SERIALNO", value), VC_OK);
  length = sizeof text;
  EXPECT_EQ(tessansecu_cert_get_attribute(nullptr, "ALGID", 5, text, &length),
            VC_E_INVALID_ARGUMENT);
}

}  // namespace
}  // namespace vaultcore
