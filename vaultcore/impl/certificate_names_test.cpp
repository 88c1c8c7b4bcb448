// The certificate name entries on certificates OpenSSL makes in the test:
// the space rule of every text entry, the parts of a name and the DNS names
// of the subject-alternative-name extension, and the failures (no
// certificate, an unknown part, a name without a common name, an extension
// that does not decode or stands twice).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vaultcore/impl/testing/entries.h"
#include "vaultcore/impl/testing/made_certificates.h"
#include "vaultcore/impl/tls_objects.h"

namespace vaultcore {
namespace {

using testing::Bytes;
using testing::CertificateRecipe;
using testing::DecodedCertificate;
using testing::makeCertificate;

// A text is copied with its terminator into a space that holds both; a
// space one byte short is too small and tells the text's length, and
// nothing is written.
TEST(CertificateNames, TextsTakeASpaceThatHoldsTheirTerminator) {
  struct SpaceCase {
    const char* text;
    std::uint32_t space;
    bool offered;  // false: no space at all (a null address)
    std::int32_t result;
  };
  const SpaceCase cases[] = {
      {"hello", 6, true, VC_OK},
      {"hello", 5, true, VC_E_BUFFER_TOO_SMALL},
      {"hello", 100, false, VC_E_BUFFER_TOO_SMALL},
      {"", 1, true, VC_OK},
      {"", 0, true, VC_E_BUFFER_TOO_SMALL},
  };
  for (const SpaceCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.space));
    char out[8];
    std::memset(out, 'x', sizeof out);
    std::uint32_t size = c.space;
    EXPECT_EQ(impl::putText("test", c.text, std::strlen(c.text), c.offered ? out : nullptr, &size),
              c.result);
    EXPECT_EQ(size, std::strlen(c.text));
    if (c.result == VC_OK) {
      EXPECT_STREQ(out, c.text);
      EXPECT_EQ(out[size + 1], 'x');
    } else {
      EXPECT_EQ(out[0], 'x');
    }
  }
  EXPECT_EQ(impl::putText("test", "a", 1, nullptr, nullptr), VC_E_INVALID_ARGUMENT);
}

// The one-line text and the first common name of subject and issuer; a
// name without a common name has none, a common name keeps a zero byte
// inside it, and the one-line text escapes it.
TEST(CertificateNames, PartsOfTheSubjectAndTheIssuer) {
  testing::InitializedLibrary library;
  struct NameCase {
    std::vector<std::pair<std::string, std::string>> subject;
    const char* text;
    std::string commonName;  // "-": none
  };
  const NameCase cases[] = {
      {{{"CN", "first"}, {"O", "Org"}, {"CN", "second"}}, "CN=second,O=Org,CN=first", "first"},
      {{{"O", "Only"}, {"OU", "Unit"}}, "OU=Unit,O=Only", "-"},
      {{{"CN", "Zo\xC3\xAB"}}, "CN=Zo\xC3\xAB", "Zo\xC3\xAB"},
      {{{"CN", std::string("a\0b", 3)}}, "CN=a\\00b", std::string("a\0b", 3)},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.text);
    CertificateRecipe recipe;
    recipe.subject = c.subject;
    const DecodedCertificate certificate(makeCertificate(recipe));
    for (const auto get : {&tessansecu_dn_get_subject, &tessansecu_dn_get_issuer}) {
      char text[256];
      std::uint32_t length = sizeof text;
      ASSERT_EQ(get(certificate.get(), VC_DN_TEXT, text, &length), VC_OK);
      EXPECT_EQ(std::string(text, length), c.text);
      EXPECT_EQ(std::strlen(text), length) << "a zero byte inside the text";
      length = sizeof text;
      const std::int32_t result = get(certificate.get(), VC_DN_COMMON_NAME, text, &length);
      if (c.commonName == "-") {
        EXPECT_EQ(result, VC_E_UNKNOWN_NAME);
      } else {
        ASSERT_EQ(result, VC_OK);
        EXPECT_EQ(std::string(text, length), c.commonName);
      }
    }
  }
  // No certificate, and a part that does not exist.
  const DecodedCertificate certificate(makeCertificate(CertificateRecipe{}));
  char text[64];
  std::uint32_t length = sizeof text;
  EXPECT_EQ(tessansecu_dn_get_subject(nullptr, VC_DN_TEXT, text, &length), VC_E_INVALID_ARGUMENT);
  EXPECT_EQ(testing::lastError(), "80000003: no certificate");
  EXPECT_EQ(tessansecu_dn_get_issuer(certificate.get(), 2, text, &length), VC_E_INVALID_ARGUMENT);
  EXPECT_EQ(testing::lastError(), "80000003: unknown part");
}

// The DNS names of the extension in its order, other kinds left out; past
// the last, or without the extension, none. An extension that does not
// decode, or two of them, is no answer of no names: VC_E_BAD_DATA.
TEST(CertificateNames, DnsNamesOfTheSubjectAlternativeNames) {
  testing::InitializedLibrary library;
  const auto names = [](const CertificateRecipe& recipe, std::int32_t& end) {
    const DecodedCertificate certificate(makeCertificate(recipe));
    std::vector<std::string> found;
    for (std::uint32_t i = 0;; ++i) {
      char text[64];
      std::uint32_t length = sizeof text;
      end = tessansecu_cert_from_list(certificate.get(), i, text, &length);
      if (end != VC_OK) break;
      found.emplace_back(text, length);
    }
    return found;
  };
  std::int32_t end = VC_OK;
  CertificateRecipe mixed;
  mixed.extensions = {
      {"subjectAltName", "DNS:a.calder.test,IP:127.0.0.1,email:x@calder.test,DNS:*.b.calder.test"}};
  EXPECT_EQ(names(mixed, end), (std::vector<std::string>{"a.calder.test", "*.b.calder.test"}));
  EXPECT_EQ(end, VC_E_UNKNOWN_NAME);
  EXPECT_TRUE(names(CertificateRecipe{}, end).empty());
  EXPECT_EQ(end, VC_E_UNKNOWN_NAME);
  CertificateRecipe addressOnly;
  addressOnly.extensions = {{"subjectAltName", "IP:127.0.0.1"}};
  EXPECT_TRUE(names(addressOnly, end).empty());
  EXPECT_EQ(end, VC_E_UNKNOWN_NAME);

  // A SEQUENCE holding an OCTET STRING where general names stand.
  CertificateRecipe broken;
  broken.rawExtensions = {{NID_subject_alt_name, Bytes{0x30, 0x05, 0x04, 0x03, 'a', 'b', 'c'}}};
  EXPECT_TRUE(names(broken, end).empty());
  EXPECT_EQ(end, VC_E_BAD_DATA);
  EXPECT_EQ(testing::lastError(), "80000007: the subject alternative name extension does not decode");
  // The same names twice.
  const Bytes one{0x30, 0x08, 0x82, 0x06, 'a', '.', 't', 'e', 's', 't'};
  CertificateRecipe twice;
  twice.rawExtensions = {{NID_subject_alt_name, one}, {NID_subject_alt_name, one}};
  EXPECT_TRUE(names(twice, end).empty());
  EXPECT_EQ(end, VC_E_BAD_DATA);
  EXPECT_EQ(testing::lastError(),
            "80000007: the subject alternative names stand in more than one extension");
  CertificateRecipe once;
  once.rawExtensions = {{NID_subject_alt_name, one}};
  EXPECT_EQ(names(once, end), (std::vector<std::string>{"a.test"}));

  // A space too small, and no certificate.
  const DecodedCertificate certificate(makeCertificate(mixed));
  char text[13];
  std::uint32_t length = sizeof text;
  EXPECT_EQ(tessansecu_cert_from_list(certificate.get(), 0, text, &length), VC_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 13u);
  EXPECT_EQ(tessansecu_cert_from_list(nullptr, 0, text, &length), VC_E_INVALID_ARGUMENT);
}

}  // namespace
}  // namespace vaultcore
