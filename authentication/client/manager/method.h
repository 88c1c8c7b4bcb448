// Authentication::Client::Method: one way of proving the user's identity
// in the logon exchange (a password through SCRAM, a session cookie, a
// ticket, ...), behind one interface that the logon exchange driver
// (manager_initiator.h) uses without knowing the method.
//
// Calling order (the driver's): for the first request checkTicketPrefix,
// then evaluate with no server parameters; per server reply isApplicable
// and, when true, evaluate; getErrorText after a failed evaluate;
// getSessionCookie after the CONNECT reply.
//
// Rules every method keeps:
// * Every token it produces is a top-level token (codec_parameter.h) whose
//   first parameter is its wire name; every reply it accepts has exactly
//   two parameters, the wire name and the method's data.
// * evaluate first empties the caller's output view; a token it produces
//   lives in the method's output buffer, valid until its next evaluate or
//   its destruction.
// * Failures are a false result with EvalStatus::Error and trace lines on
//   TRACE_AUTHENTICATION, never exceptions of its own; exceptions come only
//   from allocation and the crypto primitives.
// * Verifiers (passwords, cookies, tickets), challenges, proofs and tokens
//   live in crypto buffers, wiped before their memory is released, and
//   never reach a trace line or an error text.
// A method serves one logon on one thread.
//
// The library authentication_client (authentication/client/manager/) holds the client's logon: the
// method interface and its factory, the logon exchange driver that offers the methods and hands
// each reply to the one the server chose, the SCRAM methods (SHA-256 and PBKDF2), LDAP (the
// password under a one-time key for the server's RSA key), the session cookie method, the ticket
// methods (JWT, SAML, logon ticket) and Kerberos (GSS, over authentication_gss).
#pragma once

#include <cstddef>
#include <cstdint>

#include "authentication/shared/manager/codec_parameter.h"
#include "crypto/shared/common/buffer.h"
#include "zqt/base/allocator.h"
#include "zqt/base/string.h"

namespace Authentication::Client {

// The status of one evaluation step of a method or of the driver.
enum class EvalStatus : std::int32_t {
  Initial = 0,            // nothing evaluated yet
  CredentialMissing = 1,  // the method needs a verifier it has not got
  Continue = 2,           // the output is the token of the next AUTHENTICATE request
  Completed = 3,          // the output is the last client token (goes with CONNECT)
  Authenticated = 4,      // the server's final reply was accepted; no further token
  Error = 5,              // the exchange failed
};

// The type numbers of the methods (what the factory creates and the driver
// offers).
namespace MethodType {
inline constexpr std::int32_t SCRAMSHA256 = 1;
inline constexpr std::int32_t GSS = 2;
inline constexpr std::int32_t SAML = 3;
inline constexpr std::int32_t TessanLogon = 4;
inline constexpr std::int32_t SessionCookie = 5;
inline constexpr std::int32_t SPNEGO = 6;  // refused at the client
inline constexpr std::int32_t JWT = 7;
inline constexpr std::int32_t LDAP = 8;
inline constexpr std::int32_t SCRAMPBKDF2SHA256 = 9;
}  // namespace MethodType

class Method {
 public:
  Method(const Method&) = delete;
  Method& operator=(const Method&) = delete;
  // Wipes the output buffer and the verifier.
  virtual ~Method();

  virtual std::int32_t getType() const noexcept { return type_; }
  // The wire name, static text.
  virtual const char* getName() const noexcept { return name_; }
  // Whether this method handles a server reply of these parameters.
  virtual bool isApplicable(const CodecParameterList& parameters) const = 0;
  // One step of the exchange: `parameters` are the server's (empty for the
  // first request); `output` is pointed at the token produced, if any.
  virtual bool evaluate(const CodecParameterList& parameters, Crypto::ReferenceBuffer& output,
                        EvalStatus& status) = 0;
  virtual bool isCompleted() const noexcept = 0;
  virtual bool isAuthenticated() const noexcept = 0;
  // The verifier (password, cookie, ticket). The base keeps nothing and
  // returns true; methods that need one keep a copy (storePlainVerifier).
  virtual bool setPlainVerifier(const void* data, std::size_t length);
  // The GSS mechanism, as its DER object identifier; the base refuses it.
  virtual bool setMechanism(const std::uint8_t* oid, std::size_t length);
  // Appends the text of the last failure meant for the user (never a
  // secret); the base appends nothing.
  virtual void getErrorText(zqtc::string& out) const;
  // The session cookie the server returned, NUL-terminated; the base has
  // none (null).
  virtual const char* getSessionCookie() const noexcept;
  // Whether the verifier has the form this method needs; the base: true.
  virtual bool checkTicketPrefix() const;
  // The largest iteration count a server may ask the method to derive its
  // key with; a method that derives by iterations refuses a larger count
  // before it derives anything. The base derives nothing and ignores it.
  virtual void setIterationLimit(std::uint32_t limit) noexcept;

  // False for a null pointer or length 0. Without a logon name yet the
  // method takes a copy; with one it returns whether both are equal (and
  // keeps its own).
  bool setLogonName(const void* data, std::size_t length);
  bool setLogonName(const char* text);
  const zqtc::string& getLogonName() const noexcept { return logonName_; }
  zqtc::allocator& getAllocator() const noexcept { return allocator_; }

 protected:
  // `name` is static text; a null `logonName` leaves the name empty.
  Method(zqtc::allocator& a, std::int32_t type, const char* name, const void* logonName = nullptr,
         std::size_t logonNameLength = 0);

  // Copies the verifier into verifier(); null or empty is refused with
  // false and the Error trace "No data for plain verifier".
  bool storePlainVerifier(const void* data, std::size_t length);
  const Crypto::DynamicBuffer& verifier() const noexcept { return verifier_; }
  bool hasVerifier() const noexcept { return verifier_.size() != 0; }

  // Whether `parameters` is a reply of this method: exactly two, the first
  // equal to the wire name. `trace` names the count or name at fault, at
  // Debug level (isApplicable) or Error level (evaluate).
  bool isReplyOfThisMethod(const CodecParameterList& parameters, bool traceAsError) const;
  // Writes `token` into the output buffer and points `output` at it. A
  // writer exception is traced ("Error writing outputParameters: ") and
  // gives false.
  bool writeToken(const CodecParameterCollection& token, Crypto::ReferenceBuffer& output);

 private:
  zqtc::allocator& allocator_;
  std::int32_t type_;
  const char* name_;  // static text
  zqtc::string logonName_;
  Crypto::DynamicBuffer output_;    // the last token produced
  Crypto::DynamicBuffer verifier_;  // the verifier as set
};

// The shared mechanics of the methods that keep a verifier (every method
// but Kerberos): a reply is theirs when it has exactly two parameters, the
// first their wire name; the verifier is copied into a wiped buffer (null
// or empty refused); a failure is traced as "status=" and the name of the
// state it happened in.
class VerifierMethod : public Method {
 public:
  bool isApplicable(const CodecParameterList& parameters) const override;
  bool setPlainVerifier(const void* data, std::size_t length) override;

 protected:
  using Method::Method;

  // The Error trace "status=" `stateName`; sets `status` to Error and
  // returns false (the caller enters its error state).
  static bool reportFailure(const char* stateName, EvalStatus& status);
};

}  // namespace Authentication::Client
