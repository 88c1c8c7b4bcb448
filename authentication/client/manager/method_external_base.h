// The ticket logon methods: the application passes a ticket from an
// identity provider (a JSON web token, a SAML assertion, a logon ticket) as
// the password and no user name; the server answers with the database user
// the ticket maps to and, after CONNECT, a session cookie for later
// re-logons. The three methods (ticket_methods.h) differ only in type, wire
// name and the prefix a ticket of their kind begins with; a ticket of
// another kind fails the prefix check and the method stays out of the first
// request.
//
// Tokens:
//
//   | step               | parameters                               |
//   |--------------------|------------------------------------------|
//   | first request      | wire name; ticket                        |
//   | AUTHENTICATE reply | wire name; database logon name           |
//   | with CONNECT       | wire name; empty parameter               |
//   | CONNECT reply      | wire name; session cookie (may be empty) |
//
// States and the step that leaves each:
//
//   | state | name          | evaluate                                          |
//   |-------|---------------|---------------------------------------------------|
//   | 0     | INITIALIZED   | no logon name and a ticket: first request -> 1,   |
//   |       |               | Continue; else error                              |
//   | 1     | COMPLETED     | AUTHENTICATE reply: logon name learnt -> 2,       |
//   |       |               | Completed                                         |
//   | 2     | AUTHENTICATED | CONNECT reply: a cookie of 1..64 bytes kept (a    |
//   |       |               | longer one ignored), stays 2, Completed           |
//   | 3     | ERROR         | error                                             |
//
// Failures enter ERROR with status Error and a false result. The ticket and
// the session cookie live in crypto buffers, wiped before release, and no
// trace line shows either (only their lengths).
#pragma once

#include <cstddef>
#include <cstdint>

#include "authentication/client/manager/method.h"
#include "crypto/shared/common/buffer.h"

namespace Authentication::Client {

class InitiatorExternalBase;

class MethodExternalBase : public Method {
 public:
  enum State : std::int32_t { Initialized = 0, Completed = 1, Authenticated = 2, Failed = 3 };
  static const char* stateName(std::int32_t state) noexcept;
  // The longest session cookie kept.
  static constexpr std::size_t kMaxSessionCookieSize = 64;

  // Two parameters, the wire name first (a mismatch traced at Debug).
  bool isApplicable(const CodecParameterList& parameters) const override;
  bool isCompleted() const noexcept override { return state_ != Initialized; }
  bool isAuthenticated() const noexcept override { return state_ == Authenticated; }
  // Keeps a copy of the ticket.
  bool setPlainVerifier(const void* data, std::size_t length) override;
  // Whether the ticket begins with this method's prefix; a ticket shorter
  // than the prefix gives false with the Error trace "Ticket size too
  // small: " and its size.
  bool checkTicketPrefix() const override;
  // The cookie of the CONNECT reply, NUL-terminated, or null.
  const char* getSessionCookie() const noexcept override;

  std::int32_t getState() const noexcept { return state_; }
  const char* getTicketPrefix() const noexcept { return prefix_; }

 protected:
  // `name` and `prefix` are static text.
  MethodExternalBase(zqtc::allocator& a, std::int32_t type, const char* name, const char* prefix);

 private:
  friend class InitiatorExternalBase;

  const char* prefix_;  // static text
  std::int32_t state_ = Initialized;
  // The cookie and its NUL; empty until a CONNECT reply brings one.
  Crypto::DynamicBuffer sessionCookie_;
};

// The client side of a ticket method: the exchange above, on the method it
// belongs to (the object of which it is the second base).
class InitiatorExternalBase {
 public:
  InitiatorExternalBase(const InitiatorExternalBase&) = delete;
  InitiatorExternalBase& operator=(const InitiatorExternalBase&) = delete;
  virtual ~InitiatorExternalBase() = default;

  // One step of the exchange, traced on entry and exit at Interface level.
  virtual bool evaluate(const CodecParameterList& parameters, Crypto::ReferenceBuffer& output,
                        EvalStatus& status);

 protected:
  // `method` is the object this is a base of; not owned.
  InitiatorExternalBase(zqtc::allocator& a, MethodExternalBase& method) noexcept
      : allocator_(a), method_(method) {}

 private:
  bool step(const CodecParameterList& parameters, Crypto::ReferenceBuffer& output,
            EvalStatus& status);
  bool writeReply(Crypto::ReferenceBuffer& output, bool withTicket);
  void keepSessionCookie(const CodecParameterReference& cookie);
  bool fail(EvalStatus& status);

  zqtc::allocator& allocator_;
  MethodExternalBase& method_;
};

}  // namespace Authentication::Client
