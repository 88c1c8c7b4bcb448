// Authentication::Client::Manager::Initiator: the logon exchange driver of
// one physical connection. It holds the logon name, creates the methods
// that fit the credentials (offer_order.h, method_factory.h), offers all of
// them in the first AUTHENTICATE request, hands each server reply to the
// first method that declares itself applicable, and builds each next
// request token, until the method's last token, which goes with the
// CONNECT request. It sends nothing itself.
//
// Tokens it builds (codec_parameter.h): the logon name (an empty parameter
// without one), then, in the first request, the wire name and data of every
// method that produced a token, in offer order; later, the chosen method's
// wire name and data.
//
// States: 0 new, 2 prepared, 4 exchanging (1 and 3 are never set).
//
// Rules it keeps:
// * A false result always comes with EvalStatus::Error (before prepare:
//   the status stays Initial, and nothing is produced). A status left
//   over from an earlier step never makes a failed step look like one that
//   may go on; a method that fails in the first request does not spoil the
//   status of the others.
// * The logon succeeds only through a method that accepted the server's
//   final reply (SCRAM: a server proof that verifies).
// * A method that hands the server the password itself (LDAP) is offered
//   only to a server the channel authenticated (setServerAuthenticated):
//   until told so, the driver takes the server for unproved, and a
//   password logon offers the SCRAM methods alone.
// * Only the methods that went into the first request see a reply: a
//   server that answers with any other method is refused ("The server
//   chose the authentication method NAME, which was not offered"), and
//   nothing more is sent to it.
// * The request token lives in a crypto buffer of the driver, valid until
//   the next evaluate or the driver's destruction, and wiped. Error texts
//   are the methods' own and the driver's fixed texts, never a secret.
// A driver serves one logon on one thread and is not reset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "authentication/client/manager/method.h"
#include "authentication/client/manager/method_factory.h"
#include "authentication/client/manager/offer_order.h"
#include "crypto/shared/common/buffer.h"
#include "zqt/base/allocated_ptr.h"
#include "zqt/base/allocator.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace Authentication::Client {

class Manager {
 public:
  class Initiator;

  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;
  virtual ~Manager();
  virtual bool prepare(bool hasPassword) = 0;
  virtual bool prepareSingleMethod(std::int32_t type) = 0;

  // The methods in the order they were prepared.
  const zqtc::vector<zqtc::allocated_ptr<Method>>& getMethods() const noexcept { return methods_; }
  std::int32_t getState() const noexcept { return state_; }

 protected:
  static constexpr std::int32_t STATE_NEW = 0;
  static constexpr std::int32_t STATE_PREPARED = 2;
  static constexpr std::int32_t STATE_EXCHANGING = 4;

  explicit Manager(zqtc::allocator& a);

  zqtc::allocator& allocator_;
  std::int32_t state_ = STATE_NEW;
  zqtc::vector<zqtc::allocated_ptr<Method>> methods_;
  Crypto::DynamicBuffer request_;  // the last request token built
  zqtc::string logonName_;
  Method* selected_ = nullptr;  // one of methods_, or null
};

class Manager::Initiator final : public Manager {
 public:
  // A new driver in memory of `a` (which must outlive it), whose methods
  // come from `factory`.
  static zqtc::allocated_ptr<Initiator> create(zqtc::allocator& a,
                                               MethodFactory factory = &createMethod);
  explicit Initiator(zqtc::allocator& a, MethodFactory factory = &createMethod);
  ~Initiator() override;

  // A copy of the bytes (empty for none). Returns true.
  bool setLogonName(const void* data, std::size_t length);
  // False when the name is empty. After an exchange begun without a name,
  // the name the server reported.
  bool getLogonName(const std::uint8_t*& data, std::size_t& length) const;
  void setOfferMode(OfferMode mode) noexcept { offerMode_ = mode; }
  // The largest iteration count its methods may derive a key with
  // (Method::setIterationLimit), given to every method it prepares; until
  // it is set, each method keeps its own default.
  void setIterationLimit(std::uint32_t limit) noexcept {
    iterationLimit_ = limit;
    hasIterationLimit_ = true;
  }
  OfferMode getOfferMode() const noexcept { return offerMode_; }
  // Whether the channel proved who the server is (TLS with its chain and
  // host name verified), before prepare; false until set.
  void setServerAuthenticated(bool authenticated) noexcept { serverAuthenticated_ = authenticated; }

  // Creates the methods of the offer mode (state 0 only), leaving out those
  // that send the password unless the server is authenticated. Without a
  // logon name the session cookie mode fails; without a logon name or
  // password the password mode becomes the external one. False when none
  // was made.
  bool prepare(bool hasPassword) override;
  // Creates the one method of `type` (state 0 only): the caller's own
  // choice, made whether or not the server is authenticated.
  bool prepareSingleMethod(std::int32_t type) override;
  // Hands the verifier to every method in turn, each first given the logon
  // name (when there is one); stops at the first refusal. True before
  // prepare.
  bool setPlainVerifier(const void* data, std::size_t length);
  // The same without setting logon names.
  bool setPlainVerifier(const char* text);

  // State 2: builds the first request (the reply is ignored); state 4:
  // evaluates a server reply. `token`/`tokenLength` receive the next
  // request token; they are left alone when the step produced none.
  bool evaluate(const void* reply, std::size_t replyLength, const std::uint8_t*& token,
                std::size_t& tokenLength, EvalStatus& status);

  // The error texts joined with "\n" (empty when there are none). A step
  // that ends the exchange with Error leaves at least one: the failing
  // method's own text, else one of the driver's naming what failed.
  void getErrorMessages(zqtc::string& out) const;
  // The selected method's session cookie, or null.
  const char* getSessionCookie() const;

 private:
  bool firstRequest(const std::uint8_t*& token, std::size_t& tokenLength, EvalStatus& status);
  bool evaluateReply(const void* reply, std::size_t replyLength, const std::uint8_t*& token,
                     std::size_t& tokenLength, EvalStatus& status);
  // Adds a method of `type` when one can be made; false on allocation
  // failure (traced).
  bool addMethod(std::int32_t type, const char* traceText);
  // The logon name, or an empty parameter, as the first of `token`.
  void startRequest(CodecParameterCollection& token) const;
  // Writes `token` into the request buffer and hands it out.
  bool handOut(const CodecParameterCollection& token, const std::uint8_t*& data,
               std::size_t& length, EvalStatus& status);
  bool failWith(const char* text, EvalStatus& status);
  // The refusal of a reply no offered method takes.
  bool refuseReply(const CodecParameterList& parameters, EvalStatus& status);
  void addErrorText(const zqtc::string& text);

  MethodFactory factory_;
  OfferMode offerMode_ = OfferMode::Password;
  std::uint32_t iterationLimit_ = 0;
  bool hasIterationLimit_ = false;
  bool serverAuthenticated_ = false;
  // The methods whose token went into the first request, in its order;
  // only they are asked about a reply.
  zqtc::vector<Method*> offered_;
  zqtc::vector<zqtc::string> errorTexts_;
};

}  // namespace Authentication::Client
