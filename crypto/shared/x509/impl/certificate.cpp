#include "crypto/shared/x509/certificate.h"

#include "basisclient/diagnose/assert_error.h"

namespace Crypto::X509 {

namespace {

[[noreturn]] void notImplemented() { Diagnose::AssertError::triggerNotImplemented(__FILE__, __LINE__); }

}  // namespace

void Certificate::getAttribute(zqtc::string&, const char*) const {}
void Certificate::getAttribute(Buffer&, const char*) const {}
void Certificate::getSerialNumber(zqtc::string&) const { notImplemented(); }
void Certificate::getValidity(zqtc::string&) const { notImplemented(); }
void Certificate::getAlgorithm(zqtc::string&) const { notImplemented(); }
void Certificate::getFingerprint(zqtc::string&) const { notImplemented(); }
PublicKey::Handle Certificate::getPublicKey() const { notImplemented(); }

}  // namespace Crypto::X509
