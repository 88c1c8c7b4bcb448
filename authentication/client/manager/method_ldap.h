// Authentication::Client::MethodLDAP (type 8, wire name "LDAP"): the server
// checks the user's password against a directory, so the client sends the
// password itself, protected by a hybrid encryption with a one-time key
// (ldap_credential_encryption.h). Only the provider on the outside
// cryptographic library (type Vaultcore) has the RSA it needs: with any
// other provider configured, or none, every evaluate fails, so that the
// driver leaves the method out of the first request. Whoever answers as the
// server reads the password, so the driver offers LDAP only to a server the
// channel authenticated (offer_order.h).
//
// Tokens (braces: one parameter holding a nested token):
//
//   | step                  | parameters                                          |
//   |-----------------------|-----------------------------------------------------|
//   | first request         | "LDAP"; {client nonce (64), capability 01 00*7}     |
//   | AUTHENTICATE reply    | "LDAP"; {client nonce, server nonce (16..64),       |
//   |                       |          public key (<= 580, 2048 bits), result 01} |
//   | with CONNECT          | "LDAP"; {encrypted session key (256),               |
//   |                       |          encrypted password (<= 512)}               |
//   | CONNECT reply         | "LDAP"; anything                                    |
//
// States and the step that leaves each:
//
//   | state | name              | evaluate                                      |
//   |-------|-------------------|-----------------------------------------------|
//   | 0     | INITIALIZED       | first request -> 2, Continue                  |
//   | 1     | REQUEST VERIFIED  | with a password: challenge -> 4, else error   |
//   | 2     | CLIENT NONCE SENT | with a password: challenge -> 4, Completed;   |
//   |       |                   | without: -> 1, CredentialMissing              |
//   | 3     | SERVER NONCE SENT | never entered; error                          |
//   | 4     | COMPLETED         | CONNECT reply -> 5, Authenticated             |
//   | 5, 6  | AUTHENTICATED,    | error                                         |
//   |       | ERROR             |                                               |
//
// Any failure enters ERROR with status Error and a false result; the trace
// names the check at fault and never a password, key or nonce. Exceptions
// come from the RSA key import and encryption and from allocation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "authentication/client/manager/method.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/provider/provider.h"

namespace Authentication::Client {

class MethodLDAP : public Method {
 public:
  class Initiator;

  enum State : std::int32_t {
    Initialized = 0,
    RequestVerified = 1,
    ClientNonceSent = 2,
    ServerNonceSent = 3,
    Completed = 4,
    Authenticated = 5,
    Failed = 6,
  };
  static const char* stateName(std::int32_t state) noexcept;

  // Two parameters, "LDAP" first (a mismatch traced at Debug).
  bool isApplicable(const CodecParameterList& parameters) const override;
  bool isCompleted() const noexcept override { return state_ >= Completed; }
  bool isAuthenticated() const noexcept override { return state_ == Authenticated; }
  std::int32_t getState() const noexcept { return state_; }

 protected:
  MethodLDAP(zqtc::allocator& a, const void* logonName, std::size_t logonNameLength);

  std::int32_t state_ = Initialized;
};

class MethodLDAP::Initiator final : public MethodLDAP {
 public:
  static constexpr std::size_t kClientNonceSize = 64;
  static constexpr std::size_t kMaxPublicKeySize = 580;

  // Built by the factory with the user's logon name.
  Initiator(zqtc::allocator& a, const void* logonName, std::size_t logonNameLength);

  // Keeps a copy of the password (CESU-8, no terminator).
  bool setPlainVerifier(const void* data, std::size_t length) override;
  bool evaluate(const CodecParameterList& parameters, Crypto::ReferenceBuffer& output,
                EvalStatus& status) override;

 private:
  bool usableProvider();
  bool firstRequest(Crypto::ReferenceBuffer& output, EvalStatus& status);
  bool challenge(const CodecParameterList& parameters, Crypto::ReferenceBuffer& output,
                 EvalStatus& status);
  bool finalReply(const CodecParameterList& parameters, EvalStatus& status);
  // Enters ERROR (tracing the state left), status Error; false. The
  // overloads first trace the check at fault: text, value, tail.
  bool fail(EvalStatus& status);
  bool fail(EvalStatus& status, const char* text);
  bool fail(EvalStatus& status, const char* text, std::uint64_t value, const char* tail = "");

  Crypto::DynamicBuffer clientNonce_;
  Crypto::Provider::Provider* provider_ = nullptr;  // not owned; the process's
};

}  // namespace Authentication::Client
