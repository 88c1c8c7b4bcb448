#include "interfaces/orvex/impl/transport/socket_communication.h"

#include <algorithm>
#include <cstring>

#include "crypto/shared/configuration/client_configuration.h"
#include "crypto/shared/ssl/server_identity.h"
#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/properties/property_readers.h"
#include "interfaces/orvex/impl/protocol/packet_layout.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/transport/host_address.h"
#include "interfaces/orvex/impl/transport/network_failure.h"
#include "interfaces/orvex/impl/transport/packet_compression.h"
#include "interfaces/orvex/impl/transport/proxy.h"
#include "interfaces/orvex/impl/transport/simple_client_socket.h"
#include "interfaces/orvex/impl/transport/tls_filter.h"
#include "interfaces/orvex/impl/transport/web_socket.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

namespace {

using Communication::Protocol::loadInt16;
using Communication::Protocol::loadInt32;
using Communication::Protocol::loadInt64;
using Communication::Protocol::loadUInt16;
using Communication::Protocol::loadUInt32;
using Communication::Protocol::PacketHeader;
using Communication::Protocol::SegmentHeader;

constexpr std::uint64_t MAX_PACKET = 2147483647;
// The varpart length from which a reply is too large whatever the limit.
constexpr std::uint64_t VARPART_TOO_LARGE = 2147483616;
constexpr std::uint8_t ERROR_SEGMENT = 5;

[[noreturn]] void raise(const zqtc::error_definition& definition) {
  zqtc::raise_exception(zqtc::exception(__FILE__, __LINE__, definition));
}

using Property = ConnectProperty;
using PropertyReaders::readBoolean;
using PropertyReaders::readUnsigned;

const zqtc::string* option(const ConnectionURI& uri, ConnectProperty id) {
  return uri.getProperty(ConnectPropertyTable::nameOf(id));
}

// PROXY_PORT, read as a port (property_readers.h): anything outside 1-65535
// is refused rather than cut to 16 bits.
std::uint16_t proxyPort(const ConnectionURI& uri) {
  const PropertyReaders::PortReading port = PropertyReaders::readPort(uri, Property::PROXY_PORT);
  if (!port.valid) {
    const zqtc::string masked = uri.getMaskedText();
    zqtc::exception e(__FILE__, __LINE__, ERR_ORVEX_INVALID_COMMUNICATIONURI());
    // The URI (masked) shows the value; the unnamed argument says why it
    // is refused.
    e << zqtc::msgarg_text("uri", masked.c_str())
      << zqtc::msgarg_text("", "PROXY_PORT must be a number from 1 to 65535");
    zqtc::raise_exception(e);
  }
  return port.port;
}

void assignProperty(zqtc::string& target, const ConnectionURI& uri, ConnectProperty id) {
  if (const zqtc::string* value = option(uri, id)) target = *value;
}

const char* textOrNull(const ConnectionURI& uri, ConnectProperty id) {
  const zqtc::string* value = option(uri, id);
  return value == nullptr ? nullptr : value->c_str();
}

}  // namespace

// The buffer a reply is read into: the caller's, or, when that is too small
// or the reply is an error reply, a new one of the packet's length from the
// caller's allocator. It is taken when the body is about to be read into it
// (with the 56 header bytes copied in), and a new one becomes the caller's
// only with the whole reply in it: otherwise it is given back.
class SocketCommunication::ReplyBuffer {
 public:
  ReplyBuffer(const std::uint8_t* header, std::uint8_t* callers, bool fresh,
              std::size_t packetLength, zqtc::allocator& allocator) noexcept
      : header_(header),
        callers_(callers),
        fresh_(fresh),
        packetLength_(packetLength),
        allocator_(allocator) {}
  ~ReplyBuffer() {
    if (fresh_ && target_ != nullptr) zqtc::allocator::deallocate(allocator_, target_);
  }
  ReplyBuffer(const ReplyBuffer&) = delete;
  ReplyBuffer& operator=(const ReplyBuffer&) = delete;

  // The buffer, the header in its first 56 bytes; raises the allocator's
  // failure.
  std::uint8_t* take() {
    if (target_ == nullptr) {
      target_ = fresh_ ? static_cast<std::uint8_t*>(
                             zqtc::allocator::allocate(allocator_, packetLength_))
                       : callers_;
      std::memcpy(target_, header_, REPLY_HEADER_SIZE);
    }
    return target_;
  }
  // The buffer with the whole reply, now the caller's.
  std::uint8_t* keep() noexcept {
    std::uint8_t* kept = target_;
    target_ = nullptr;
    return kept;
  }

 private:
  const std::uint8_t* header_;
  std::uint8_t* callers_;
  bool fresh_;
  std::size_t packetLength_;
  zqtc::allocator& allocator_;
  std::uint8_t* target_ = nullptr;
};

const std::uint8_t SocketCommunication::INITIALIZATION_REQUEST[14] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x00, 0x14, 0x04, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01};

SocketCommunication::SocketCommunication(const ConnectionURI& uri, CommunicationRuntime& runtime,
                                         zqtc::allocator& allocator)
    : ClientCommunication(runtime, allocator),
      uri_(uri, allocator),
      host_(allocator),
      proxy_(allocator),
      webSocketUrl_(allocator),
      compression_(allocator),
      capture_(allocator) {
  capture_.open(uri_, runtime.getVersionText());
  MethodTraceScope trace(runtime.getTraceRuntime(), "SocketCommunication::SocketCommunication");
  std::int32_t port = 0;
  const zqtc::string& location = uri_.getLocation();
  if (!support::parseHostAndPort(location.data(), location.size(), host_, port)) {
    raiseInvalidCommunicationURI(uri_.getText().c_str(), allocator, __FILE__, __LINE__);
  }
  port_ = static_cast<std::uint16_t>(port);
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, 15)) {
    *out << "location=" << location << '\n'
         << "m_host=" << host_ << '\n'
         << "m_port=" << port_ << '\n';
    out->flush();
  }
  packetSize_ = readUnsigned(uri_, Property::PACKETSIZE);
  if (packetSize_ < DEFAULT_PACKET_SIZE || packetSize_ > MAX_PACKET) {
    packetSize_ = DEFAULT_PACKET_SIZE;
  }
  packetSizeLimit_ = readUnsigned(uri_, Property::PACKETSIZELIMIT);
  if (packetSizeLimit_ < packetSize_) packetSizeLimit_ = packetSize_;
  if (packetSizeLimit_ > MAX_PACKET) packetSizeLimit_ = MAX_PACKET;
  proxy_.httpProxy = readBoolean(uri_, Property::proxyHttp);
  assignProperty(proxy_.host, uri_, Property::PROXY_HOST);
  if (option(uri_, Property::PROXY_PORT) != nullptr) proxy_.port = proxyPort(uri_);
  assignProperty(proxy_.userId, uri_, Property::PROXY_USERID);
  assignProperty(proxy_.password, uri_, Property::PROXY_PASSWORD);
  assignProperty(proxy_.account, uri_, Property::PROXY_NIMBO_ACCOUNT);
  assignProperty(webSocketUrl_, uri_, Property::WEBSOCKETURL);
  webSocketPingTimeout_ = readUnsigned(uri_, Property::WEBSOCKETPINGTIMEOUT);
  if (const zqtc::string* policy = option(uri_, Property::resolveHostName)) {
    policy_ = Network::parseResolvePolicy(policy->c_str());
  }
}

SocketCommunication::~SocketCommunication() { close(); }

void SocketCommunication::getLocalAddress(zqtc::string& text) {
  text.clear();
  const Synchronization::MutexHold hold(socketMutex_);
  if (socket_) socket_->getLocalAddress(text);
}

void SocketCommunication::getInitializationReply(std::uint32_t values[4]) const noexcept {
  values[0] = reply0_;
  values[1] = reply1_;
  values[2] = reply2_;
  values[3] = reply3_;
}

void SocketCommunication::close() noexcept {
  current_ = nullptr;
  plain_ = nullptr;
  dropAhead();
  serverAuthenticated_ = false;
  tls_.reset();
  zqtc::allocated_ptr<Communication::Raw::ClientSocket> closing;
  {
    const Synchronization::MutexHold hold(socketMutex_);
    closing = std::move(socket_);
  }
  // Destroyed outside the lock: an abort meanwhile finds no socket and
  // does not wait for the socket's own close.
  closing.reset();
  capture_.close();
}

void SocketCommunication::abort() noexcept {
  const Synchronization::MutexHold hold(socketMutex_);
  if (socket_) socket_->abort();
}

Communication::Raw::ClientSocket* SocketCommunication::keepSocket(
    zqtc::allocated_ptr<Communication::Raw::ClientSocket> socket) noexcept {
  const Synchronization::MutexHold hold(socketMutex_);
  socket_ = std::move(socket);
  return socket_.get();
}

void SocketCommunication::open(std::int32_t timeoutMs) {
  MethodTraceScope trace(item().runtime->getTraceRuntime(), "SocketCommunication::open");
  if (current_ != nullptr) raise(ERR_ORVEX_SESSION_ALREADY_CONNECTED());
  if (timeoutMs == 0) raise(ERR_ORVEX_CONNECT_TIMEOUT());
  const Network::Deadline deadline(timeoutMs < 0 ? -1 : timeoutMs);
  try {
    if (!replaying()) {
      current_ = connectSocket(timeoutMs);
      setUpTls(deadline);
    }
    sendInitializationRequest(deadline);
    std::uint8_t reply[INITIALIZATION_REPLY_SIZE];
    readFully(reply, sizeof reply, deadline);
    reply0_ = reply[0];
    reply1_ = loadUInt16(reply + 1);
    reply2_ = reply[3];
    reply3_ = loadUInt16(reply + 4);
  } catch (const zqtc::exception& e) {
    close();
    if (e.is(ERR_NETWORK_CONNECT_TIMEOUT())) {
      e.caught();
      raise(ERR_ORVEX_CONNECT_TIMEOUT());
    }
    throw;
  }
}

Communication::Raw::ClientSocket* SocketCommunication::connectSocket(std::int32_t timeoutMs) {
  MethodTraceScope trace(item().runtime->getTraceRuntime(), "SocketCommunication::connectSocket");
  const RuntimeItem& runtimeItem = item();
  zqtc::allocator& allocator = *runtimeItem.allocator;
  if (!webSocketUrl_.empty()) {
    return keepSocket(zqtc::allocated_ptr<Communication::Raw::ClientSocket>(
        zqtc::new_object<Network::SimpleClientWebSocket>(
            allocator, runtimeItem, packetSizeLimit_, timeoutMs,
            static_cast<std::int32_t>(webSocketPingTimeout_ > 0x7FFFFFFF ? 0x7FFFFFFF
                                                                         : webSocketPingTimeout_),
            webSocketUrl_.c_str(), proxy_, host_.c_str(), port_, policy_),
        allocator));
  }
  Network::KeepAliveSettings keepAlive;
  keepAlive.count = static_cast<std::int32_t>(readUnsigned(uri_, Property::TCPKEEPALIVECOUNT));
  keepAlive.idleSeconds = static_cast<std::int32_t>(readUnsigned(uri_, Property::TCPKEEPALIVEIDLE));
  keepAlive.interval =
      static_cast<std::int32_t>(readUnsigned(uri_, Property::TCPKEEPALIVEINTERVAL));
  zqtc::allocated_ptr<Network::Address> bindAddress;
  if (const zqtc::string* bind = option(uri_, Property::BINDADDRESS)) {
    bindAddress = zqtc::allocated_ptr<Network::Address>(
        zqtc::new_object<Network::Address>(allocator, runtimeItem, policy_, bind->c_str(), 0),
        allocator);
  }
  if (proxy_.hasProxy()) {
    zqtc::allocated_ptr<Network::Address> address(
        zqtc::new_object<Network::Address>(allocator, runtimeItem, policy_, proxy_.host.c_str(),
                                           proxy_.port),
        allocator);
    auto* proxied =
        zqtc::new_object<Network::Proxy>(allocator, runtimeItem, std::move(address),
                                         std::move(bindAddress), timeoutMs, keepAlive, proxy_,
                                         host_.c_str(), port_);
    plain_ = proxied;
    return keepSocket(zqtc::allocated_ptr<Communication::Raw::ClientSocket>(proxied, allocator));
  }
  zqtc::allocated_ptr<Network::Address> address(
      zqtc::new_object<Network::Address>(allocator, runtimeItem, policy_, host_.c_str(), port_),
      allocator);
  auto* plain = zqtc::new_object<Network::SimpleClientSocket>(
      allocator, runtimeItem, std::move(address), std::move(bindAddress), timeoutMs, keepAlive);
  plain_ = plain;
  return keepSocket(zqtc::allocated_ptr<Communication::Raw::ClientSocket>(plain, allocator));
}

void SocketCommunication::setUpTls(const Network::Deadline& deadline) {
  const bool replication = readBoolean(uri_, Property::sslDatabaseReplication);
  const bool encrypt = readBoolean(uri_, Property::ENCRYPT);
  if (!replication && !encrypt) return;
  zqtc::allocator& allocator = *item().allocator;
  Crypto::Configuration::Handle configuration = Crypto::ClientConfiguration::create(allocator);
  Crypto::SSL::ContextType type = Crypto::SSL::ContextType::EXTERNAL;
  if (replication) {
    configuration->setProviderType(static_cast<Crypto::Provider::Type>(2));
    configuration->setExternalCertificateVerificationRequired(true);
    configuration->setHostname(host_.c_str());
    if (const char* name = textOrNull(uri_, Property::sslHostNameInCertificate)) {
      configuration->setTargetPrincipalName(name);
    }
    configuration->setExternalCreateSelfSignedCertificate(false);
    type = Crypto::SSL::ContextType::DATABASE_REPLICATION;
  } else {
    configuration->setExternalSSLConfiguration(textOrNull(uri_, Property::sslCryptoProvider),
                                               textOrNull(uri_, Property::sslKeyStore),
                                               textOrNull(uri_, Property::sslTrustStore));
    if (readBoolean(uri_, Property::sslValidateCertificate)) {
      configuration->setExternalCertificateVerificationRequired(true);
      if (const char* name = textOrNull(uri_, Property::sslHostNameInCertificate)) {
        configuration->setTargetPrincipalName(name);
      }
    } else {
      configuration->setExternalCertificateVerificationRequired(false);
    }
    if (readBoolean(uri_, Property::sslSNIRequest)) {
      configuration->setHostname(host_.c_str());
      if (const char* name = textOrNull(uri_, Property::sslSNIHostname))
        configuration->setSNIName(name);
    }
    if (readBoolean(uri_, Property::sslCreateSelfSignedCertificate)) {
      configuration->setExternalCreateSelfSignedCertificate(true);
    }
  }
  tls_ = tlsFilterFactory().createClientFilter(*current_, type, configuration, allocator,
                                               replication ? "sslDatabaseReplication" : "ENCRYPT");
  plain_ = nullptr;  // from now on every byte goes through the filter
  tls_->setTimeout(deadline.streamTimeout());
  tls_->connect();
  tls_->setTimeout(-1);
  current_ = tls_.get();
  serverAuthenticated_ = Crypto::SSL::verifiesServerIdentity(*configuration, type);
}

void SocketCommunication::sendInitializationRequest(const Network::Deadline& deadline) {
  if (replaying()) {
    capture_.skipRequest();
    return;
  }
  if (capturing()) capture_.recordRequest(INITIALIZATION_REQUEST, sizeof INITIALIZATION_REQUEST);
  std::int64_t time = 0;
  current_->setTimeout(deadline.streamTimeout());
  current_->send(INITIALIZATION_REQUEST, sizeof INITIALIZATION_REQUEST, time);
  current_->setTimeout(-1);
}

std::int64_t SocketCommunication::readFully(void* buffer, std::size_t n,
                                            const Network::Deadline& deadline) {
  if (replaying()) {
    capture_.replayReply(buffer, n);
    return 0;
  }
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t got = hasAhead() ? takeAhead(bytes, n) : 0;
  if (plain_ != nullptr && got < n) {
    // The socket reads the rest within what is left of the wait.
    std::int64_t time = 0;
    try {
      plain_->recvFor(bytes + got, n - got, false, deadline.streamTimeout(), time);
    } catch (const zqtc::exception& e) {
      if (deadline.hasBudget() && e.is(ERR_NETWORK_CONNECT_TIMEOUT())) {
        Network::raiseTimeout(deadline.budget());
      }
      throw;
    }
    if (capturing()) capture_.recordReply(buffer, n);
    return time;
  }
  std::int64_t total = 0;
  while (got < n) {
    if (deadline.hasBudget()) current_->setTimeout(deadline.streamTimeout());
    std::int64_t time = 0;
    try {
      got += current_->receive(bytes + got, n - got, time);
    } catch (const zqtc::exception& e) {
      if (deadline.hasBudget()) current_->setTimeout(-1);
      // The stream was given what was left of the wait; the time-out names
      // the wait that expired, the whole of it.
      if (deadline.hasBudget() && e.is(ERR_NETWORK_CONNECT_TIMEOUT())) {
        Network::raiseTimeout(deadline.budget());
      }
      throw;
    } catch (...) {
      if (deadline.hasBudget()) current_->setTimeout(-1);
      throw;
    }
    if (deadline.hasBudget()) current_->setTimeout(-1);
    total += time;
  }
  if (capturing()) capture_.recordReply(buffer, n);
  return total;
}

std::size_t SocketCommunication::receiveSome(std::uint8_t* data, std::size_t n,
                                             const Network::Deadline& deadline,
                                             std::int64_t& time) {
  std::int64_t spent = 0;
  std::size_t got = 0;
  try {
    got = plain_->recvFor(data, n, true, deadline.streamTimeout(), spent);
  } catch (const zqtc::exception& e) {
    if (deadline.hasBudget() && e.is(ERR_NETWORK_CONNECT_TIMEOUT())) {
      Network::raiseTimeout(deadline.budget());
    }
    throw;
  }
  time += spent;
  return got;
}

void SocketCommunication::putAhead(std::uint8_t* bytes, std::size_t n) {
  // Only an empty store takes bytes: nothing of an earlier packet is left
  // in it to be copied by the resize.
  ahead_.resize(n);
  std::memcpy(ahead_.data(), bytes, n);
  aheadAt_ = 0;
  explicit_bzero(bytes, n);
}

std::size_t SocketCommunication::takeAhead(std::uint8_t* into, std::size_t n) noexcept {
  const std::size_t k = std::min(n, ahead_.size() - aheadAt_);
  std::memcpy(into, ahead_.data() + aheadAt_, k);
  explicit_bzero(ahead_.data() + aheadAt_, k);
  aheadAt_ += k;
  if (aheadAt_ == ahead_.size()) {
    ahead_.clear();
    aheadAt_ = 0;
  }
  return k;
}

void SocketCommunication::dropAhead() noexcept {
  if (!ahead_.empty()) explicit_bzero(ahead_.data(), ahead_.size());
  ahead_.clear();
  aheadAt_ = 0;
}

std::int64_t SocketCommunication::drain(std::size_t n, const Network::Deadline& deadline) {
  // One read of the whole body, so that capture records it as one record
  // and replay finds it so; its size was checked against the limit.
  zqtc::vector<std::uint8_t> body(*item().allocator);
  body.resize(n);
  return readFully(body.data(), n, deadline);
}

void SocketCommunication::send(const void* data, std::size_t length, std::int32_t timeoutMs,
                               std::int64_t& timeMicros, bool compress) {
  MethodTraceScope trace(item().runtime->getTraceRuntime(), "SocketCommunication::send");
  timeMicros = 0;
  if (current_ == nullptr && !replaying()) raise(ERR_ORVEX_SESSION_NOT_CONNECTED());
  lastWireLength_ = 0;
  try {
    const auto* packet = static_cast<const std::uint8_t*>(data);
    if (replaying()) {
      capture_.replayRequest(packet, length);
      return;
    }
    if (capturing()) capture_.recordRequest(data, length);
    const std::uint8_t* wire = packet;
    std::size_t wireLength = length;
    if (compress) {
      const std::size_t compressed = compressRequest(packet, length);
      if (compressed > 0) {
        wire = compression_.data();
        wireLength = compressed;
        lastWireLength_ += compressed;
      }
    }
    const Communication::Protocol::SendPiece whole{wire, wireLength};
    sendToStream(&whole, 1, timeoutMs, timeMicros);
  } catch (...) {
    close();
    throw;
  }
}

void SocketCommunication::sendBorrowing(const std::uint8_t* data, std::size_t length,
                                        Communication::Protocol::BorrowedBytes& borrowed,
                                        std::int32_t timeoutMs, std::int64_t& timeMicros,
                                        bool compress) {
  Communication::Protocol::SendPiece
      pieces[Communication::Protocol::BorrowedBytes::MAX_SEND_PIECES];
  const bool gathered = !borrowed.empty() && !compress && !replaying() && !capturing() &&
                        current_ != nullptr && current_->sendsPiecesWhole();
  const std::size_t count = gathered ? borrowed.sendPieces(length, pieces) : 0;
  if (count == 0) {
    borrowed.fill();
    send(data, length, timeoutMs, timeMicros, compress);
    return;
  }
  MethodTraceScope trace(item().runtime->getTraceRuntime(), "SocketCommunication::send");
  timeMicros = 0;
  lastWireLength_ = 0;
  try {
    sendToStream(pieces, count, timeoutMs, timeMicros);
  } catch (...) {
    close();
    throw;
  }
}

void SocketCommunication::sendToStream(const Communication::Protocol::SendPiece* pieces,
                                       std::size_t count, std::int32_t timeoutMs,
                                       std::int64_t& timeMicros) {
  const bool timed = timeoutMs != -1 && timeoutMs != 0;
  if (plain_ != nullptr) {
    plain_->sendPiecesWithin(pieces, count, timed ? timeoutMs : -1, timeMicros);
    return;
  }
  if (timed) current_->setTimeout(timeoutMs);
  try {
    if (count == 1) {
      current_->send(pieces[0].data, pieces[0].length, timeMicros);
    } else {
      current_->sendPieces(pieces, count, timeMicros);
    }
  } catch (...) {
    if (timed) current_->setTimeout(-1);
    throw;
  }
  if (timed) current_->setTimeout(-1);
}

void SocketCommunication::receive(std::uint8_t*& buffer, std::size_t capacity, std::size_t& length,
                                  std::int32_t timeoutMs, std::int64_t& timeMicros,
                                  zqtc::allocator& allocator) {
  MethodTraceScope trace(item().runtime->getTraceRuntime(), "SocketCommunication::receive");
  timeMicros = 0;
  if (current_ == nullptr && !replaying()) raise(ERR_ORVEX_SESSION_NOT_CONNECTED());
  lastWireLength_ = 0;
  length = 0;
  try {
    receivePacket(trace, buffer, capacity, length, timeoutMs, timeMicros, allocator);
  } catch (...) {
    close();
    throw;
  }
}

std::size_t SocketCommunication::compressRequest(const std::uint8_t* packet, std::size_t length) {
  MethodTraceScope trace(item().runtime->getTraceRuntime(), "SocketCommunication::compressRequest");
  if (length < PacketCompression::THRESHOLD) return 0;
  const std::size_t compressed = PacketCompression::compressRequest(packet, length, compression_);
  // The packet trace is on at any level of its category.
  const ConnectionTrace packetTrace(item().runtime->getTraceRuntime(), this);
  zqtc::ostream* out = packetTrace.at(TRACE_SHIFT_PACKET, TRACE_LEVEL_FATAL);
  if (out == nullptr) return compressed;
  try {
    if (compressed == 0) {
      *out << "WARNING: COMPRESSION FAILED - LIKELY DUE TO UNCOMPRESSIBLE DATA\n\n";
    } else {
      // The compressed packet is its block and the 56 bytes before it.
      const std::size_t wireVarpart = compressed - PacketHeader::SIZE;
      *out << "REQUEST COMPRESSED PACKET UNCOMPRESSED VARPARTLENGTH: "
           << length - PacketHeader::SIZE << "\nCOMPRESSED VARPARTLENGTH: " << wireVarpart
           << "\n(PACKET COMPRESSION RATE: "
           << static_cast<double>(length) / static_cast<double>(compressed) << ")\n";
    }
    out->flush();
  } catch (const zqtc::exception&) {
    // The lines are lost; the request goes out all the same.
  }
  return compressed;
}

void SocketCommunication::refuseReply(MethodTraceScope& trace, std::uint64_t varpart) const {
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    *out << "varpartlength=" << varpart << "\ntotalsize=" << varpart + PacketHeader::SIZE
         << "\nm_packetsizelimit=" << packetSizeLimit_ << '\n';
    out->flush();
  }
  raise(ERR_ORVEX_REPLY_TOO_LARGE());
}

void SocketCommunication::receivePacket(MethodTraceScope& trace, std::uint8_t*& buffer,
                                        std::size_t capacity, std::size_t& length,
                                        std::int32_t timeoutMs, std::int64_t& timeMicros,
                                        zqtc::allocator& allocator) {
  std::uint8_t header[REPLY_HEADER_SIZE];
  std::int64_t time = 0;
  // One deadline for the reply and every skipped packet before it: a peer
  // that sends nothing but skipped packets cannot hold the receive longer.
  const Network::Deadline deadline(timeoutMs > 0 ? timeoutMs : -1);
  if (plain_ != nullptr && !capturing() && !hasAhead() && capacity >= REPLY_HEADER_SIZE &&
      receiveInPlace(buffer, capacity, length, deadline, time)) {
    timeMicros = time;
    return;
  }
  for (;;) {
    time += readFully(header, sizeof header, deadline);
    if (!firstReplyChecked_) {
      if (loadInt64(header + PacketHeader::SESSION_ID) != 0 ||
          loadInt32(header + PacketHeader::PACKET_COUNT) != 0) {
        raise(ERR_ORVEX_CONNECT_NOT_CALDER_SERVER());
      }
      firstReplyChecked_ = true;
    }
    const std::uint32_t wireVarpart = loadUInt32(header + PacketHeader::VARPART_LENGTH);
    if (wireVarpart < SegmentHeader::SIZE) raise(ERR_ORVEX_PROTOCOL_ERROR());
    if (loadInt16(header + PacketHeader::SIZE + SegmentHeader::FUNCTION_CODE) ==
        SKIPPED_FUNCTION_CODE) {
      // The packet is not an answer: its body (as it is on the wire) is
      // read and dropped, so that the next packet starts where it should.
      if (wireVarpart + std::uint64_t{PacketHeader::SIZE} > packetSizeLimit_) {
        refuseReply(trace, wireVarpart);
      }
      if (wireVarpart > SegmentHeader::SIZE)
        time += drain(wireVarpart - SegmentHeader::SIZE, deadline);
      // A stream call past the deadline still takes bytes that are there:
      // a peer that never lets them run out is stopped here.
      if (deadline.passed()) Network::raiseTimeout(deadline.budget());
      continue;
    }
    const bool compressed = (header[PacketHeader::PACKET_OPTIONS] & PacketHeader::COMPRESSED) != 0;
    std::uint64_t varpart = wireVarpart;
    std::uint64_t compressedSize = 0;
    if (compressed) {
      compressedSize = wireVarpart - SegmentHeader::SIZE;
      varpart = loadUInt32(header + PacketHeader::COMPRESSED_VARPART_LENGTH);
      if (varpart < SegmentHeader::SIZE) raise(ERR_ORVEX_PROTOCOL_ERROR());
    }
    const std::uint64_t packetLength = varpart + PacketHeader::SIZE;
    if (varpart >= VARPART_TOO_LARGE || packetLength > packetSizeLimit_) {
      refuseReply(trace, varpart);
    }
    const std::uint64_t bodySize = varpart - SegmentHeader::SIZE;
    const bool fresh = capacity < packetLength ||
                       header[PacketHeader::SIZE + SegmentHeader::SEGMENT_KIND] == ERROR_SEGMENT;
    ReplyBuffer reply(header, buffer, fresh, static_cast<std::size_t>(packetLength), allocator);
    if (compressed) {
      time += receiveAndDecompressBody(reply, static_cast<std::size_t>(compressedSize),
                                       static_cast<std::size_t>(bodySize), deadline);
    } else {
      time += readFully(reply.take() + REPLY_HEADER_SIZE, static_cast<std::size_t>(bodySize),
                        deadline);
    }
    buffer = reply.keep();
    length = static_cast<std::size_t>(packetLength);
    timeMicros = time;
    return;
  }
}

bool SocketCommunication::receiveInPlace(std::uint8_t* buffer, std::size_t capacity,
                                         std::size_t& length, const Network::Deadline& deadline,
                                         std::int64_t& time) {
  std::size_t got = 0;
  while (got < REPLY_HEADER_SIZE) got += receiveSome(buffer + got, capacity - got, deadline, time);
  const std::uint8_t* header = buffer;
  const std::uint32_t wireVarpart = loadUInt32(header + PacketHeader::VARPART_LENGTH);
  const std::uint64_t packetLength = wireVarpart + std::uint64_t{PacketHeader::SIZE};
  // Only what the general path would take as it is, into this buffer: it
  // refuses, skips, decompresses or moves to a new buffer everything else,
  // from the bytes moved aside.
  const bool answer =
      (firstReplyChecked_ || (loadInt64(header + PacketHeader::SESSION_ID) == 0 &&
                              loadInt32(header + PacketHeader::PACKET_COUNT) == 0)) &&
      wireVarpart >= SegmentHeader::SIZE && wireVarpart < VARPART_TOO_LARGE &&
      packetLength <= packetSizeLimit_ && packetLength <= capacity &&
      (header[PacketHeader::PACKET_OPTIONS] & PacketHeader::COMPRESSED) == 0 &&
      loadInt16(header + PacketHeader::SIZE + SegmentHeader::FUNCTION_CODE) !=
          SKIPPED_FUNCTION_CODE &&
      header[PacketHeader::SIZE + SegmentHeader::SEGMENT_KIND] != ERROR_SEGMENT;
  if (!answer) {
    putAhead(buffer, got);
    return false;
  }
  firstReplyChecked_ = true;
  const auto whole = static_cast<std::size_t>(packetLength);
  if (got > whole) {
    putAhead(buffer + whole, got - whole);
  } else if (got < whole) {
    time += readFully(buffer + got, whole - got, deadline);
  }
  length = whole;
  return true;
}

std::int64_t SocketCommunication::receiveAndDecompressBody(ReplyBuffer& reply,
                                                           std::size_t compressedSize,
                                                           std::size_t bodySize,
                                                           const Network::Deadline& deadline) {
  MethodTraceScope trace(item().runtime->getTraceRuntime(),
                         "SocketCommunication::receiveAndDecompressBody");
  if (compressedSize == 0 || compressedSize >= bodySize || compressedSize > packetSizeLimit_ ||
      bodySize > PacketCompression::largestBody(compressedSize)) {
    if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
      *out << "compressedvarpartlength=" << compressedSize
           << "\nm_packetsizelimit=" << packetSizeLimit_ << '\n';
      out->flush();
    }
    raise(ERR_ORVEX_REPLY_TOO_LARGE());
  }
  compression_.resize(compressedSize);
  const std::int64_t time = readFully(compression_.data(), compressedSize, deadline);
  // The block is in: only now is the buffer for what it decompresses to
  // taken.
  std::uint8_t* packet = reply.take();
  const bool decompressed = PacketCompression::decompressBody(compression_.data(), compressedSize,
                                                              packet + REPLY_HEADER_SIZE, bodySize);
  PacketCompression::restoreHeader(packet);
  if (!decompressed) raise(ERR_ORVEX_PACKET_DECOMPRESS_FAILED());
  lastWireLength_ = compressedSize + REPLY_HEADER_SIZE;
  return time;
}

}  // namespace ORVEX
