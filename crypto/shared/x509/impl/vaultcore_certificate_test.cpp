// The certificate of the outside library: its names, DNS names and
// attributes against the openssl command for certificates that openssl
// req makes (non-ASCII and long names, no DNS names, many and long ones),
// and every failure of the library's entries on a table of the test's own
// functions, since no certificate the library decodes makes them fail.
#include "crypto/shared/x509/vaultcore_certificate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/crypto_allocator.h"
#include "crypto/shared/common/testing/raised_message.h"
#include "crypto/shared/common/testing/trace_capture.h"
#include "crypto/shared/provider/testing/openssl_references.h"
#include "crypto/shared/provider/testing/real_providers.h"
#include "crypto/shared/provider/vaultcore/vaultcore_lib.h"
#include "testing_support/temporary_directory.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::X509 {
namespace {

using Crypto::testing::raisedMessage;
using Provider::testing::Bytes;
using Provider::testing::readFile;
using Provider::testing::runCommand;
using Entry = Provider::VaultcoreLib::Entry;

std::string text(const zqtc::string& s) { return std::string(s.data(), s.size()); }

// The message of the zqtc::runtime_error a call raises, as it was raised
// (its placeholders unfilled: the library's texts have no parameters);
// "(nothing raised)" when it raises none.
template <class Call>
std::string raisedText(Call call) {
  try {
    call();
  } catch (const zqtc::runtime_error& e) {
    e.caught();
    return e.what();
  }
  return "(nothing raised)";
}

// The parameters of the zqtc::runtime_error a call raises, "attribute=NAME
// result=N" (the parts it has, none empty); "(nothing raised)" when it
// raises none.
template <class Call>
std::string raisedParameters(Call call) {
  try {
    call();
  } catch (const zqtc::runtime_error& e) {
    e.caught();
    std::string out;
    for (const char* name : {"attribute", "result"}) {
      if (const char* value = e.parameter_value(name); *value != '\0') {
        out += (out.empty() ? "" : " ") + std::string(name) + "=" + value;
      }
    }
    return out;
  }
  return "(nothing raised)";
}

// ---- Certificates that openssl makes, read by the library ----

class LibraryCertificates : public ::testing::Test {
 protected:
  // A self-signed certificate for `subject` (openssl's -subj form, UTF-8)
  // with `extension` (an -addext value, or none), as DER in `der`.
  void make(const std::string& subject, const std::string& extension) {
    const std::string command = "openssl req -x509 -utf8 -newkey ec -pkeyopt "
                                "ec_paramgen_curve:P-256 -nodes -days 2 -keyout '" +
                                folder_.file("k.pem") + "' -outform DER -out '" +
                                folder_.file("c.der") + "' -subj '" + subject + "'" +
                                (extension.empty() ? "" : " -addext '" + extension + "'");
    runCommand(command);
    der_ = readFile(folder_.file("c.der"));
  }
  // What `openssl x509` prints for `options` of the certificate.
  std::string openssl(const std::string& options) const {
    std::string out = runCommand("openssl x509 -inform DER -in '" + folder_.file("c.der") +
                                 "' -noout " + options);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  Certificate::Handle decoded() {
    auto decode = library_.function<vaultcore::tessansecu_decode_cert_fn>(
        Entry::tessansecu_decode_cert);
    vaultcore::VcCertificate* c = nullptr;
    if (decode == nullptr ||
        decode(der_.data(), static_cast<std::uint32_t>(der_.size()), &c) != vaultcore::VC_OK) {
      ADD_FAILURE() << "the library does not decode the certificate";
      return Certificate::Handle();
    }
    return Certificate::Handle::adopt(zqtc::new_object<Vaultcore::Certificate>(
        Crypto::getAllocator(), c, library_, Crypto::getAllocator()));
  }

  Provider::VaultcoreLib& library_ = Provider::testing::loadedVaultcoreLib();
  testing_support::TemporaryDirectory folder_{"calder-x509"};
  Bytes der_;
};

// The one-line text of subject and issuer is the openssl command's RFC 2253
// form with UTF-8 left as it is, whatever its length (the library's answer
// for a text longer than the first space offered is read again); the
// common name is the first one, as it stands.
TEST_F(LibraryCertificates, NamesAreTheOpensslTextsOfAnyLength) {
  std::string units;
  for (int i = 0; i < 8; ++i) units += "/OU=" + std::string(60, char('a' + i));
  struct NameCase {
    std::string subject;
    const char* commonName;  // null: none
  };
  const NameCase cases[] = {
      {"/CN=db.calder.test", "db.calder.test"},
      {"/CN=Zo\xC3\xAB \xC3\x9Cn\xC3\xAF/O=\xE6\x9D\xB1\xE4\xBA\xAC Daten", "Zo\xC3\xAB \xC3\x9Cn\xC3\xAF"},
      {"/O=Only/OU=Unit", nullptr},
      {"/CN=first/O=Org/CN=second", "first"},
      {"/CN=long" + units, "long"},
      {"/C=DE/ST=Baden/L=Walldorf/O=" + std::string(64, 'o') + "/CN=" + std::string(64, 'c') +
           "/emailAddress=" + std::string(100, 'e') + "@calder.test",
       "cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.subject);
    make(c.subject, "");
    const Certificate::Handle certificate = decoded();
    ASSERT_TRUE(certificate);
    const std::string expected = openssl("-subject -nameopt RFC2253,-esc_msb");
    ASSERT_EQ(expected.rfind("subject=", 0), 0u) << expected;
    const Principal::Handle subject = certificate->getSubject();
    const Principal::Handle issuer = certificate->getIssuer();
    ASSERT_TRUE(subject && issuer);
    EXPECT_EQ(text(subject->toString()), expected.substr(8));
    EXPECT_TRUE(subject->equals(*issuer));
    const zqtc::string* commonName = subject->getCommonName();
    ASSERT_EQ(commonName == nullptr, c.commonName == nullptr);
    if (commonName != nullptr) {
      EXPECT_EQ(text(*commonName), c.commonName);
    }
  }
}

// The DNS names of the subject-alternative-name extension in its order,
// other kinds of names left out, as the openssl command lists them; none
// without the extension, and a vector that held names is emptied first.
TEST_F(LibraryCertificates, DnsNamesAreTheOpensslListInItsOrder) {
  std::string many = "subjectAltName=DNS:first.calder.test";
  for (int i = 0; i < 40; ++i) many += ",DNS:n" + std::to_string(i) + ".calder.test";
  const std::string longName(300, 'l');
  const std::string cases[] = {
      "",
      "subjectAltName=IP:127.0.0.1",
      "subjectAltName=DNS:a.calder.test,IP:127.0.0.1,email:x@calder.test,DNS:*.b.calder.test",
      many,
      "subjectAltName=DNS:" + longName + ".calder.test,DNS:short.calder.test",
  };
  for (const std::string& extension : cases) {
    SCOPED_TRACE(extension);
    make("/CN=names.calder.test", extension);
    const Certificate::Handle certificate = decoded();
    ASSERT_TRUE(certificate);
    // "DNS:a, IP Address:..., DNS:b" on the line after the heading.
    std::vector<std::string> expected;
    const std::string listed = extension.empty() ? "" : openssl("-ext subjectAltName");
    for (std::size_t at = listed.find("DNS:"); at != std::string::npos;
         at = listed.find("DNS:", at)) {
      at += 4;
      const std::size_t end = listed.find_first_of(",\n", at);
      expected.push_back(listed.substr(at, end == std::string::npos ? end : end - at));
    }
    zqtc::vector<zqtc::string> names(Crypto::getAllocator());
    names.push_back(zqtc::string("left over", Crypto::getAllocator()));
    certificate->getDNSNames(names);
    std::vector<std::string> got;
    for (const zqtc::string& name : names) got.push_back(text(name));
    EXPECT_EQ(got, expected);
  }
}

// A subject-alternative-name extension that does not decode (an OCTET
// STRING where the general names stand) is a list of names the library
// cannot give, not one without names: "Unable to retreive dnsnames: $$",
// the vector left empty. The openssl command prints the extension's bytes
// as they stand, having no names to print either.
TEST_F(LibraryCertificates, ADnsNameListThatDoesNotDecodeRaises) {
  make("/CN=broken.calder.test", "subjectAltName=DER:30050403616263");
  EXPECT_EQ(openssl("-ext subjectAltName").find("DNS:"), std::string::npos);
  const Certificate::Handle certificate = decoded();
  ASSERT_TRUE(certificate);
  zqtc::vector<zqtc::string> names(Crypto::getAllocator());
  names.push_back(zqtc::string("left over", Crypto::getAllocator()));
  EXPECT_EQ(raisedText([&] { certificate->getDNSNames(names); }), "Unable to retreive dnsnames: $$");
  EXPECT_TRUE(names.empty());
}

// ---- The library's failures, on a table of the test's own entries ----

// What one entry answers: its text, or a failure code.
struct Answer {
  std::int32_t code = vaultcore::VC_OK;
  std::string text;
};

// The answers of the entries a certificate reads, and what it asked.
struct Script {
  Answer subject{vaultcore::VC_OK, "CN=subject,O=Org"};
  Answer subjectCommonName{vaultcore::VC_OK, "subject"};
  Answer issuer{vaultcore::VC_OK, "CN=issuer"};
  Answer issuerCommonName{vaultcore::VC_E_UNKNOWN_NAME, ""};
  std::vector<Answer> dnsNames;  // past the last: VC_E_UNKNOWN_NAME
  Answer attribute{vaultcore::VC_OK, "01:02"};
  std::vector<std::uint32_t> spacesOffered;
  std::string attributeAsked;
  int freed = 0;
};
Script* script = nullptr;

// The library's rule for texts: the space counts the terminator; one too
// small is VC_E_BUFFER_TOO_SMALL with the text's length.
std::int32_t give(const Answer& answer, char* out, std::uint32_t* length) {
  script->spacesOffered.push_back(*length);
  if (answer.code != vaultcore::VC_OK) return answer.code;
  if (out == nullptr || answer.text.size() >= *length) {
    *length = static_cast<std::uint32_t>(answer.text.size());
    return vaultcore::VC_E_BUFFER_TOO_SMALL;
  }
  std::memcpy(out, answer.text.c_str(), answer.text.size() + 1);
  *length = static_cast<std::uint32_t>(answer.text.size());
  return vaultcore::VC_OK;
}

std::int32_t subjectEntry(const vaultcore::VcCertificate*, std::int32_t part, char* out,
                          std::uint32_t* length) {
  return give(part == vaultcore::VC_DN_TEXT ? script->subject : script->subjectCommonName, out,
              length);
}
std::int32_t issuerEntry(const vaultcore::VcCertificate*, std::int32_t part, char* out,
                         std::uint32_t* length) {
  return give(part == vaultcore::VC_DN_TEXT ? script->issuer : script->issuerCommonName, out,
              length);
}
std::int32_t dnsNameEntry(const vaultcore::VcCertificate*, std::uint32_t index, char* out,
                          std::uint32_t* length) {
  if (index >= script->dnsNames.size()) return vaultcore::VC_E_UNKNOWN_NAME;
  return give(script->dnsNames[index], out, length);
}
std::int32_t attributeEntry(const vaultcore::VcCertificate*, const char* name,
                            std::uint32_t nameLength, char* out, std::uint32_t* length) {
  script->attributeAsked.assign(name, nameLength);
  return give(script->attribute, out, length);
}
void freeEntry(vaultcore::VcCertificate*) { ++script->freed; }

// A library instance of the test's own, never loaded, whose entries are the
// functions above.
class ScriptedLibrary final : public Provider::VaultcoreLib {
 public:
  ScriptedLibrary() : VaultcoreLib(Crypto::getAllocator()) {
    setEntry(Entry::tessansecu_dn_get_subject, reinterpret_cast<void*>(&subjectEntry));
    setEntry(Entry::tessansecu_dn_get_issuer, reinterpret_cast<void*>(&issuerEntry));
    setEntry(Entry::tessansecu_cert_from_list, reinterpret_cast<void*>(&dnsNameEntry));
    setEntry(Entry::tessansecu_cert_get_attribute, reinterpret_cast<void*>(&attributeEntry));
    setEntry(Entry::tessansecu_free_cert, reinterpret_cast<void*>(&freeEntry));
  }
};

class ScriptedCertificate : public ::testing::Test {
 protected:
  ScriptedCertificate() { script = &script_; }
  ~ScriptedCertificate() override {
    certificate_ = Certificate::Handle();  // freed through the script
    script = nullptr;
  }

  // A certificate on a handle that only the scripted entries see.
  Vaultcore::Certificate& certificate() {
    if (!certificate_) {
      certificate_ = Certificate::Handle::adopt(zqtc::new_object<Vaultcore::Certificate>(
          Crypto::getAllocator(), reinterpret_cast<vaultcore::VcCertificate*>(&handle_), library_,
          Crypto::getAllocator()));
    }
    return static_cast<Vaultcore::Certificate&>(*certificate_);
  }

  Script script_;
  ScriptedLibrary library_;
  int handle_ = 0;
  Certificate::Handle certificate_;
};

// A name the library cannot give raises the name's own error; a common
// name it cannot give raises the name parts' error (a lack of memory:
// bad_alloc), one it has none of leaves the principal without.
TEST_F(ScriptedCertificate, NamesTheLibraryCannotGiveRaise) {
  struct NameCase {
    const char* what;
    bool issuer;
    Answer Script::*answer;
    std::int32_t code;
    const char* raised;  // null: bad_alloc; "": nothing
  };
  const NameCase cases[] = {
      {"subject", false, &Script::subject, vaultcore::VC_E_FAILURE,
       "Unable to retreive dname for certificate subject"},
      {"subject, no memory", false, &Script::subject, vaultcore::VC_E_NOMEM,
       "Unable to retreive dname for certificate subject"},
      {"issuer", true, &Script::issuer, vaultcore::VC_E_BAD_DATA,
       "Unable to retreive dname for certificate issuer"},
      {"subject's common name", false, &Script::subjectCommonName, vaultcore::VC_E_BAD_DATA,
       "Unable to retreive certEntryList for certificate subject: $$"},
      {"issuer's common name", true, &Script::issuerCommonName, vaultcore::VC_E_FAILURE,
       "Unable to retreive certEntryList for certificate issuer: $$"},
      {"subject's common name, no memory", false, &Script::subjectCommonName,
       vaultcore::VC_E_NOMEM, nullptr},
      {"subject without a common name", false, &Script::subjectCommonName,
       vaultcore::VC_E_UNKNOWN_NAME, ""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    Script fresh;
    script_ = fresh;
    (script_.*c.answer).code = c.code;
    const auto read = [&] {
      return c.issuer ? certificate().getIssuer() : certificate().getSubject();
    };
    if (c.raised == nullptr) {
      EXPECT_NE(raisedMessage<zqtc::bad_alloc>([&] { (void)read(); }), "(nothing raised)");
    } else if (*c.raised != '\0') {
      EXPECT_EQ(raisedText([&] { (void)read(); }), c.raised);
      // A text with a placeholder carries the library's result beside it.
      if (std::strstr(c.raised, "$$") != nullptr) {
        EXPECT_EQ(raisedParameters([&] { (void)read(); }), "result=" + std::to_string(c.code));
      }
    } else {
      const Principal::Handle name = read();
      ASSERT_TRUE(name);
      EXPECT_EQ(text(name->toString()), "CN=subject,O=Org");
      EXPECT_EQ(name->getCommonName(), nullptr);
    }
  }
  // Both readable: the texts as given, the issuer without a common name.
  Script fresh;
  script_ = fresh;
  const Principal::Handle issuer = certificate().getIssuer();
  ASSERT_TRUE(issuer);
  EXPECT_EQ(text(issuer->toString()), "CN=issuer");
  EXPECT_EQ(issuer->getCommonName(), nullptr);
  EXPECT_EQ(text(*certificate().getSubject()->getCommonName()), "subject");
}

// A DNS name the library cannot give, at any place of the list, leaves the
// vector empty and raises "Unable to retreive dnsnames: $$" (a lack of
// memory: bad_alloc); the end of the list is no failure.
TEST_F(ScriptedCertificate, DnsNamesTheLibraryCannotGiveRaise) {
  const Answer a{vaultcore::VC_OK, "a.calder.test"};
  const Answer b{vaultcore::VC_OK, "b.calder.test"};
  const Answer failed{vaultcore::VC_E_FAILURE, ""};
  const Answer noMemory{vaultcore::VC_E_NOMEM, ""};
  zqtc::vector<zqtc::string> names(Crypto::getAllocator());
  const auto fill = [&](std::vector<Answer> list) {
    script_.dnsNames = std::move(list);
    names.clear();
    names.push_back(zqtc::string("left over", Crypto::getAllocator()));
  };
  fill({a, b});
  certificate().getDNSNames(names);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(text(names[1]), "b.calder.test");
  fill({});
  certificate().getDNSNames(names);
  EXPECT_TRUE(names.empty());
  for (const std::vector<Answer>& list : {std::vector<Answer>{failed}, std::vector<Answer>{a, failed},
                                          std::vector<Answer>{a, b, failed, a}}) {
    fill(list);
    EXPECT_EQ(raisedText([&] { certificate().getDNSNames(names); }),
              "Unable to retreive dnsnames: $$");
    EXPECT_EQ(raisedParameters([&] { certificate().getDNSNames(names); }),
              "result=" + std::to_string(vaultcore::VC_E_FAILURE));
    EXPECT_TRUE(names.empty());
  }
  fill({a, noMemory});
  EXPECT_NE(raisedMessage<zqtc::bad_alloc>([&] { certificate().getDNSNames(names); }),
            "(nothing raised)");
  EXPECT_TRUE(names.empty());
}

// An attribute the library cannot give raises the message of its form: the
// text form quotes the name, the byte form does not; the output keeps what
// it held. Each read is traced, its value with it.
TEST_F(ScriptedCertificate, AttributesTheLibraryCannotGiveRaiseTheirFormsMessage) {
  zqtc::string value("kept", Crypto::getAllocator());
  DynamicBuffer bytes(Crypto::getAllocator());
  bytes.assign(reinterpret_cast<const std::uint8_t*>("kept"), 4);
  {
    Crypto::testing::TraceCapture trace(Diagnose::TraceTopic::Debug);
    certificate().getSerialNumber(value);
    EXPECT_EQ(text(value), "01:02");
    EXPECT_EQ(script_.attributeAsked, "SERIALNO");
    EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Debug, "Got attribute SERIALNO, value=01:02"));
  }
  for (const std::int32_t code : {vaultcore::VC_E_UNKNOWN_NAME, vaultcore::VC_E_FAILURE}) {
    script_.attribute.code = code;
    value = "kept";
    EXPECT_EQ(raisedText([&] { certificate().getAttribute(value, "OWNER"); }),
              "Unable to retreive attribute '$$': $$");
    EXPECT_EQ(text(value), "kept");
    EXPECT_EQ(raisedText([&] { certificate().getAttribute(bytes, "OWNER"); }),
              "Unable to retreive attribute $$: $$");
    // What the text's placeholders stood for comes with it.
    const std::string parameters = "attribute=OWNER result=" + std::to_string(code);
    EXPECT_EQ(raisedParameters([&] { certificate().getAttribute(value, "OWNER"); }), parameters);
    EXPECT_EQ(raisedParameters([&] { certificate().getAttribute(bytes, "OWNER"); }), parameters);
    EXPECT_TRUE(bytes.isEqual(reinterpret_cast<const std::uint8_t*>("kept"), 4));
    EXPECT_EQ(raisedText([&] { certificate().getValidity(value); }),
              "Unable to retreive attribute '$$': $$");
  }
  script_.attribute.code = vaultcore::VC_E_NOMEM;
  EXPECT_NE(raisedMessage<zqtc::bad_alloc>([&] { certificate().getAttribute(bytes, "ALGID"); }),
            "(nothing raised)");
  // The byte form replaces the buffer's content.
  script_.attribute = Answer{vaultcore::VC_OK, "sha256WithRSAEncryption"};
  certificate().getAttribute(bytes, "ALGID");
  EXPECT_TRUE(bytes.isEqual(reinterpret_cast<const std::uint8_t*>("sha256WithRSAEncryption"), 23));
}

// Texts of every length are read whole: one that does not fit the first
// space is read again into a space that holds it and its terminator; one
// longer than 64 KiB counts as a text the library cannot give.
TEST_F(ScriptedCertificate, TextsOfAnyLengthAreReadWhole) {
  for (const std::size_t length : {0u, 1u, 254u, 255u, 256u, 257u, 300u, 65536u}) {
    SCOPED_TRACE(length);
    script_.spacesOffered.clear();
    script_.subject.text.assign(length, 'n');
    script_.dnsNames = {Answer{vaultcore::VC_OK, std::string(length, 'd')}};
    script_.attribute.text.assign(length, 'a');
    const Principal::Handle subject = certificate().getSubject();
    ASSERT_TRUE(subject);
    EXPECT_EQ(subject->toString().size(), length);
    zqtc::vector<zqtc::string> names(Crypto::getAllocator());
    certificate().getDNSNames(names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(text(names[0]), std::string(length, 'd'));
    zqtc::string value(Crypto::getAllocator());
    certificate().getAttribute(value, "FINGERPRINT");
    EXPECT_EQ(text(value), std::string(length, 'a'));
    for (const std::uint32_t space : script_.spacesOffered) {
      EXPECT_TRUE(space == 256 || space == length + 1) << space;
    }
  }
  script_.subject.text.assign(65537, 'n');
  EXPECT_EQ(raisedText([&] { (void)certificate().getSubject(); }),
            "Unable to retreive dname for certificate subject");
}

// The public key's algorithm is the library's KEYTYPE attribute: RSA and
// DSA (DH counts as DSA), "Crypto Type Not Known!" for another type, and
// "Crypto type could not be determined!" when the library cannot give it.
// Without the library loaded no signature checks out.
TEST_F(ScriptedCertificate, ThePublicKeysAlgorithmIsTheLibrarysKeyType) {
  struct TypeCase {
    Answer keyType;
    const char* raised;  // null: the algorithm below
    PublicKey::Algorithm algorithm;
  };
  const TypeCase cases[] = {
      {{vaultcore::VC_OK, "RSA"}, nullptr, PublicKey::RSA},
      {{vaultcore::VC_OK, "RSA-PSS"}, nullptr, PublicKey::RSA},
      {{vaultcore::VC_OK, "DSA"}, nullptr, PublicKey::DSA},
      {{vaultcore::VC_OK, "DH"}, nullptr, PublicKey::DSA},
      {{vaultcore::VC_OK, "EC"}, "Crypto Type Not Known!", PublicKey::RSA},
      {{vaultcore::VC_OK, ""}, "Crypto type could not be determined!", PublicKey::RSA},
      {{vaultcore::VC_E_FAILURE, ""}, "Crypto type could not be determined!", PublicKey::RSA},
  };
  const PublicKey::Handle key = certificate().getPublicKey();
  ASSERT_TRUE(key);
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.keyType.text);
    script_.attribute = c.keyType;
    if (c.raised != nullptr) {
      EXPECT_EQ(raisedText([&] { (void)key->getAlgorithm(); }), c.raised);
    } else {
      EXPECT_EQ(key->getAlgorithm(), c.algorithm);
    }
    EXPECT_EQ(script_.attributeAsked, "KEYTYPE");
  }
  PublicKey::HashContext* context = nullptr;
  key->createHashContext(context, Provider::HashType::SHA256);
  ASSERT_NE(context, nullptr);
  key->updateHash(context, "data", 4);
  EXPECT_FALSE(key->verifyHash(context, "signature", 9));
  key->releaseHashContext(context);
  EXPECT_EQ(context, nullptr);
}

// The certificate frees its handle through the library once, unless it
// handed the handle over; without a handle every query answers empty.
TEST_F(ScriptedCertificate, TheHandleIsFreedOnceUnlessHandedOver) {
  (void)certificate();
  certificate_ = Certificate::Handle();
  EXPECT_EQ(script_.freed, 1);
  vaultcore::VcCertificate* handle = certificate().releaseNativeHandle();
  EXPECT_EQ(handle, reinterpret_cast<vaultcore::VcCertificate*>(&handle_));
  script_.subject.code = vaultcore::VC_E_FAILURE;
  EXPECT_FALSE(certificate().getSubject());
  zqtc::vector<zqtc::string> names(Crypto::getAllocator());
  names.push_back(zqtc::string("left over", Crypto::getAllocator()));
  certificate().getDNSNames(names);
  EXPECT_TRUE(names.empty());
  zqtc::string value("kept", Crypto::getAllocator());
  certificate().getAttribute(value, "SERIALNO");
  EXPECT_EQ(text(value), "kept");
  certificate_ = Certificate::Handle();
  EXPECT_EQ(script_.freed, 1);
}

}  // namespace
}  // namespace Crypto::X509
