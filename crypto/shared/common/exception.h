// The exception classes of the crypto layer.
//
// Every class derives from Crypto::Exception and so from zqtc::exception: a
// handle on a shared error record with code, message template, source file
// and line and the named parameters the raise site adds. What a class adds
// is its code (fixed, or given by the raise site) and, for two families, a
// 32-bit number beside the record.
//
// Raising: the raise site builds the exception with its own __FILE__ and
// __LINE__, adds the parameters its template names and calls
// zqtc::raise_exception. The virtual raise keeps the class only where it
// matters to catch sites:
// * Crypto::SSLException and the RootKeyStore family throw a copy of their
//   own class, the 32-bit number included;
// * every other class throws a copy as Crypto::Exception that shares the
//   record, so code and message stay but handlers see Crypto::Exception.
// Type tags (zqt/base/exception_registry.h): index 200 for every class
// except the RootKeyStore family (201 to 204). The factories of 200 to 204
// are registered before main (registerExceptionTypes); a rebuilt index-200
// exception is a Crypto::Exception whatever crypto class was written.
#pragma once

#include <cstdint>

#include "crypto/shared/common/crypto_errors.h"
#include "zqt/base/exception_registry.h"
#include "zqt/base/typed_exception.h"

namespace Crypto {

class Exception : public zqtc::typed_exception<Exception, zqtc::exception,
                                               zqtc::exception_index::crypto_exception> {
 public:
  // `code` with `messageTemplate` (copied into the record).
  Exception(const char* file, std::int32_t line, std::int32_t code,
            const char* messageTemplate) noexcept;
  // The definition's code and template.
  Exception(const char* file, std::int32_t line, const zqtc::error_definition& definition) noexcept;
  // No record (for the registry factory).
  explicit Exception(zqtc::impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

// A class whose code is fixed: constructed from (message template, file,
// line). Raised as Crypto::Exception.
template <class Base, std::int32_t Code>
class FixedCodeException : public Base {
 public:
  static constexpr std::int32_t fixedCode = Code;

  FixedCodeException(const char* messageTemplate, const char* file, std::int32_t line) noexcept
      : Base(file, line, Code, messageTemplate) {}
  explicit FixedCodeException(zqtc::impl::empty_exception_t e) noexcept : Base(e) {}
};

// 301101, "Crypto configuration not initialized".
class InitializationException : public FixedCodeException<Exception, ErrorCode::NOT_INITIALIZED> {
 public:
  using FixedCodeException::FixedCodeException;
};

// 300005, a cryptographic library that may not be used (its version).
class CryptoLibInvalidException
    : public FixedCodeException<Exception, ErrorCode::CRYPTO_LIB_INVALID> {
 public:
  using FixedCodeException::FixedCodeException;
};

// The RSA failures 301141, 301142 and 301170 to 301175. Raised as
// Crypto::Exception.
class RsaEncryptionException : public Exception {
 public:
  RsaEncryptionException(const char* message, const char* file, std::int32_t line,
                         std::int32_t code) noexcept
      : Exception(file, line, code, message) {}
  explicit RsaEncryptionException(zqtc::impl::empty_exception_t e) noexcept : Exception(e) {}
};

// A TLS failure with the error number of the library that reported it.
// Raised as Crypto::SSLException, the number included; type tag 200.
class SSLException : public Exception {
 public:
  SSLException(const char* messageTemplate, std::int32_t code, const char* file, std::int32_t line,
               std::int32_t libraryErrorNumber) noexcept;
  // No record, number 0 (for the registry factory).
  explicit SSLException(zqtc::impl::empty_exception_t e) noexcept : Exception(e) {}

  [[noreturn]] void raise() const override;

  std::int32_t getLibraryErrorNumber() const noexcept { return m_LibraryErrorNumber; }

 private:
  std::int32_t m_LibraryErrorNumber = 0;
};

// Failures of the root key store, with a 32-bit number of the raise site's
// choosing. The family is raised as its own classes (type tags 201 to 204).
class RootKeyStoreException
    : public zqtc::typed_exception<RootKeyStoreException, Exception,
                                   zqtc::exception_index::crypto_root_key_store> {
 public:
  RootKeyStoreException(const char* messageTemplate, std::int32_t code, const char* file,
                        std::int32_t line, std::int32_t errorNumber) noexcept
      : typed_exception(file, line, code, messageTemplate), m_ErrorNumber(errorNumber) {}
  // No record, number 0 (for the registry factory).
  explicit RootKeyStoreException(zqtc::impl::empty_exception_t e) noexcept : typed_exception(e) {}

  std::int32_t getErrorNumber() const noexcept { return m_ErrorNumber; }

 private:
  std::int32_t m_ErrorNumber = 0;
};

class RootKeyStoreRecordNotFoundException
    : public zqtc::typed_exception<RootKeyStoreRecordNotFoundException, RootKeyStoreException,
                                   zqtc::exception_index::crypto_root_key_store_record_not_found> {
 public:
  using typed_exception::typed_exception;
};

class RootKeyStoreInvalidFormatException
    : public zqtc::typed_exception<RootKeyStoreInvalidFormatException, RootKeyStoreException,
                                   zqtc::exception_index::crypto_root_key_store_invalid_format> {
 public:
  using typed_exception::typed_exception;
};

class RootKeyStoreInvalidMasterKeyException
    : public zqtc::typed_exception<
          RootKeyStoreInvalidMasterKeyException, RootKeyStoreException,
          zqtc::exception_index::crypto_root_key_store_invalid_master_key> {
 public:
  using typed_exception::typed_exception;
};

// Failures of certificate administration; the raise site gives the code.
// Raised as Crypto::Exception.
class CertificateAdministrationException : public Exception {
 public:
  using Exception::Exception;
};

// 301116, "Invalid certificate format: $in$" and its base64 variant.
class CertificateDefinitionInvalidException
    : public FixedCodeException<CertificateAdministrationException,
                                ErrorCode::CERTIFICATE_DEFINITION_INVALID> {
 public:
  using FixedCodeException::FixedCodeException;
};

// 301119 to 301123: the own certificate and its chain.
class SetOwnCertificateException : public FixedCodeException<CertificateAdministrationException,
                                                             ErrorCode::SET_OWN_CERTIFICATE> {
 public:
  using FixedCodeException::FixedCodeException;
};

class SetOwnCertificateMissingCertificateException
    : public FixedCodeException<CertificateAdministrationException,
                                ErrorCode::SET_OWN_CERTIFICATE_MISSING_CERTIFICATE> {
 public:
  using FixedCodeException::FixedCodeException;
};

class SetOwnCertificateIncompleteChainException
    : public FixedCodeException<CertificateAdministrationException,
                                ErrorCode::SET_OWN_CERTIFICATE_INCOMPLETE_CHAIN> {
 public:
  using FixedCodeException::FixedCodeException;
};

class SetOwnCertificateInvalidChainException
    : public FixedCodeException<CertificateAdministrationException,
                                ErrorCode::SET_OWN_CERTIFICATE_INVALID_CHAIN> {
 public:
  using FixedCodeException::FixedCodeException;
};

class SetOwnCertificateDanglingCertificatesException
    : public FixedCodeException<CertificateAdministrationException,
                                ErrorCode::SET_OWN_CERTIFICATE_DANGLING_CERTIFICATES> {
 public:
  using FixedCodeException::FixedCodeException;
};

// 301136.
class MissingPrivateKeyException : public FixedCodeException<CertificateAdministrationException,
                                                             ErrorCode::MISSING_PRIVATE_KEY> {
 public:
  using FixedCodeException::FixedCodeException;
};

// Registers the factories of type indices 200, 202, 201, 203 and 204, in
// this order, each at most once per process. Runs before main; callable again
// (it then does nothing).
void registerExceptionTypes() noexcept;

}  // namespace Crypto
