#include "interfaces/orvex/impl/client_runtime/authenticate_and_connect.h"

#include <cstring>

#include "interfaces/orvex/impl/client_runtime/authentication_initiator.h"
#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/client_runtime/connect_options.h"
#include "interfaces/orvex/impl/client_runtime/wiped_buffer.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/properties/property_readers.h"
#include "interfaces/orvex/impl/protocol/connect_options_part.h"
#include "interfaces/orvex/impl/protocol/context_option_parts.h"
#include "interfaces/orvex/impl/protocol/packet_trace.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_validation.h"
#include "interfaces/orvex/impl/protocol/request_packet.h"
#include "interfaces/orvex/impl/protocol/request_segment.h"
#include "interfaces/orvex/impl/protocol/vocabulary_print.h"
#include "interfaces/orvex/impl/text/unicode_conversion.h"
#include "interfaces/orvex/impl/trace/trace_context.h"
#include "zqt/base/exception.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

namespace {

namespace P = Communication::Protocol;

constexpr std::uint8_t partKind(P::PartKind kind) noexcept {
  return static_cast<std::uint8_t>(kind);
}

[[noreturn]] void raiseExchangeError(const zqtc::error_definition& definition) {
  zqtc::raise_exception(zqtc::exception(__FILE__, __LINE__, definition));
}

// `length` bytes in `encoding` as CESU-8 into `out` (wiped when released).
void copyAsCesu8(const void* text, std::size_t length, ORVEX_StringEncodingType::Encoding encoding,
                 WipedBuffer& out) {
  const std::int64_t needed = support::UC::cesu8ByteLength(static_cast<std::int32_t>(encoding),
                                                           text, static_cast<std::int64_t>(length));
  out.allocate(static_cast<std::size_t>(needed) + 1);
  std::size_t written = 0;
  if (length != 0 &&
      support::UC::convertString(ORVEX_StringEncodingType::CESU8, out.data(), out.size(), &written,
                                 false, static_cast<std::int32_t>(encoding), text, length,
                                 nullptr) != support::UC::CONVERT_SUCCESS) {
    zqtc::raise_exception(
        zqtc::exception(__FILE__, __LINE__, support::UC::ERR_SUPPORT_INVALID_CHARACTER_ENCODING()));
  }
  out.setLength(written);
}

// The initiator's error texts into the record with code -1, when it has any.
void recordInitiatorErrors(AuthenticationInitiator& initiator, zqtc::allocator& allocator,
                           RuntimeErrorRecord& error) {
  zqtc::string texts(allocator);
  initiator.getErrorMessages(texts);
  if (!texts.empty()) error.set(-1, texts.c_str(), texts.size());
}

// The state of one exchange: the buffer in use, the deadline, the trace.
class LogonExchange {
 public:
  LogonExchange(ClientRuntime& runtime, const AuthenticateArguments& a, RuntimeErrorRecord& error)
      : runtime_(runtime),
        a_(a),
        error_(error),
        allocator_(*a.allocator),
        initiator_(*a.initiator),
        buffer_(a.packet) {}
  ~LogonExchange() {
    if (owned_ != nullptr) zqtc::allocator::deallocate(allocator_, owned_);
  }
  LogonExchange(const LogonExchange&) = delete;
  LogonExchange& operator=(const LogonExchange&) = delete;

  bool run();

 private:
  // The deadline check: ERR_ORVEX_CONNECT_TIMEOUT once it has passed.
  void checkDeadline() const {
    if (timeoutMs_ > 0 && runtime_.currentTimeMillis() > deadline_) {
      raiseExchangeError(ERR_ORVEX_CONNECT_TIMEOUT());
    }
  }
  // The time left for a send or receive: -1 without time-out. A deadline
  // that has passed is ERR_ORVEX_CONNECT_TIMEOUT: the channel would take a
  // time-out of 0 for none at all.
  std::int32_t timeLeft() const {
    if (timeoutMs_ <= 0) return -1;
    const std::int64_t left = deadline_ - runtime_.currentTimeMillis();
    if (left <= 0) raiseExchangeError(ERR_ORVEX_CONNECT_TIMEOUT());
    return static_cast<std::int32_t>(left);
  }
  P::RequestPacket request() const { return P::RequestPacket(buffer_, capacity_); }
  // Sends the request in the buffer and receives the reply into it (or
  // into a larger one). False when send or receive failed (the record is
  // filled).
  bool exchange(std::size_t& replyLength);
  void trace(bool request) const;
  void tracePart(P::ConnectOptionsPart& part) const;
  // The first segment of the reply in the buffer.
  P::Segment replySegment(std::size_t length) const {
    return P::Packet(buffer_, length).getFirstSegment();
  }
  static P::Part findPart(const P::Segment& segment, P::PartKind kind);
  // Hands the server's token in `answer` to the initiator, then zeros it
  // in the buffer: the token may carry a secret (the session cookie the
  // server grants), the initiator keeps its own wiped copy of what it
  // needs, and the buffer goes on as the caller's reply or back to the
  // allocator. The initiator's result.
  bool evaluateAnswer(const P::Part& answer) {
    const bool evaluated = initiator_.evaluate(answer.getData(), answer.getReadableLength(), token_,
                                               tokenLength_, status_);
    wipeBytes(answer.getData(), answer.getReadableLength());
    return evaluated;
  }

  // The buffer with the reply becomes the caller's (through `reply`).
  bool handReplyOver() noexcept {
    *a_.reply = buffer_;
    owned_ = nullptr;
    return true;
  }
  bool authenticate(bool first);
  bool connect(std::size_t bufferSize);

  ClientRuntime& runtime_;
  const AuthenticateArguments& a_;
  RuntimeErrorRecord& error_;
  zqtc::allocator& allocator_;
  AuthenticationInitiator& initiator_;
  std::uint8_t* buffer_;             // the buffer in use
  std::uint8_t* owned_ = nullptr;    // a larger buffer from a receive, or null
  std::size_t capacity_ = 0;         // bytes of buffer_
  std::size_t firstBufferSize_ = 0;  // the caller's buffer size
  std::size_t lastReplyLength_ = 0;
  std::int64_t sessionId_ = 0;
  std::int32_t timeoutMs_ = 0;
  std::int64_t deadline_ = 0;
  bool packetTrace_ = false;
  bool sqlTrace_ = false;
  zqtc::string clientId_{zqtc::allocator::get_default()};
  const std::uint8_t* token_ = nullptr;
  std::size_t tokenLength_ = 0;
  std::int32_t status_ = AuthenticationInitiator::STATUS_NOTHING;
  bool serverError_ = false;  // a reply with an ERROR part ended the exchange
};

P::Part LogonExchange::findPart(const P::Segment& segment, P::PartKind kind) {
  for (P::Part part = segment.getFirstPart(); part.isValid(); part = segment.getNextPart(part)) {
    if (part.getPartKind() == partKind(kind)) return part;
  }
  return P::Part();
}

void LogonExchange::trace(bool isRequest) const {
  if (!packetTrace_ || a_.trace == nullptr) return;
  zqtc::ostream* out = a_.trace->getStream(traceLevelBits(TRACE_SHIFT_PACKET, 15));
  if (out == nullptr) return;
  const P::Packet packet(buffer_, isRequest ? capacity_ : lastReplyLength_);
  if (isRequest) {
    P::printRequestPacket(*out, packet);
  } else {
    P::printReplyPacket(*out, packet);
  }
}

void LogonExchange::tracePart(P::ConnectOptionsPart& part) const {
  if (a_.trace == nullptr || !(packetTrace_ || sqlTrace_)) return;
  zqtc::ostream* out = a_.trace->getStream(traceLevelBits(TRACE_SHIFT_PACKET, 15) |
                                           traceLevelBits(TRACE_SHIFT_SQL, 15));
  if (out == nullptr) return;
  *out << "PROTOCOL CONNECT OPTIONS SENT BY CLIENT:\n";
  out->flush();
  P::ConnectOptionsPart reader(part);
  P::printConnectOptionsPart(*out, reader);
}

bool LogonExchange::exchange(std::size_t& replyLength) {
  trace(true);
  const P::RequestPacket packet = request();
  const std::size_t length = packet.getOrderedVarpartLength() + P::PacketHeader::SIZE;
  std::int64_t micros = 0;
  if (!runtime_.send(*a_.channel, buffer_, length, timeLeft(), micros, false, error_)) {
    return false;
  }
  checkDeadline();
  std::uint8_t* received = buffer_;
  std::size_t size = packet.getVarpartSize() + P::PacketHeader::SIZE;
  if (!runtime_.receive(*a_.channel, received, size, allocator_, timeLeft(), micros, error_)) {
    return false;
  }
  if (received != buffer_) {
    // A larger reply came in a new buffer: from now on it is the one in use.
    if (owned_ != nullptr) zqtc::allocator::deallocate(allocator_, owned_);
    owned_ = received;
    buffer_ = received;
    capacity_ = size;
  }
  checkDeadline();
  if (!P::validateReply(P::Packet(buffer_, capacity_), size)) {
    raiseExchangeError(ERR_ORVEX_PROTOCOL_ERROR());
  }
  lastReplyLength_ = size;
  trace(false);
  replyLength = size;
  return true;
}

bool LogonExchange::authenticate(bool first) {
  checkDeadline();
  P::RequestPacket packet = request();
  if (!first) packet.reset(firstBufferSize_);
  packet.setSessionId(sessionId_);
  packet.setPacketCount(0);
  P::RequestSegment segment =
      packet.addSegment(static_cast<std::uint8_t>(P::MessageType::AUTHENTICATE));
  if (!segment.isValid()) raiseExchangeError(ERR_ORVEX_INVALID_REQUESTPACKET());

  P::ClientContextPart context(segment.addPart(partKind(P::PartKind::CLIENT_CONTEXT)));
  const zqtc::string* application =
      (*a_.channel)->getConnectionURI().getProperty("SESSIONVARIABLE:APPLICATION");
  const char* applicationText = application != nullptr ? application->c_str() : a_.application;
  if (applicationText == nullptr) applicationText = "Unknown";
  using C = P::ClientContextOptionsEnum;
  const struct {
    C id;
    const char* text;
  } options[] = {{C::ClientVersion, CLIENT_VERSION_TEXT},
                 {C::ClientType, "ORVEX"},
                 {C::ApplicationName, applicationText}};
  for (const auto& o : options) {
    if (context.addStringOption(o.id, o.text, static_cast<std::uint32_t>(std::strlen(o.text))) !=
        0) {
      raiseExchangeError(ERR_ORVEX_INVALID_REQUESTPACKET());
    }
    context.incrementArgumentCount();
  }
  segment.closePart(context);

  if (a_.workloadReplayContext != nullptr) {
    P::WorkloadReplayContextPart replay(
        segment.addPart(partKind(P::PartKind::WORKLOAD_REPLAY_CONTEXT)));
    if (replay.addContext(a_.workloadReplayContext,
                          static_cast<std::uint32_t>(std::strlen(a_.workloadReplayContext))) != 0) {
      raiseExchangeError(ERR_ORVEX_INVALID_REQUESTPACKET());
    }
    segment.closePart(replay);
  }

  P::Part authentication = segment.addPart(partKind(P::PartKind::AUTHENTICATION));
  if (status_ == AuthenticationInitiator::STATUS_NOTHING) {
    if (!initiator_.evaluate(nullptr, 0, token_, tokenLength_, status_)) {
      recordInitiatorErrors(initiator_, allocator_, error_);
      return false;
    }
  }
  switch (status_) {
    case AuthenticationInitiator::STATUS_NOTHING:
      raiseExchangeError(ERR_ORVEX_PROTOCOL_ERROR_AUTHENTICATION());
    case AuthenticationInitiator::STATUS_TOKEN_READY:
      if (!authentication.isValid() ||
          authentication.addArgument(token_, static_cast<std::uint32_t>(tokenLength_)) != 0) {
        raiseExchangeError(ERR_ORVEX_INVALID_REQUESTPACKET());
      }
      break;
    case AuthenticationInitiator::STATUS_CREDENTIAL_MISSING:
      raiseExchangeError(ERR_ORVEX_LOGON_CREDENTIAL_MISSING());
    default:
      recordInitiatorErrors(initiator_, allocator_, error_);
      return false;
  }
  segment.closePart(authentication);

  std::size_t length = 0;
  if (!exchange(length)) return false;
  const P::Packet reply(buffer_, length);
  if (sessionId_ == 0) sessionId_ = reply.getSessionId();
  const P::Segment replyFirst = replySegment(length);
  if (findPart(replyFirst, P::PartKind::ERROR).isValid()) {
    serverError_ = true;
    return handReplyOver();
  }
  const P::Part answer = findPart(replyFirst, P::PartKind::AUTHENTICATION);
  if (!answer.isValid()) raiseExchangeError(ERR_ORVEX_PROTOCOL_ERROR());
  if (answer.getBufferLength() <= 0 || answer.getReadableLength() == 0) {
    raiseExchangeError(ERR_ORVEX_PROTOCOL_ERROR_AUTHENTICATION());
  }
  if (!evaluateAnswer(answer)) {
    recordInitiatorErrors(initiator_, allocator_, error_);
    return false;
  }
  if (status_ == AuthenticationInitiator::STATUS_CREDENTIAL_MISSING) {
    recordInitiatorErrors(initiator_, allocator_, error_);
    raiseExchangeError(ERR_ORVEX_LOGON_CREDENTIAL_MISSING());
  }
  if (status_ != AuthenticationInitiator::STATUS_TOKEN_READY &&
      status_ != AuthenticationInitiator::STATUS_COMPLETE) {
    recordInitiatorErrors(initiator_, allocator_, error_);
    return false;
  }
  return true;
}

bool LogonExchange::connect(std::size_t bufferSize) {
  checkDeadline();
  P::RequestPacket packet = request();
  packet.reset(bufferSize);
  P::RequestSegment segment = packet.addSegment(static_cast<std::uint8_t>(P::MessageType::CONNECT));
  if (!segment.isValid()) raiseExchangeError(ERR_ORVEX_INVALID_REQUESTPACKET());
  const ConnectionURI& properties = (*a_.channel)->getConnectionURI();

  if (PropertyReaders::readBoolean(properties, ConnectProperty::HINTROUTED) ||
      PropertyReaders::readBoolean(properties, ConnectProperty::IS_SECONDARY_CONNECTION)) {
    P::Part context = segment.addPart(partKind(P::PartKind::SESSION_CONTEXT));
    P::OptionsPart<P::SessionContextEnum> options(context);
    using S = P::SessionContextEnum;
    using Property = ConnectProperty;
    const struct {
      S id;
      Property property;
      bool isText;
    } rows[] = {{S::PrimarySiteVolumeID, Property::PRIMARYCONNID, false},
                {S::PrimaryHost, Property::PRIMARYLOCHOST, true},
                {S::PrimaryPort, Property::PRIMARYLOCPORT, false},
                {S::AnchorSiteVolumeID, Property::ANCHORCONNID, false},
                {S::AnchorHost, Property::ANCHORLOCHOST, true},
                {S::AnchorPort, Property::ANCHORLOCPORT, false}};
    for (const auto& r : rows) {
      // A property the physical connection did not set is sent as 0 or an
      // empty text.
      const zqtc::string* value = properties.getProperty(ConnectPropertyTable::nameOf(r.property));
      const char* text = value != nullptr ? value->c_str() : "";
      const std::int32_t rc =
          r.isText
              ? options.addStringOption(r.id, text, static_cast<std::uint32_t>(std::strlen(text)))
              : options.addIntOption(r.id, static_cast<std::int32_t>(PropertyReaders::readSigned(
                                               properties, r.property)));
      if (rc != 0) raiseExchangeError(ERR_ORVEX_INVALID_REQUESTPACKET());
      options.incrementArgumentCount();
    }
    segment.closePart(options);
  }

  P::Part clientContext = segment.addPart(partKind(P::PartKind::CLIENT_CONTEXT));
  if (!clientContext.isValid()) raiseExchangeError(ERR_ORVEX_INVALID_REQUESTPACKET());
  segment.closePart(clientContext);

  // The final token is copied only when it fits the part.
  P::Part authentication = segment.addPart(partKind(P::PartKind::AUTHENTICATION));
  if (!authentication.isValid() ||
      authentication.addArgument(token_, static_cast<std::uint32_t>(tokenLength_)) != 0) {
    raiseExchangeError(ERR_ORVEX_INVALID_REQUESTPACKET());
  }
  segment.closePart(authentication);

  P::ConnectOptionsPart options(segment.addPart(partKind(P::PartKind::CONNECTOPTIONS)));
  if (!options.isValid() || runtime_.fillConnectOptions(*a_.channel, a_.applicationUser, options) !=
                                CONNECT_OPTIONS_WRITTEN) {
    raiseExchangeError(ERR_ORVEX_INVALID_REQUESTPACKET());
  }
  segment.closePart(options);
  tracePart(options);

  P::Part clientId = segment.addPart(partKind(P::PartKind::CLIENTID));
  if (!clientId.isValid() ||
      clientId.addArgument(clientId_.data(), static_cast<std::uint32_t>(clientId_.size())) != 0) {
    raiseExchangeError(ERR_ORVEX_INVALID_REQUESTPACKET());
  }
  segment.closePart(clientId);

  std::size_t length = 0;
  if (!exchange(length)) return false;

  const P::Segment replyFirst = replySegment(length);
  const P::Part answer = findPart(replyFirst, P::PartKind::AUTHENTICATION);
  if (!answer.isValid()) {
    if (findPart(replyFirst, P::PartKind::ERROR).isValid()) return handReplyOver();
    raiseExchangeError(ERR_ORVEX_PROTOCOL_ERROR());
  }
  if (answer.getBufferLength() <= 0 || answer.getReadableLength() == 0) {
    raiseExchangeError(ERR_ORVEX_PROTOCOL_ERROR_AUTHENTICATION());
  }
  const bool evaluated = evaluateAnswer(answer);
  if (!evaluated || (status_ != AuthenticationInitiator::STATUS_TOKEN_READY &&
                     status_ != AuthenticationInitiator::STATUS_COMPLETE)) {
    // The server's proof did not verify: the server is not who it claims.
    if (packetTrace_ && a_.trace != nullptr) {
      if (zqtc::ostream* out = a_.trace->getStream(traceLevelBits(TRACE_SHIFT_PACKET, 15))) {
        zqtc::string texts(allocator_);
        initiator_.getErrorMessages(texts);
        *out << "WARNING : error evaluating CONNECT reply (error=" << texts.c_str() << ")\n";
        out->flush();
      }
    }
    raiseExchangeError(ERR_ORVEX_PROTOCOL_ERROR_AUTHENTICATION());
  }
  if (a_.sessionCookie != nullptr) {
    const char* cookie = initiator_.getSessionCookie();
    if (cookie != nullptr && std::strlen(cookie) == 32) std::memcpy(a_.sessionCookie, cookie, 32);
  }
  const std::uint8_t* name = nullptr;
  std::size_t nameLength = 0;
  if (initiator_.getLogonName(name, nameLength)) {
    static_cast<ClientCommunication&>(**a_.channel)
        .setUserName(name, static_cast<std::int64_t>(nameLength), ORVEX_StringEncodingType::CESU8);
  }
  return handReplyOver();
}

bool LogonExchange::run() {
  const P::Packet callerPacket(a_.packet, P::PacketHeader::SIZE);
  firstBufferSize_ = callerPacket.getVarpartSize() + P::PacketHeader::SIZE;
  capacity_ = firstBufferSize_;
  if (!*a_.channel) {
    zqtc::raise_exception(zqtc::exception(__FILE__, __LINE__, ERR_ORVEX_SESSION_NOT_CONNECTED()));
  }
  ClientCommunication& channel = static_cast<ClientCommunication&>(**a_.channel);
  channel.setUserName(a_.user, static_cast<std::int64_t>(a_.userLength), a_.userEncoding);
  const TraceLevelWord word = runtime_.getTraceFlags();
  packetTrace_ = traceLevelOf(word, TRACE_SHIFT_PACKET) != 0;
  sqlTrace_ = traceLevelOf(word, TRACE_SHIFT_SQL) != 0;

  WipedBuffer user(allocator_);
  WipedBuffer password(allocator_);
  copyAsCesu8(a_.user, a_.userLength, a_.userEncoding, user);
  const bool withCookie = a_.sessionCookieLength != 0;
  if (!withCookie) copyAsCesu8(a_.password, a_.passwordLength, a_.passwordEncoding, password);
  clientId_ = zqtc::string(allocator_);
  runtime_.getClientId(clientId_);

  initiator_.setLogonName(user.data(), user.length());
  user.release();
  initiator_.setIterationLimit(PropertyReaders::readUnsigned(
      channel.getConnectionURI(), ConnectProperty::PBKDF2ITERATIONLIMIT));
  initiator_.setServerAuthenticated(channel.isServerAuthenticated());
  if (withCookie) {
    initiator_.setMethodSelection(AuthenticationInitiator::METHOD_SESSION_COOKIE);
    initiator_.prepare(false);
    WipedBuffer verifier(allocator_);
    verifier.allocate(a_.sessionCookieLength + clientId_.size());
    std::memcpy(verifier.data(), a_.sessionCookie, a_.sessionCookieLength);
    std::memcpy(verifier.data() + a_.sessionCookieLength, clientId_.data(), clientId_.size());
    verifier.setLength(verifier.size());
    initiator_.setPlainVerifier(verifier.data(), verifier.length());
  } else {
    initiator_.setMethodSelection(AuthenticationInitiator::METHOD_DEFAULT);
    initiator_.prepare(password.length() != 0);
    initiator_.setPlainVerifier(password.data(), password.length());
    password.release();
  }

  timeoutMs_ = a_.timeoutMs < 0 ? 0 : a_.timeoutMs;
  deadline_ = runtime_.currentTimeMillis() + timeoutMs_;

  for (bool first = true; status_ == AuthenticationInitiator::STATUS_NOTHING ||
                          status_ == AuthenticationInitiator::STATUS_TOKEN_READY;
       first = false) {
    if (!authenticate(first)) return false;
    if (serverError_) return true;  // the server's ERROR reply, for the caller
  }
  const std::size_t connectSize =
      lastReplyLength_ > firstBufferSize_ ? lastReplyLength_ : firstBufferSize_;
  return connect(connectSize);
}

}  // namespace

bool ClientRuntime::authenticateAndConnect(const AuthenticateArguments& arguments,
                                           RuntimeErrorRecord& error) noexcept {
  if (arguments.channel == nullptr || arguments.packet == nullptr || arguments.reply == nullptr ||
      arguments.allocator == nullptr || arguments.initiator == nullptr) {
    return reportingFailure(error, [] {
      zqtc::raise_exception(zqtc::exception(__FILE__, __LINE__, ERR_ORVEX_SESSION_NOT_CONNECTED()));
    });
  }
  bool result = false;
  const bool completed = reportingFailure(error, [&] {
    LogonExchange exchange(*this, arguments, error);
    result = exchange.run();
  });
  return completed && result;
}

}  // namespace ORVEX
