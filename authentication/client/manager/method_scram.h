// Authentication::Client::MethodSCRAM: the client side of the two password
// methods of the challenge-response kind (method_scram_sha256.h,
// method_scram_pbkdf2_sha256.h). The password never leaves the client.
//
//   | step                | client sends / server replies                   |
//   |---------------------|-------------------------------------------------|
//   | first request       | name; client challenge (64 random bytes)        |
//   | AUTHENTICATE reply  | name; {salt, server challenge[, iterations]}    |
//   | CONNECT request     | name; {client proof (32 bytes)}                 |
//   | CONNECT reply       | name; {server proof (32 bytes)}                 |
//
// ({...} is one nested token.) The client proof and the server proof the
// client expects come from the SCRAM primitive (crypto/shared/scram/
// scram.h). The logon succeeds only when the server's proof equals the
// expected one (compared in constant time): a server that cannot prove it
// knows the verifier is refused, and the state ends in ERROR.
//
// States: 0 INITIALIZED, 1 REQUEST VERIFIED (the challenge came before the
// password), 2 CLIENT NONCE SENT, 3 SERVER NONCE SENT (unused here),
// 4 COMPLETED, 5 AUTHENTICATED, 6 ERROR. A method in AUTHENTICATED or ERROR
// answers every further evaluate with an error. Challenge, password and
// proofs live in crypto buffers that are wiped; none is ever traced.
#pragma once

#include <cstddef>
#include <cstdint>

#include "authentication/client/manager/method.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/scram/scram.h"
#include "zqt/base/allocated_ptr.h"

namespace Authentication::Client {

class MethodSCRAM : public VerifierMethod {
 public:
  enum State : std::int32_t {
    INITIALIZED = 0,
    REQUEST_VERIFIED = 1,
    CLIENT_NONCE_SENT = 2,
    SERVER_NONCE_SENT = 3,
    COMPLETED = 4,
    AUTHENTICATED = 5,
    ERROR = 6,
  };
  static constexpr std::size_t kClientChallengeSize = 64;
  static constexpr std::size_t kProofSize = 32;

  bool evaluate(const CodecParameterList& parameters, Crypto::ReferenceBuffer& output,
                EvalStatus& status) override;
  // Appends what the last refusal of a server reply traced (a wrong salt,
  // too few iterations, a reply of the wrong shape), so that the logon's
  // error says why; nothing when there was none.
  void getErrorText(zqtc::string& out) const override;
  bool isCompleted() const noexcept override;
  bool isAuthenticated() const noexcept override;

  State getState() const noexcept { return state_; }
  static const char* stateName(State state) noexcept;

 protected:
  MethodSCRAM(zqtc::allocator& a, std::int32_t type, const char* name, const void* logonName,
              std::size_t logonNameLength);

  // How many sub-parameters the server's challenge holds.
  virtual std::size_t challengeParameterCount() const noexcept = 0;
  // The method's own checks of the challenge (salt, iterations): false
  // after a refusal naming what is wrong.
  virtual bool checkChallenge(const CodecParameterList& challenge) = 0;
  // A refusal of the server's reply: traces `text`, `value` and `tail` as
  // an error, keeps them as the error text, and returns false.
  bool refuse(const char* text, std::int64_t value, const char* tail = "");
  bool refuse(const char* text);
  // The primitive that computes the proofs.
  virtual zqtc::allocated_ptr<Crypto::Primitive::SCRAM> makeProofs() = 0;
  // The trace when the server's proof differs from the expected one.
  virtual const char* proofMismatchText() const noexcept = 0;

 private:
  bool firstRequest(Crypto::ReferenceBuffer& output, EvalStatus& status);
  bool challengeStep(const CodecParameterList& parameters, Crypto::ReferenceBuffer& output,
                     EvalStatus& status);
  bool finalStep(const CodecParameterList& parameters, EvalStatus& status);
  // The nested token of a reply of this method, of `count` parameters.
  bool readReplyData(const CodecParameterList& parameters, std::size_t count,
                     CodecParameterList& data);
  bool fail(EvalStatus& status);

  State state_ = INITIALIZED;
  Crypto::DynamicBuffer clientChallenge_;
  Crypto::DynamicBuffer expectedServerProof_;
  zqtc::string errorText_;  // of the last refusal
};

}  // namespace Authentication::Client
