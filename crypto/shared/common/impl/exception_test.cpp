// The crypto exception classes: codes, what raise throws, type tags, the
// registry factories and the error definitions.
#include "crypto/shared/common/exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>

#include "zqt/base/msgarg.h"
#include "zqt/base/sstream.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/zqt_errors.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Crypto {
namespace {

using zqtc::testing::rendered;

std::string bytesOf(zqtc::stringstream& s) {
  const zqtc::string text = s.str();
  return std::string(text.data(), text.size());
}

std::string tagOf(const zqtc::exception& e) {
  zqtc::stringstream s(zqtc::allocator::get_default());
  e.write_type_tag(s);
  return bytesOf(s);
}

std::string tag(std::uint8_t index) {
  return std::string("\xFA\xCE\x00", 3) + static_cast<char>(index) + "\xFA\xCA\xDE\x01";
}

// Raises `e` through the raise pattern and hands what is caught as
// zqtc::exception to `check`.
void raiseAndCatch(const zqtc::exception& e,
                   const std::function<void(const zqtc::exception&)>& check) {
  try {
    zqtc::raise_exception(e);
  } catch (const zqtc::exception& caught) {
    check(caught);
  }
}

TEST(CryptoException, FixedCodesAndWhatRaiseThrows) {
  struct Case {
    const char* name;
    std::function<void()> raise;  // raises one object of the class
    std::int32_t code;
  };
  const Case cases[] = {
      {"Initialization",
       [] {
         zqtc::raise_exception(
             InitializationException("Crypto configuration not initialized", __FILE__, __LINE__));
       },
       301101},
      {"CryptoLibInvalid",
       [] { zqtc::raise_exception(CryptoLibInvalidException("old", __FILE__, __LINE__)); }, 300005},
      {"CertificateDefinitionInvalid",
       [] {
         zqtc::raise_exception(CertificateDefinitionInvalidException(
             "Invalid certificate format: $in$", __FILE__, __LINE__));
       },
       301116},
      {"SetOwnCertificate",
       [] { zqtc::raise_exception(SetOwnCertificateException("m", __FILE__, __LINE__)); }, 301119},
      {"MissingCertificate",
       [] {
         zqtc::raise_exception(
             SetOwnCertificateMissingCertificateException("m", __FILE__, __LINE__));
       },
       301120},
      {"IncompleteChain",
       [] {
         zqtc::raise_exception(SetOwnCertificateIncompleteChainException("m", __FILE__, __LINE__));
       },
       301121},
      {"InvalidChain",
       [] {
         zqtc::raise_exception(SetOwnCertificateInvalidChainException("m", __FILE__, __LINE__));
       },
       301122},
      {"Dangling",
       [] {
         zqtc::raise_exception(
             SetOwnCertificateDanglingCertificatesException("m", __FILE__, __LINE__));
       },
       301123},
      {"MissingPrivateKey",
       [] { zqtc::raise_exception(MissingPrivateKeyException("m", __FILE__, __LINE__)); }, 301136},
      {"Rsa",
       [] {
         zqtc::raise_exception(RsaEncryptionException("The RSA Decryption failed.", __FILE__,
                                                      __LINE__, ErrorCode::RSA_DECRYPTION));
       },
       301142},
      {"CertificateAdministration",
       [] {
         zqtc::raise_exception(CertificateAdministrationException(__FILE__, __LINE__, 301199, "m"));
       },
       301199},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.raise();
      ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
      // Handlers see exactly a Crypto::Exception, with the record kept.
      EXPECT_EQ(typeid(e), typeid(Exception));
      EXPECT_EQ(e.error_code(), c.code);
      EXPECT_TRUE(e.has_record());
      EXPECT_STREQ(e.file_name(), "crypto/shared/common/impl/exception_test.cpp");
      EXPECT_EQ(tagOf(e), tag(200));
    }
  }
}

TEST(CryptoException, InitializationKeepsItsMessage) {
  const InitializationException e("Crypto configuration not initialized", __FILE__, __LINE__);
  EXPECT_EQ(e.error_code(), 301101);
  EXPECT_EQ(tagOf(e), tag(200));
  raiseAndCatch(e, [](const zqtc::exception& caught) {
    EXPECT_EQ(typeid(caught), typeid(Exception));
    EXPECT_EQ(caught.error_code(), 301101);
    EXPECT_EQ(rendered(caught), "Crypto configuration not initialized");
    EXPECT_EQ(caught.record(), caught.record());
  });
}

TEST(CryptoException, SSLExceptionKeepsClassAndLibraryNumber) {
  SSLException e("SSL write failed: $ErrorText$", ErrorCode::RSA_ENCRYPTION, __FILE__, 77, -5);
  e << zqtc::msgarg_text("ErrorText", "broken pipe");
  EXPECT_EQ(tagOf(e), std::string("\xFA\xCE\x00\xC8\xFA\xCA\xDE\x01", 8));
  try {
    zqtc::raise_exception(e);
  } catch (const SSLException& caught) {
    EXPECT_EQ(typeid(caught), typeid(SSLException));
    EXPECT_EQ(caught.getLibraryErrorNumber(), -5);
    EXPECT_EQ(caught.error_code(), 301141);
    EXPECT_EQ(caught.line_number(), 77);
    EXPECT_EQ(rendered(caught), "SSL write failed: broken pipe");
  }
}

TEST(CryptoException, RootKeyStoreFamilyKeepsClassNumberAndTag) {
  const RootKeyStoreException base("base", 301200, __FILE__, __LINE__, 11);
  const RootKeyStoreRecordNotFoundException notFound("nf", 301201, __FILE__, __LINE__, 12);
  const RootKeyStoreInvalidFormatException format("if", 301202, __FILE__, __LINE__, 13);
  const RootKeyStoreInvalidMasterKeyException master("mk", 301203, __FILE__, __LINE__, 14);
  EXPECT_EQ(tagOf(base), tag(201));
  EXPECT_EQ(tagOf(notFound), tag(202));
  EXPECT_EQ(tagOf(format), tag(203));
  EXPECT_EQ(tagOf(master), tag(204));
  const RootKeyStoreException* all[] = {&base, &notFound, &format, &master};
  for (const RootKeyStoreException* e : all) {
    try {
      zqtc::raise_exception(*e);
    } catch (const RootKeyStoreException& caught) {
      EXPECT_EQ(typeid(caught), typeid(*e));
      EXPECT_EQ(caught.getErrorNumber(), e->getErrorNumber());
      EXPECT_EQ(caught.error_code(), e->error_code());
    }
  }
}

TEST(CryptoException, FactoriesRebuildEmptyObjects) {
  zqtc::testing::counting_allocator a;
  struct Case {
    std::uint16_t index;
    const std::type_info& type;
  };
  const Case cases[] = {{200, typeid(Exception)},
                        {201, typeid(RootKeyStoreException)},
                        {202, typeid(RootKeyStoreRecordNotFoundException)},
                        {203, typeid(RootKeyStoreInvalidFormatException)},
                        {204, typeid(RootKeyStoreInvalidMasterKeyException)}};
  for (const Case& c : cases) {
    const zqtc::exception_factory factory = zqtc::registered_exception_type(c.index);
    ASSERT_NE(factory, nullptr) << c.index;
    zqtc::stringstream in(a);
    zqtc::impl::write_be32(in, 0xFACADE01u);
    zqtc::allocated_ptr<zqtc::exception> built;
    factory(built, in, a);
    ASSERT_TRUE(built);
    const zqtc::exception& object = *built;
    EXPECT_EQ(typeid(object), c.type);
    EXPECT_FALSE(built->has_record());
    EXPECT_EQ(built->error_code(), -2);
    if (auto* store = dynamic_cast<const RootKeyStoreException*>(built.get())) {
      EXPECT_EQ(store->getErrorNumber(), 0);
    }
  }
  EXPECT_EQ(a.live_blocks(), 0);
  registerExceptionTypes();  // a second call changes nothing
  EXPECT_NE(zqtc::registered_exception_type(200), nullptr);
}

TEST(CryptoException, CorruptedMarkerRaisesMemoryError) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  zqtc::stringstream in(a);
  in.write("\xFA\xCA\xDE\x02", 4);
  zqtc::allocated_ptr<zqtc::exception> built;
  try {
    zqtc::registered_exception_type(203)(built, in, a);
    ADD_FAILURE() << "nothing raised";
  } catch (const zqtc::exception& e) {
    EXPECT_TRUE(e.is(zqtc::ERR_ZQT_MEM_ERROR()));
    EXPECT_STREQ(e.parameter_value("CURRENT"), "4207599106");
    EXPECT_STREQ(e.parameter_value("EXPECT"), "4207599105");
  }
  EXPECT_FALSE(built);
}

TEST(CryptoErrorDefinitions, CodesNamesAndRenderedTemplates) {
  struct Case {
    const zqtc::error_definition& definition;
    std::int32_t code;
    const char* name;
    const char* messageTemplate;
  };
  const Case cases[] = {
      {ErrorMSCryptoAPINotAvailable(), 300004, "ErrorMSCryptoAPINotAvailable",
       "MS Crypto API is not available"},
      {ErrorRerureDavizaLibNotAvailable(), 300005, "ErrorRerureDavizaLibNotAvailable",
       "Tessan crypto lib is not available: $ErrorText$"},
      {ErrorX509StoreNameUnknown(), 300006, "ErrorX509StoreNameUnknown",
       "Cannot create certificate store"},
      {ErrorSSLCreateContext(), 300010, "ErrorSSLCreateContext",
       "Cannot create SSL context: $ErrorText$"},
      {ErrorSSLCreateEngine(), 300012, "ErrorSSLCreateEngine",
       "Cannot create SSL engine: $ErrorText$"},
      {ErrorSSLHandshake(), 300013, "ErrorSSLHandshake", "SSL handshake failed: $ErrorText$"},
      {ErrorSSLCertificateValidation(), 300015, "ErrorSSLCertificateValidation",
       "SSL certificate validation failed: $ErrorText$"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.definition.code(), c.code);
    EXPECT_STREQ(c.definition.name(), c.name);
    EXPECT_STREQ(c.definition.message_template(), c.messageTemplate);
    EXPECT_EQ(&c.definition.category(), &zqtc::generic_category());
  }
  EXPECT_EQ(&ErrorSSLCreateContext(), &ErrorSSLCreateContext());  // one record

  Exception e(__FILE__, __LINE__, ErrorSSLCreateContext());
  e << zqtc::msgarg_text("ErrorText", "no key store");
  raiseAndCatch(e, [](const zqtc::exception& caught) {
    EXPECT_TRUE(caught.is(ErrorSSLCreateContext()));
    EXPECT_STREQ(caught.what(), "Cannot create SSL context: $ErrorText$");
    EXPECT_EQ(rendered(caught), "Cannot create SSL context: no key store");
  });
}

}  // namespace
}  // namespace Crypto
