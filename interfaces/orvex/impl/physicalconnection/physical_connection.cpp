#include "interfaces/orvex/impl/physicalconnection/physical_connection.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

#include "interfaces/orvex/impl/client_runtime/authenticate_and_connect.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/physicalconnection/physical_connection_owner.h"
#include "interfaces/orvex/impl/physicalconnection/session_trace_lines.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "interfaces/orvex/impl/transport/client_communication.h"
#include "interfaces/orvex/impl/transport/connection_uri.h"
#include "interfaces/orvex/impl/transport/host_address.h"
#include "zqt/base/allocator.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

namespace {

bool isTimeoutCode(std::int32_t code) noexcept {
  return code == ERR_ORVEX_CONNECT_TIMEOUT().code() || code == ERR_NETWORK_CONNECT_TIMEOUT().code();
}

// The bytes of a property name or value.
std::string textOf(const EncodedString& value) {
  return value.buffer() == nullptr
             ? std::string()
             : std::string(value.buffer(), static_cast<std::size_t>(value.byteLength()));
}

void copyRecord(RuntimeErrorRecord& to, std::int32_t code, const char* message) noexcept {
  to.set(code, message, std::strlen(message));
}

// The address the channel is opened to: the network host when the location
// has one, else its host, without surrounding white space; in brackets
// when it holds a colon; then ":" and the port.
std::string addressOf(const Location& location) {
  const zqtc::string& host =
      location.networkHost().empty() ? location.host() : location.networkHost();
  const std::string_view blanks = " \t\r\n";
  std::string_view text(host.data(), host.size());
  const std::size_t first = text.find_first_not_of(blanks);
  text = first == std::string_view::npos
             ? std::string_view()
             : text.substr(first, text.find_last_not_of(blanks) - first + 1);
  zqtc::string address(host.get_allocator());
  support::formatHostAndPort(text.data(), text.size(), location.port(), address);
  return std::string(address.data(), address.size());
}

}  // namespace

PhysicalConnection::PhysicalConnection(std::int32_t clientConnectionId, ClientRuntime& runtime,
                                       PhysicalConnectionOwner& owner, LocationHandle location,
                                       bool hintRouted, SessionVariableMapHandle sessionVariables)
    : runtime_(&runtime),
      owner_(&owner),
      location_(std::move(location)),
      clientConnectionId_(clientConnectionId),
      hintRouted_(hintRouted),
      sessionVariables_(std::move(sessionVariables)) {}

PhysicalConnection::~PhysicalConnection() { close(); }

const char* PhysicalConnection::getHostName(std::uint32_t& length) const noexcept {
  if (!location_) {
    length = 0;
    return "";
  }
  length = static_cast<std::uint32_t>(location_->host().size());
  return location_->host().c_str();
}

std::int32_t PhysicalConnection::getSiteVolumeId() const noexcept {
  return static_cast<std::int32_t>(location_ ? location_->siteVolumeId() : NO_SITE_VOLUME_ID);
}

void PhysicalConnection::popDropStatements(std::size_t count) noexcept {
  while (count-- > 0 && !dropQueue_.empty()) dropQueue_.pop_front();
}

Synchronization::SystemMutex* PhysicalConnection::tryLock() noexcept {
  return mutex_.tryLock() ? &mutex_ : nullptr;
}

PhysicalConnection::TraceTimes PhysicalConnection::getTraceTimes() const noexcept {
  std::lock_guard<Synchronization::SystemMutex> hold(mutex_);
  return TraceTimes{openedAt_, closedAt_, lastSendAt_, lastReceiveAt_};
}

bool PhysicalConnection::isAnyTraceActive() const noexcept {
  return isAnySessionTraceActive(*runtime_);
}

void PhysicalConnection::getLocalAddress(zqtc::string& text) const noexcept {
  runtime_->getLocalAddress(channel_, text);
}

// ---- Open ----

void PhysicalConnection::addSessionContextProperties(ConnectProperties& properties,
                                                     bool secondary) {
  if (!hintRouted_ && !(secondary && owner_->supportsSessionContextOnSecondary())) return;
  const std::int32_t anchorId = owner_->getAnchorConnectionId();
  const std::int32_t primaryId = owner_->getPrimaryConnectionId();
  if (anchorId == 0 || primaryId == 0) {
    if (zqtc::ostream* out = sessionTraceLine(*runtime_, TRACE_SHIFT_SQL, 1)) {
      *out << "INTERNAL ERROR: FOUND INVALID PRIMARY (" << primaryId << ") OR ANCHOR (" << anchorId
           << ") CONNECTION ID - NOT SENDING CONTEXT";
      endSessionTraceLine(*out);
    }
    return;
  }
  SessionOfConnection anchor;
  SessionOfConnection primary;
  if (!owner_->findSession(anchorId, anchor) || !owner_->findSession(primaryId, primary)) return;
  if (zqtc::ostream* out = sessionTraceLine(*runtime_, TRACE_SHIFT_SQL, TRACE_LEVEL_INFO)) {
    *out << "  ANCHOR  CONN IS: " << anchor.serverConnectionId
         << " SESSION ID: " << anchor.sessionId
         << "\n  PRIMARY CONN IS: " << primary.serverConnectionId
         << " SESSION ID: " << primary.sessionId << '\n'
         << (hintRouted_ ? "SENDING CURRENT SESSION CONTEXT TO NEW HINT-ROUTED CONNECTION WITH "
                           "SESSION ID: "
                         : "SENDING CURRENT SESSION CONTEXT TO NEW SECONDARY CONNECTION WITH "
                           "SESSION ID: ")
         << sessionId_;
    endSessionTraceLine(*out);
  }
  properties.setProperty(hintRouted_ ? "HINTROUTED" : "IS_SECONDARY_CONNECTION", "1");
  const auto number = [](std::int64_t value) { return std::to_string(value); };
  properties.setProperty("PRIMARYCONNID", number(primary.serverConnectionId).c_str());
  properties.setProperty("PRIMARYLOCHOST", primary.host);
  properties.setProperty("PRIMARYLOCPORT", number(primary.port).c_str());
  properties.setProperty("ANCHORCONNID", number(anchor.serverConnectionId).c_str());
  properties.setProperty("ANCHORLOCHOST", anchor.host);
  properties.setProperty("ANCHORLOCPORT", number(anchor.port).c_str());
}

ORVEX_Retcode PhysicalConnection::getConnectionURL(std::string& url,
                                                   const ConnectProperties& properties,
                                                   Error& error) const noexcept {
  if (!location_ || location_->host().empty()) {
    error.setRuntimeError(*owner_, RuntimeError::NO_REACHABLE_HOST);
    return ORVEX_NOT_OK;
  }
  try {
    url = "vexa:remote://" + addressOf(*location_) + "/";
    if (properties.empty()) return ORVEX_OK;
    zqtc::ostream* out = sessionTraceLine(*runtime_, TRACE_SHIFT_SQL, TRACE_LEVEL_INFO);
    if (out != nullptr) *out << "CONNECTION URL: " << url.c_str() << '\n';
    // Escaped by the URI's own builder: no name or value can end its item
    // and set another option of the channel.
    zqtc::string text(url.c_str(), runtime_->getAllocator());
    for (const auto& entry : properties.entries()) {
      ConnectionURI::appendOption(text, textOf(entry.first).c_str(), textOf(entry.second).c_str());
    }
    url.assign(text.c_str(), text.size());
    if (out != nullptr) {
      properties.trace(*out);
      out->flush();
    }
    return ORVEX_OK;
  } catch (...) {
    error.addMemoryAllocationFailed(1);
    return ORVEX_NOT_OK;
  }
}

void PhysicalConnection::reportOpenFailure(const RuntimeErrorRecord& failure,
                                           Error& error) noexcept {
  if (failure.code == ERR_ORVEX_CONNECT_TIMEOUT().code()) {
    error.setRuntimeError(*owner_, RuntimeError::CONNECT_TIMEOUT);
  } else if (failure.code != 0) {
    std::string where(1, '(');
    where.append(addressOf(*location_)).push_back(')');
    error.setRuntimeError(*owner_, RuntimeError::CONNECTION_FAILED_WITH_CODE, "RTE", failure.code,
                          failure.message, where.c_str());
  } else {
    error.setRuntimeError(*owner_, RuntimeError::CONNECTION_FAILED, "RTE", failure.message);
  }
  openedAt_ = localTraceTime();
  if (zqtc::ostream* out = sessionErrorLine(*runtime_, TRACE_SHIFT_DISTRIBUTION)) {
    *out << "::PHYSICAL CONNECTION OPEN ";
    printTimestamp(*out, openedAt_);
    *out << " FAILED " << error.getErrorCode() << " / " << error.getErrorText();
    endSessionTraceLine(*out);
  }
  markLocationReachable(false);
}

void PhysicalConnection::markLocationReachable(bool reachable) noexcept {
  if (location_->isReachable() == reachable) return;
  if (zqtc::ostream* out =
          sessionTraceLine(*runtime_, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO)) {
    *out << "LOCATION " << *location_
         << (reachable ? " CHANGED FROM UNREACHABLE TO REACHABLE"
                       : " CHANGED FROM REACHABLE TO UNREACHABLE");
    endSessionTraceLine(*out);
  }
  location_->setReachable(reachable);
  owner_->locationReachabilityChanged(*location_, reachable);
}

std::int32_t PhysicalConnection::open(InitializationReplyInfo& info, Error& error,
                                      const ConnectBudget& budget, bool secondary) noexcept {
  std::lock_guard<Synchronization::SystemMutex> hold(mutex_);
  replaceChannel(ClientRuntime::Channel());
  std::string url;
  try {
    ConnectProperties properties(owner_->getConnectProperties());
    addSessionContextProperties(properties, secondary);
    if (location_ && !location_->webSocketPath().empty()) {
      properties.setProperty("WEBSOCKETURL", location_->webSocketPath().c_str());
    }
    if (getConnectionURL(url, properties, error) != ORVEX_OK) return 1;
  } catch (...) {
    error.addMemoryAllocationFailed(1);
    return 1;
  }
  packetSize_ = MIN_PACKET_SIZE;
  packetSizeLimit_ = INITIAL_PACKET_SIZE_LIMIT;
  RuntimeErrorRecord failure;
  const std::int32_t remaining = budget.remaining(runtime_->currentTimeMillis());
  ClientRuntime::Channel channel;
  const bool opened = runtime_->openCommunication(url.c_str(), channel, packetSize_,
                                                  packetSizeLimit_, failure, remaining);
  if (packetSize_ < MIN_PACKET_SIZE) packetSize_ = MIN_PACKET_SIZE;
  if (!opened) {
    reportOpenFailure(failure, error);
    return 1;
  }
  replaceChannel(std::move(channel));
  std::uint32_t values[4] = {};
  channel_->getInitializationReply(values);
  for (int i = 0; i < 4; ++i) info.values[i] = static_cast<std::uint16_t>(values[i]);
  openedAt_ = localTraceTime();
  if (zqtc::ostream* out =
          sessionTraceLine(*runtime_, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO)) {
    *out << "::PHYSICAL CONNECTION OPEN ";
    printTimestamp(*out, openedAt_);
    *out << " [" << static_cast<const void*>(this) << "]";
    endSessionTraceLine(*out);
  }
  markLocationReachable(true);
  return 0;
}

// ---- Logon ----

std::int32_t PhysicalConnection::authenticate(
    EncodedString& userName, const EncodedString& password, std::uint8_t* sessionCookie,
    std::size_t sessionCookieLength, ReplyPacket& reply, const ConnectBudget& budget, Error& error,
    AuthenticationInitiator& initiator, const char* replayContextInfo) noexcept {
  if (!isConnected()) {
    error.setRuntimeError(*owner_, RuntimeError::SESSION_NOT_CONNECTED);
    return 1;
  }
  // Read once: a budget used up between two readings would reach the
  // exchange as 0, which means no time-out at all.
  const std::int32_t remaining = budget.remaining(runtime_->currentTimeMillis());
  if (remaining == 0) {
    error.setRuntimeError(*owner_, RuntimeError::CONNECT_TIMEOUT);
    return 1;
  }
  std::lock_guard<Synchronization::SystemMutex> hold(mutex_);
  zqtc::allocator& allocator = runtime_->getAllocator();
  RequestPacket request(runtime_, allocator);
  if (owner_->getRequestPacket(request, error, replayContextInfo != nullptr ? packetSize_ : 0) !=
      0) {
    return 1;
  }
  const char* application = owner_->getClientInfoValue("APPLICATION");
  std::uint8_t* replyBuffer = nullptr;
  AuthenticateArguments a;
  a.channel = &channel_;
  a.user = userName.buffer();
  a.userLength = static_cast<std::size_t>(userName.byteLength());
  a.userEncoding = userName.encoding();
  a.password = password.buffer();
  a.passwordLength = static_cast<std::size_t>(password.byteLength());
  a.passwordEncoding = password.encoding();
  a.sessionCookie = sessionCookie;
  a.sessionCookieLength = sessionCookieLength;
  a.packet = request.getBuffer();
  a.reply = &replyBuffer;
  a.timeoutMs = remaining;
  if (application != nullptr) a.application = application;
  a.applicationUser = owner_->getClientInfoValue("APPLICATIONUSER");
  a.allocator = &allocator;
  a.trace = runtime_->getTraceWriter();
  a.workloadReplayContext = replayContextInfo;
  a.initiator = &initiator;
  RuntimeErrorRecord failure;
  if (!runtime_->authenticateAndConnect(a, failure)) {
    if (isTimeoutCode(failure.code)) {
      error.setRuntimeError(*owner_, RuntimeError::CONNECT_TIMEOUT);
    } else {
      std::string where(1, '(');
      where.append(location_->host().c_str(), location_->host().size()).append(1, ':');
      where.append(std::to_string(static_cast<int>(location_->port()))).push_back(')');
      error.setRuntimeError(*owner_, RuntimeError::CONNECTION_FAILED_WITH_CODE, "RTE", failure.code,
                            failure.message, where.c_str());
    }
    return 1;
  }
  try {
    const EncodedString& logonName = static_cast<ClientCommunication&>(*channel_).getUserName();
    userName.set(logonName.buffer(), logonName.byteLength(), logonName.encoding());
  } catch (...) {
    // The caller's name stays; the session itself is logged on.
  }
  // The reply becomes `reply`'s own block of the allocator: a reply that
  // came in the request buffer is copied out, since that buffer goes back
  // with the request packet.
  const Communication::Protocol::Packet header(replyBuffer,
                                               Communication::Protocol::PacketHeader::SIZE);
  const std::size_t length =
      Communication::Protocol::PacketHeader::SIZE + header.getOrderedVarpartLength();
  std::uint8_t* owned = replyBuffer;
  if (replyBuffer == request.getBuffer()) {
    owned = static_cast<std::uint8_t*>(zqtc::allocator::allocate_no_throw(allocator, length));
    if (owned == nullptr) {
      error.addMemoryAllocationFailed(1);
      return 1;
    }
    std::memcpy(owned, replyBuffer, length);
  }
  sessionId_ = header.getSessionId();
  replyPacketCount_ = header.getPacketCount();
  packetCounter_ = replyPacketCount_;
  reply.assign(owned, length, &allocator, nullptr, 0, clientConnectionId_);
  return 0;
}

// ---- Close ----

void PhysicalConnection::close() noexcept {
  std::lock_guard<Synchronization::SystemMutex> hold(mutex_);
  if (!isConnected()) return;
  closedAt_ = localTraceTime();
  traceCloseStatistics();
  replaceChannel(ClientRuntime::Channel());
}

void PhysicalConnection::dropCommunication() noexcept {
  std::lock_guard<Synchronization::SystemMutex> hold(mutex_);
  replaceChannel(ClientRuntime::Channel());
}

void PhysicalConnection::replaceChannel(ClientRuntime::Channel channel) noexcept {
  {
    const Synchronization::MutexHold hold(channelMutex_);
    std::swap(channel_, channel);
  }
  // The channel replaced goes (closing its socket) outside channelMutex_,
  // so that an abort never waits for it.
}

void PhysicalConnection::abort() noexcept {
  // Not mutex_: a blocked transfer holds it, and the transport ends that
  // transfer. The counted copy keeps the channel while it is aborted.
  ClientRuntime::Channel channel;
  {
    const Synchronization::MutexHold hold(channelMutex_);
    channel = channel_;
  }
  runtime_->abortCommunication(channel);
}

// ---- Transfers ----

bool PhysicalConnection::send(const std::uint8_t* request, std::uint64_t length,
                              std::uint64_t& wireBytes, RuntimeErrorRecord& error,
                              Communication::Protocol::BorrowedBytes* borrowed) noexcept {
  std::lock_guard<Synchronization::SystemMutex> hold(mutex_);
  if (storedError_.code != 0) {
    error = storedError_;
    return false;
  }
  statistics_.lastSendTime = -1;
  const bool sent =
      borrowed != nullptr && !borrowed->empty()
          ? runtime_->sendBorrowing(channel_, request, static_cast<std::size_t>(length), *borrowed,
                                    timeoutMs_, statistics_.lastSendTime, compression_, error)
          : runtime_->send(channel_, request, static_cast<std::size_t>(length), timeoutMs_,
                           statistics_.lastSendTime, compression_, error);
  if (sent && isAnyTraceActive()) lastSendAt_ = localTraceTime();
  if (statistics_.lastSendTime != -1) {
    statistics_.sendTimeSum += statistics_.lastSendTime;
    ++statistics_.sendCount;
  }
  if (sent) {
    statistics_.bytesSent += length;
    if (compression_) {
      const std::uint64_t wire = runtime_->getLastTransferSize(channel_);
      statistics_.wireBytesSent += wire != 0 ? wire : length;
      wireBytes += wire != 0 ? wire : length;
    } else {
      wireBytes += length;
    }
  }
  return sent;
}

bool PhysicalConnection::receive(std::uint8_t*& reply, std::uint64_t& length,
                                 std::uint64_t& wireBytes, zqtc::allocator& allocator,
                                 RuntimeErrorRecord& error) noexcept {
  std::lock_guard<Synchronization::SystemMutex> hold(mutex_);
  if (storedError_.code != 0) {
    error = storedError_;
    return false;
  }
  statistics_.lastReceiveTime = -1;
  std::size_t size = static_cast<std::size_t>(length);
  const bool received = runtime_->receive(channel_, reply, size, allocator, timeoutMs_,
                                          statistics_.lastReceiveTime, error);
  if (received) length = size;
  if (received && isAnyTraceActive()) lastReceiveAt_ = localTraceTime();
  if (statistics_.lastReceiveTime != -1) {
    statistics_.receiveTimeSum += statistics_.lastReceiveTime;
    ++statistics_.receiveCount;
  }
  if (received) {
    statistics_.bytesReceived += size;
    if (compression_) {
      const std::uint64_t wire = runtime_->getLastTransferSize(channel_);
      statistics_.wireBytesReceived += wire != 0 ? wire : size;
      wireBytes += wire != 0 ? wire : size;
    } else {
      wireBytes += size;
    }
  }
  return received;
}

void PhysicalConnection::setCommunicationError(const RuntimeErrorRecord& error) noexcept {
  std::lock_guard<Synchronization::SystemMutex> hold(mutex_);
  storedError_ = error;
}

bool PhysicalConnection::send(const std::uint8_t* data, std::size_t length,
                              CommunicationErrorRecord& error) noexcept {
  RuntimeErrorRecord failure;
  std::uint64_t wire = 0;
  if (send(data, length, wire, failure)) return true;
  error.code = failure.code;
  const std::size_t n = std::min(std::strlen(failure.message), sizeof error.message - 1);
  std::memcpy(error.message, failure.message, n);
  error.message[n] = '\0';
  return false;
}

void PhysicalConnection::setCommunicationError(const CommunicationErrorRecord& error) noexcept {
  RuntimeErrorRecord record;
  copyRecord(record, error.code, error.message);
  setCommunicationError(record);
}

}  // namespace ORVEX
