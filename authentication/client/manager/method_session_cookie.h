// The method "SessionCookie" (type 5): a further logon of a user already
// logged on, without the password. The verifier is the 32-character
// session cookie of an earlier logon immediately followed by the client
// identifier (process id, '@', host name), built by the runtime; the driver
// sets the logon name before the verifier.
//
//   | step                | client sends / server replies          |
//   |---------------------|----------------------------------------|
//   | first request       | "SessionCookie"; verifier              |
//   | AUTHENTICATE reply  | "SessionCookie"; anything (not read)   |
//   | CONNECT request     | "SessionCookie"; empty parameter       |
//   | CONNECT reply       | "SessionCookie"; anything (not read)   |
//
// States: 0 INITIALIZED, 1 COMPLETED, 2 AUTHENTICATED, 3 ERROR. Whether the
// cookie is accepted is the server's decision (its error reply). The
// verifier lives in a wiped crypto buffer and is never traced.
#pragma once

#include <cstddef>
#include <cstdint>

#include "authentication/client/manager/method.h"

namespace Authentication::Client::MethodSessionCookie {

inline constexpr const char* kName = "SessionCookie";

class Initiator final : public VerifierMethod {
 public:
  enum State : std::int32_t { INITIALIZED = 0, COMPLETED = 1, AUTHENTICATED = 2, ERROR = 3 };

  // The factory passes no logon name; the driver sets it later.
  Initiator(zqtc::allocator& a, const void* logonName, std::size_t logonNameLength);

  bool evaluate(const CodecParameterList& parameters, Crypto::ReferenceBuffer& output,
                EvalStatus& status) override;
  bool isCompleted() const noexcept override;
  bool isAuthenticated() const noexcept override { return state_ == AUTHENTICATED; }

  State getState() const noexcept { return state_; }
  static const char* stateName(State state) noexcept;

 private:
  bool fail(EvalStatus& status);

  State state_ = INITIALIZED;
};

}  // namespace Authentication::Client::MethodSessionCookie
