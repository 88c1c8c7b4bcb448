// ORVEX::LogonDriverInitiator: the authentication initiator of one logon
// (authentication_initiator.h) over the logon exchange driver
// (authentication/client/manager/manager_initiator.h), which offers the
// password methods or the session cookie and runs the chosen one.
//
// It maps the driver's statuses onto the initiator's:
//
//   | driver            | initiator                  |
//   |-------------------|----------------------------|
//   | Initial           | STATUS_NOTHING             |
//   | CredentialMissing | STATUS_CREDENTIAL_MISSING  |
//   | Continue          | STATUS_TOKEN_READY         |
//   | Completed         | STATUS_COMPLETE            |
//   | Authenticated     | STATUS_COMPLETE            |
//   | Error             | STATUS_FAILED              |
//
// Authenticated is the SCRAM methods' answer to a CONNECT reply whose
// server proof verified: the logon is complete on this side. A proof that
// does not verify is a false result with STATUS_FAILED. The driver comes
// from the allocator given and is destroyed with this object (its methods
// wipe every verifier, challenge and proof). One logon, one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "authentication/client/manager/manager_initiator.h"
#include "interfaces/orvex/impl/client_runtime/authentication_initiator.h"
#include "zqt/base/allocated_ptr.h"
#include "zqt/base/allocator.h"

namespace ORVEX {

class LogonDriverInitiator final : public AuthenticationInitiator {
 public:
  // Raises zqtc::bad_alloc when `a` has no memory; `a` outlives the object.
  explicit LogonDriverInitiator(zqtc::allocator& a);
  LogonDriverInitiator(const LogonDriverInitiator&) = delete;
  LogonDriverInitiator& operator=(const LogonDriverInitiator&) = delete;
  ~LogonDriverInitiator() override;

  void setMethodSelection(std::int32_t method) override;
  void setIterationLimit(std::uint32_t limit) override { driver_->setIterationLimit(limit); }
  void setServerAuthenticated(bool authenticated) override {
    driver_->setServerAuthenticated(authenticated);
  }
  void setLogonName(const std::uint8_t* bytes, std::size_t length) override;
  bool prepare(bool passwordGiven) override;
  bool setPlainVerifier(const std::uint8_t* bytes, std::size_t length) override;
  bool evaluate(const std::uint8_t* data, std::size_t length, const std::uint8_t*& token,
                std::size_t& tokenLength, std::int32_t& status) override;
  void getErrorMessages(zqtc::string& out) override;
  const char* getSessionCookie() override;
  bool getLogonName(const std::uint8_t*& bytes, std::size_t& length) override;

  // The initiator's status for a status of the driver.
  static std::int32_t toInitiatorStatus(Authentication::Client::EvalStatus status) noexcept;
  Authentication::Client::Manager::Initiator& driver() noexcept { return *driver_; }

 private:
  zqtc::allocated_ptr<Authentication::Client::Manager::Initiator> driver_;
  Authentication::Client::EvalStatus status_ = Authentication::Client::EvalStatus::Initial;
};

}  // namespace ORVEX
