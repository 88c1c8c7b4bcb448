#include "interfaces/orvex/impl/client_runtime/logon_driver_initiator.h"

namespace ORVEX {

using Authentication::Client::EvalStatus;
using Authentication::Client::OfferMode;

LogonDriverInitiator::LogonDriverInitiator(zqtc::allocator& a)
    : driver_(Authentication::Client::Manager::Initiator::create(a)) {}

LogonDriverInitiator::~LogonDriverInitiator() = default;

void LogonDriverInitiator::setMethodSelection(std::int32_t method) {
  driver_->setOfferMode(method == METHOD_SESSION_COOKIE ? OfferMode::SessionCookie
                                                        : OfferMode::Password);
}

void LogonDriverInitiator::setLogonName(const std::uint8_t* bytes, std::size_t length) {
  driver_->setLogonName(bytes, length);
}

bool LogonDriverInitiator::prepare(bool passwordGiven) { return driver_->prepare(passwordGiven); }

bool LogonDriverInitiator::setPlainVerifier(const std::uint8_t* bytes, std::size_t length) {
  return driver_->setPlainVerifier(bytes, length);
}

std::int32_t LogonDriverInitiator::toInitiatorStatus(EvalStatus status) noexcept {
  switch (status) {
    case EvalStatus::Initial:
      return STATUS_NOTHING;
    case EvalStatus::CredentialMissing:
      return STATUS_CREDENTIAL_MISSING;
    case EvalStatus::Continue:
      return STATUS_TOKEN_READY;
    case EvalStatus::Completed:
    case EvalStatus::Authenticated:
      return STATUS_COMPLETE;
    case EvalStatus::Error:
      break;
  }
  return STATUS_FAILED;
}

bool LogonDriverInitiator::evaluate(const std::uint8_t* data, std::size_t length,
                                    const std::uint8_t*& token, std::size_t& tokenLength,
                                    std::int32_t& status) {
  const bool evaluated = driver_->evaluate(data, length, token, tokenLength, status_);
  status = toInitiatorStatus(status_);
  return evaluated;
}

void LogonDriverInitiator::getErrorMessages(zqtc::string& out) { driver_->getErrorMessages(out); }

const char* LogonDriverInitiator::getSessionCookie() { return driver_->getSessionCookie(); }

bool LogonDriverInitiator::getLogonName(const std::uint8_t*& bytes, std::size_t& length) {
  return driver_->getLogonName(bytes, length);
}

}  // namespace ORVEX
