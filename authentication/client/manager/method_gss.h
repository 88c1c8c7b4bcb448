// The Kerberos logon method (type 2, wire name "GSS"): the client side of a
// Kerberos 5 exchange through the GSS object model
// (authentication/shared/gss/). The server names the service principal;
// the client never makes one of a host name, and always asks for
// delegation. Every token, both ways, is [ "GSS", nested list ] with the
// nested list [ mechanism as dotted text, request type (one byte), ... ]
// (docs/wire-protocol.md, "The Kerberos method"):
//
//   | type | name                      | direction | further parameters                  |
//   |------|---------------------------|-----------|-------------------------------------|
//   | 1    | ClientNameRequest         | to server | name type, client principal         |
//   | 2    | ServicePrincipalNameReply | to client | name type, service principal, [user]|
//   | 3    | ContinueRequest           | to server | context token                       |
//   | 4    | ContinueReply             | to client | context token                       |
//   | 5    | EstablishedRequest        | both      | client: context token when one      |
//   | 6    | FinalReply                | to client | context token                       |
//   | 7    | ConnectReply              | to client | session cookie (may be empty)       |
//
// States (m_internalStatus, as the trace names them; SPN_REQUESTED is
// SERVICE_PRINCIPAL_NAME_REQUESTED):
//
//   | from          | event                             | to          | status    |
//   |---------------|-----------------------------------|-------------|-----------|
//   | INITIAL       | first evaluate, client name found | SPN_REQUESTED | Continue |
//   | SPN_REQUESTED | type 2, context made, first token | CONTINUE    | Continue  |
//   | SPN_REQUESTED | no context or no first token      | REJECTED    | Error     |
//   | CONTINUE      | type 4 or 6, not yet established  | CONTINUE    | Continue  |
//   | CONTINUE      | type 4, established               | ESTABLISHED | Continue  |
//   | CONTINUE      | type 6, established               | ESTABLISHED | Completed |
//   | CONTINUE      | token refused                     | REJECTED    | Error     |
//   | ESTABLISHED   | type 5 or 7                       | ESTABLISHED | Completed |
//   | any           | any other failure (REJECTED stays) | ERROR      | Error     |
//
// REJECTED and ERROR are final. Tokens and the session cookie live in
// wiped buffers and never reach the trace (the cookie at most as its
// SHA-256 digest at DebugFull).
#pragma once

#include <cstddef>
#include <cstdint>

#include "authentication/client/manager/method.h"
#include "authentication/shared/gss/delegated_credential.h"
#include "authentication/shared/gss/error.h"
#include "authentication/shared/gss/objects.h"
#include "authentication/shared/gss/oid.h"
#include "crypto/shared/common/buffer.h"

namespace Authentication::Client {

class MethodGSS : public Method {
 public:
  enum InternalStatus : std::int32_t {
    INITIAL = 0,
    REJECTED = 1,
    SERVICE_PRINCIPAL_NAME_REQUESTED = 2,
    CONTINUE = 3,
    COMPLETE = 4,
    ESTABLISHED = 5,
    AUTHENTICATED = 6,
    ERROR = 7,
  };
  enum RequestType : std::uint8_t {
    ClientNameRequest = 1,
    ServicePrincipalNameReply = 2,
    ContinueRequest = 3,
    ContinueReply = 4,
    EstablishedRequest = 5,
    FinalReply = 6,
    ConnectReply = 7,
  };

  class AbstractGSSInitiator;
  class Initiator;

  static const char* statusName(std::int32_t status) noexcept;
  // Whether the GSS manager's provider serves Kerberos 5 (the driver offers
  // the method only then).
  static bool isKerberosProvided();

  bool isApplicable(const CodecParameterList& parameters) const override;
  bool evaluate(const CodecParameterList& parameters, Crypto::ReferenceBuffer& output,
                EvalStatus& status) override;
  bool isCompleted() const noexcept override;
  bool isAuthenticated() const noexcept override;
  bool setMechanism(const std::uint8_t* oid, std::size_t length) override;
  // Replaces `out` with the GSS error's text when it holds a status.
  void getErrorText(zqtc::string& out) const override;

  std::int32_t getInternalStatus() const noexcept { return m_internalStatus; }
  const GSS::Oid& getMechanism() const noexcept { return mechanism_; }

 protected:
  MethodGSS(zqtc::allocator& a, const void* logonName, std::size_t length);

  // The steps the initiator supplies.
  virtual bool getClientName(zqtc::string& name, GSS::Oid& nameType) = 0;
  virtual bool initTokenCredential() = 0;
  virtual bool createContext(const GSS::Oid& nameType, const zqtc::string& servicePrincipal) = 0;
  virtual void keepSessionCookie(const CodecParameterReference& cookie) = 0;

  GSS::Error& error() const noexcept { return error_; }
  GSS::ContextHandle context_;

 private:
  // The nested list of a reply and its request type; false (traced) when
  // the reply breaks the layout.
  bool parseInput(const CodecParameterList& parameters, CodecParameterList& nested,
                  std::uint8_t& requestType) const;
  bool step(const CodecParameterList& nested, std::uint8_t requestType,
            CodecParameterCollection& reply, EvalStatus& status, bool& untouched);
  bool clientNameRequest(CodecParameterCollection& reply);
  bool servicePrincipalNameReply(const CodecParameterList& nested);
  bool continueStep(const CodecParameterList& nested, std::uint8_t requestType,
                    CodecParameterCollection& reply, EvalStatus& status);
  bool establishedStep(const CodecParameterList& nested, std::uint8_t requestType, bool& untouched);
  // Starts the nested list [mechanism, type] of a request in `reply`.
  CodecParameterCollection& startRequest(CodecParameterCollection& reply, std::uint8_t type) const;
  bool fail(EvalStatus& status);

  std::int32_t m_internalStatus = INITIAL;
  mutable GSS::Error error_;
  GSS::Oid mechanism_;
  // What the request being built refers to (its parameters are views).
  zqtc::string mechanismText_;
  zqtc::string clientName_;
  zqtc::string clientNameType_;
  Crypto::DynamicBuffer token_;  // the last context token produced
};

class MethodGSS::AbstractGSSInitiator : public MethodGSS {
 protected:
  using MethodGSS::MethodGSS;
  // Makes the target name and the context once; the flags asked for are
  // confidentiality, integrity, replay detection, mutual authentication and
  // (for Kerberos 5) delegation.
  bool createContext(const GSS::Oid& nameType, const zqtc::string& servicePrincipal) override;

  GSS::NameHandle targetName_;
};

class MethodGSS::Initiator final : public MethodGSS::AbstractGSSInitiator {
 public:
  Initiator(zqtc::allocator& a, const void* logonName, std::size_t length);
  ~Initiator() override;

  // Keeps the bytes (null or 0: none); always true.
  bool setPlainVerifier(const void* data, std::size_t length) override;
  const char* getSessionCookie() const noexcept override;

 protected:
  bool getClientName(zqtc::string& name, GSS::Oid& nameType) override;
  bool initTokenCredential() override;
  void keepSessionCookie(const CodecParameterReference& cookie) override;

 private:
  Crypto::DynamicBuffer sessionCookie_;  // with a NUL after it; empty: none
  Crypto::DynamicBuffer plainVerifier_;
  GSS::DelegatedCredential delegated_;
};

}  // namespace Authentication::Client
