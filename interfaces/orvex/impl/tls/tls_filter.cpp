#include "interfaces/orvex/impl/tls/tls_filter.h"

#include <cstdio>
#include <cstring>

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_errors.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/ssl/tls_errors.h"
#include "crypto/shared/x509/certificate_store.h"
#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/transport/network_failure.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::SSL {
namespace {

constexpr std::size_t kHeaderSize = 5;
// The bytes of application data a send encrypts before it writes the
// records (a multiple of every record size, so that batches cut no record
// short); the last batch of a send also takes a rest shorter than one
// record. A request of up to 1 MB leaves in one write, as it does without
// TLS. Smaller batches, or a first one written early, have the peer decrypt
// while the client still encrypts: over loopback the client's cipher then
// ran slower (a quarter to a third more of the client's CPU in the engine's
// library a round trip), and the round trip took no less wall time for the
// overlap.
constexpr std::size_t kSendBatch = 1024 * 1024;
constexpr std::size_t kMaxRecordData = 16384;

// The send buffer a batch of `data` bytes needs: the data and, for each
// record, more than its header, type and tag take.
constexpr std::size_t recordsRoom(std::size_t data) {
  return data + (data / kMaxRecordData + 1) * 64 + 512;
}
// What one receive from the lower stream may bring: several records (and
// the largest one whole).
constexpr std::size_t kReadAhead = 64 * 1024;

Context::Handle contextOf(Configuration& configuration, ContextType type) {
  switch (type) {
    case ContextType::INTERNAL:
      return configuration.getInternalSSLContext();
    case ContextType::SYSTEMPKI:
      return configuration.getSystemPKISSLContext();
    case ContextType::DATABASE_REPLICATION:
      return configuration.getDatabaseReplicationSSLContext();
    case ContextType::HTTPS:
      return configuration.getHttpsSSLContext();
    default:
      return configuration.getExternalSSLContext();
  }
}

// The 5 header bytes as 10 lower-case hexadecimal digits, for traces.
struct HeaderHex {
  explicit HeaderHex(const std::uint8_t* header) noexcept {
    for (std::size_t i = 0; i < kHeaderSize; ++i) {
      std::snprintf(text + 2 * i, 3, "%02x", header[i]);
    }
  }
  char text[2 * kHeaderSize + 1];
};

[[noreturn]] void raiseInvalidHeader() {
  raiseTlsError(__FILE__, __LINE__, ErrorSSLCreateEngine(), "Received invalid SSL Record Header");
}

[[noreturn]] void invalidHeader(ContextType type, const std::uint8_t* header) {
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
      << "Filter::receiveSSLRecord: " << contextTypeToString(type)
      << ": Received invalid SSL Record Header: " << HeaderHex(header).text;
  raiseInvalidHeader();
}

// The end of the lower stream (its receive of none).
void traceLowerStreamEnd() {
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
      << " Filter::receiveRaw: receive returns zero length packet - connection has been closed.";
}

[[noreturn]] void raiseChannelClosed() {
  raiseTlsError(__FILE__, __LINE__, ErrorSSLHandshake(), "Channel closed during handshake.");
}

// The name of the context's key store ("" when it has none), for traces.
zqtc::string keyStoreName(Context& context, zqtc::allocator& a) {
  X509::CertificateStore::Handle store;
  context.getCertificateStore(store);
  const char* name = store ? store->getName() : nullptr;
  return zqtc::string(name != nullptr ? name : "", a);
}

// The handshake's entries of one step of one role.
struct HandshakeTexts {
  const char* caughtInHeader;  // the lower stream raised while the header was read
  const char* caughtInBody;
};
constexpr HandshakeTexts kInitiatorTexts{": caught exception receiving request: ",
                                         ": caught exception receiving request: "};
constexpr HandshakeTexts kAcceptorTexts{": caught exception in receive I: ",
                                        ": caught exception in receive II: "};

}  // namespace

bool isValidRecordHeader(const std::uint8_t* header, std::size_t& bodyLength) noexcept {
  bodyLength = (static_cast<std::size_t>(header[3]) << 8) | header[4];
  const bool contentType = header[0] >= 20 && header[0] <= 23;
  const bool version = header[1] == 3 || (header[1] == 2 && header[2] == 0);
  return contentType && version && bodyLength != 0;
}

zqtc::allocated_ptr<Communication::Raw::Stream> Filter::create(
    Communication::Raw::Stream& lower, std::int32_t role, ContextType type,
    const Configuration::Handle& configuration, zqtc::allocator& a) {
  if (role != Initiator && role != Acceptor) {
    return zqtc::allocated_ptr<Communication::Raw::Stream>();
  }
  return zqtc::allocated_ptr<Communication::Raw::Stream>(
      zqtc::new_object<Filter>(a, lower, static_cast<Role>(role), type, configuration, a), a);
}

Filter::Filter(Communication::Raw::Stream& lower, Role role, ContextType type,
               const Configuration::Handle& configuration, zqtc::allocator& a)
    : lower_(&lower),
      configuration_(configuration),
      context_(contextOf(*configuration, type)),
      plain_(a),
      inbound_(a),
      outgoing_(a),
      allocator_(a),
      role_(role),
      type_(type) {
  if (!context_) {
    raiseTlsError(__FILE__, __LINE__, ErrorSSLCreateContext(),
                  "no TLS context for the configured provider");
  }
}

Filter::~Filter() {
  try {
    shutdown();
  } catch (const zqtc::exception& e) {
    e.caught();
  }
}

void Filter::refuseAfterShutdown(const char* text) const {
  if (!shutDown_) return;
  zqtc::runtime_error e(__FILE__, __LINE__, text);
  zqtc::raise_exception(e);
}

void Filter::sendRaw(const std::uint8_t* data, std::size_t length, std::int64_t& timeOut) {
  if (length == 0) return;
  lower_->setTimeout(timeout_);
  lower_->send(data, length, timeOut);
}

std::size_t Filter::fillInbound(std::size_t wanted, std::int64_t& timeOut) {
  std::size_t available = inbound_.size() - inboundStart_;
  if (available >= wanted) return 0;
  // The unread bytes move to the front when the rest would not fit behind.
  if (inboundStart_ > 0 && inbound_.capacity() - inboundStart_ < wanted) {
    if (available > 0) {
      std::memmove(inbound_.data(), inbound_.data() + inboundStart_, available);
    }
    inbound_.setSizeUsed(available);
    inboundStart_ = 0;
  }
  const std::size_t capacity = wanted > kReadAhead ? wanted : kReadAhead;
  if (inbound_.capacity() - inboundStart_ < capacity) {
    inbound_.resize(inboundStart_ + capacity, true, false);
  }
  std::size_t read = 0;
  while (available < wanted) {
    lower_->setTimeout(timeout_);
    const std::size_t end = inbound_.size();
    const std::size_t room = inbound_.capacity() - end;
    std::size_t got = 0;
    try {
      got = lower_->receive(inbound_.data() + end, room, timeOut);
    } catch (const zqtc::exception& e) {
      if (e.is(ORVEX::ERR_NETWORK_SOCKET_SHUTDOWN())) traceLowerStreamEnd();
      throw;
    }
    // A count of none or of more than the room breaks the lower stream's
    // rule: the connection counts as closed, nothing of it is taken.
    if (got - 1 >= room) {
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
          << " Filter::receiveRaw: receive returns invalid state - connection has been closed.";
      Network::raiseShutdown();
    }
    inbound_.setSizeUsed(end + got);
    available += got;
    read += got;
  }
  return read;
}

void Filter::takeInput(const std::uint8_t*& input, std::size_t& inputLength) {
  if (inputLength == 0) return;
  const std::size_t end = inbound_.size();
  inbound_.resize(end + inputLength, true, false);
  std::memcpy(inbound_.data() + end, input, inputLength);
  inbound_.setSizeUsed(end + inputLength);
  input += inputLength;
  inputLength = 0;
}

void Filter::takeRecord(std::size_t bodyLength) noexcept {
  record_ = inbound_.data() + inboundStart_;
  recordLength_ = kHeaderSize + bodyLength;
  inboundStart_ += recordLength_;
  if (inboundStart_ == inbound_.size()) {
    inbound_.setSizeUsed(0);
    inboundStart_ = 0;
  }
}

void Filter::receiveRecord(std::int64_t& timeOut) {
  fillInbound(kHeaderSize, timeOut);
  const std::uint8_t* header = inbound_.data() + inboundStart_;
  std::size_t bodyLength = 0;
  if (!isValidRecordHeader(header, bodyLength)) invalidHeader(type_, header);
  fillInbound(kHeaderSize + bodyLength, timeOut);
  takeRecord(bodyLength);
}

void Filter::receiveHandshakeRecord(std::int64_t& timeOut, const std::uint8_t*& input,
                                    std::size_t& inputLength) {
  const bool initiator = role_ == Initiator;
  const HandshakeTexts& texts = initiator ? kInitiatorTexts : kAcceptorTexts;
  const char* site = initiator ? "Filter::Initiator::connect " : "Filter::Acceptor::accept ";
  // The lower stream's end is the channel's close; its other failures are
  // traced and pass on.
  const auto fill = [&](std::size_t wanted, const char* caught) {
    try {
      return fillInbound(wanted, timeOut);
    } catch (const zqtc::exception& e) {
      if (e.is(ORVEX::ERR_NETWORK_SOCKET_SHUTDOWN())) {
        e.caught();
        raiseChannelClosed();
      }
      DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
          << site << contextTypeToString(type_) << caught
          << Network::messageOf(e, allocator_).c_str();
      throw;
    }
  };
  // Bytes the caller read already come first.
  if (inputLength > 0) {
    DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
        << "Filter::Acceptor::accept: writing header";
    takeInput(input, inputLength);
  }
  const bool headerAtHand = inbound_.size() - inboundStart_ >= kHeaderSize;
  if (!headerAtHand && !initiator) {
    DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
        << "Filter::Acceptor::accept: receive (I)";
  }
  const std::size_t headerRead = fill(kHeaderSize, texts.caughtInHeader);
  const std::uint8_t* header = inbound_.data() + inboundStart_;
  std::size_t bodyLength = 0;
  const bool valid = isValidRecordHeader(header, bodyLength);
  if (initiator) {
    DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
        << "Filter::Initiator::connect: received reply, got=" << headerRead;
    if (!valid) {
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
          << "Filter::Initiator::connect " << contextTypeToString(type_)
          << ": failed to create SSL engine: " << "Received invalid SSL Record Header: "
          << HeaderHex(header).text;
      raiseInvalidHeader();
    }
  } else {
    if (!headerAtHand) {
      DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
          << "Filter::Acceptor::accept: receive (I) got=" << headerRead
          << ", header.getLength()=" << bodyLength << ", sizeof(header)=" << kHeaderSize;
    }
    if (!valid) {
      DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Error)
          << "Filter::Acceptor::accept " << contextTypeToString(type_)
          << ": Received invalid SSL Record Header: " << HeaderHex(header).text;
      raiseInvalidHeader();
    }
    DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
        << "Filter::Acceptor::accept: headerLength=" << bodyLength
        << ", sizeof(header)=" << kHeaderSize;
    DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
        << "Filter::Acceptor::accept: creating client data, clientLength="
        << bodyLength + kHeaderSize;
  }
  const std::size_t bodyRead = fill(kHeaderSize + bodyLength, texts.caughtInBody);
  if (!initiator) {
    DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
        << "Filter::Acceptor::accept: received request (II), got=" << bodyRead;
  }
  takeRecord(bodyLength);
}

void Filter::makeEngine() {
  if (engine_) return;
  const bool initiator = role_ == Initiator;
  if (initiator) {
    DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
        << "Filter::Initiator::connect: create SSL engine";
  }
  engine_ = context_->createEngine(role_, allocator_);
  if (!engine_) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
        << (initiator ? "Filter::Initiator::connect " : "Filter::Acceptor::accept ")
        << contextTypeToString(type_) << ": failed to create SSL engine";
    raiseTlsError(__FILE__, __LINE__, ErrorSSLCreateEngine(), "Failed to create SSL engine");
  }
  if (initiator) {
    DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
        << "Filter::Initiator::connect: Successfully created SSL engine";
  }
  engine_->clearLastError();
}

void Filter::connect() {
  if (role_ != Initiator) return;
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "ENTER Filter::Initiator::connect (SSL " << contextTypeToString(type_)
      << ", keystore=" << keyStoreName(*context_, allocator_).c_str() << ")";
  refuseAfterShutdown("Filter: called connect after shutdown");
  makeEngine();
  DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
      << "Filter::Initiator::connect: checking SSL handshake status";
  std::int64_t time = 0;
  const std::uint8_t* input = nullptr;
  std::size_t inputLength = 0;
  bool haveRecord = false;
  while (engine_->getHandshakeStatus() != Engine::FINISHED) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
        << "Filter::Initiator::connect " << contextTypeToString(type_)
        << ": SSL handshake: not finished";
    const std::uint8_t* output = nullptr;
    std::size_t outputLength = 0;
    const std::size_t recordLength = haveRecord ? recordLength_ : 0;
    const Engine::HandshakeStatus result =
        haveRecord ? engine_->wrap(record_, recordLength_, output, outputLength)
                   : engine_->wrap(nullptr, 0, output, outputLength);
    DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
        << "Filter::Initiator::connect: wrap result= " << static_cast<std::int32_t>(result)
        << ", serverLength=" << recordLength << ", clientLength=" << outputLength;
    DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
        << "Filter::Initiator::connect: sending request [" << outputLength << "]";
    try {
      sendRaw(output, outputLength, time);
    } catch (const zqtc::exception& e) {
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
          << "Filter::Initiator::connect " << contextTypeToString(type_)
          << ": caught exception sending request: " << Network::messageOf(e, allocator_).c_str();
      throw;
    }
    DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
        << "Filter::Initiator::connect: sent request, got=" << outputLength;
    if (result == Engine::FINISHED) break;
    if (result != Engine::SHOULD_READ && result != Engine::SHOULD_WRITE) {
      zqtc::string text(allocator_);
      engine_->getLastErrorText(text);
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
          << "Filter::Initiator::connect " << contextTypeToString(type_)
          << ": failed to create SSL engine: " << text.c_str();
      raiseTlsError(__FILE__, __LINE__, ErrorSSLCreateEngine(), text.c_str());
    }
    if (engine_->getHandshakeStatus() == Engine::FINISHED) break;
    receiveHandshakeRecord(time, input, inputLength);
    haveRecord = true;
  }
}

void Filter::accept(const std::uint8_t* input, std::size_t inputLength) {
  if (role_ != Acceptor) return;
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "ENTER Filter::Acceptor::accept (SSL " << contextTypeToString(type_)
      << ", keystore=" << keyStoreName(*context_, allocator_).c_str()
      << ", inputLength=" << inputLength << ")";
  refuseAfterShutdown("Filter: called accept after shutdown");
  makeEngine();
  DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
      << "Filter::Acceptor::accept: checking SSL handshake status";
  std::int64_t time = 0;
  while (engine_->getHandshakeStatus() != Engine::FINISHED) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
        << "Filter::Acceptor::accept " << contextTypeToString(type_)
        << ": SSL handshake: not finished, length = " << inputLength;
    receiveHandshakeRecord(time, input, inputLength);
    const std::uint8_t* output = nullptr;
    std::size_t outputLength = 0;
    const Engine::HandshakeStatus result =
        engine_->unwrap(record_, recordLength_, output, outputLength);
    DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
        << "Filter::Acceptor::accept, wrap result= " << static_cast<std::int32_t>(result)
        << ", serverLength=" << outputLength << ", clientLength=" << recordLength_;
    if (result != Engine::FINISHED && result != Engine::SHOULD_READ &&
        result != Engine::SHOULD_WRITE) {
      zqtc::string text(allocator_);
      engine_->getLastErrorText(text);
      DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Error)
          << "Filter::Acceptor::accept " << contextTypeToString(type_)
          << ": error during SSL handshake: " << text.c_str();
      sendRaw(output, outputLength, time);  // the alert that says why
      raiseTlsError(__FILE__, __LINE__, ErrorSSLHandshake(), text.c_str());
    }
    sendRaw(output, outputLength, time);
    DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
        << "Filter::Acceptor::accept: sent reply, got=" << outputLength;
  }
  // Plaintext that came with the last flight stays for receive.
}

std::size_t Filter::sendPieces(const Communication::Protocol::SendPiece* pieces,
                              std::size_t count, std::int64_t& timeOut) {
  DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
      << "ENTER Filter::send: size=" << count;
  refuseAfterShutdown("Filter: called send after shutdown");
  if (!engine_ || !Engine::isEstablished(engine_->getHandshakeStatus())) return 0;
  if (count == 1) return send(pieces[0].data, pieces[0].length, timeOut);
  // The pieces as one buffer, in order: their records are those of one send.
  std::size_t total = 0;
  for (std::size_t i = 0; i < count; ++i) total += pieces[i].length;
  DynamicBuffer whole(allocator_);
  whole.resize(total, false, false);
  whole.setSizeUsed(total);
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (pieces[i].length != 0) std::memcpy(whole.data() + at, pieces[i].data, pieces[i].length);
    at += pieces[i].length;
  }
  return send(whole.data(), total, timeOut);
}

std::size_t Filter::send(const void* data, std::size_t length, std::int64_t& timeOut) {
  DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
      << "ENTER Filter::send: length=" << length;
  refuseAfterShutdown("Filter: called send after shutdown");
  if (!engine_ || !Engine::isEstablished(engine_->getHandshakeStatus())) {
    zqtc::logic_error e(__FILE__, __LINE__, "Reached unreachable code");
    zqtc::raise_exception(e);
  }
  // The engine writes the records of a batch into one buffer, which leaves
  // in one write: one socket write per record would let the stack hold
  // each back until the last was acknowledged. A rest shorter than a record
  // goes with the batch before it: its record is the same, and a write of
  // its own would cost a system call and a segment of a few bytes (a 1 MB
  // request and its 32-byte header took a fifth write for 32 bytes).
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t offset = 0; offset < length;) {
    const std::size_t rest = length - offset;
    const std::size_t n = rest < kSendBatch + kMaxRecordData ? rest : kSendBatch;
    // The buffer grows to the largest batch sent and stays: a send of the
    // same size again allocates nothing, a small one needs no large buffer.
    if (outgoing_.capacity() < recordsRoom(n)) outgoing_.resize(recordsRoom(n), false, false);
    outgoing_.setSizeUsed(0);
    std::size_t done = 0;
    while (done < n) {
      std::size_t consumed = 0;
      const Engine::HandshakeStatus status =
          engine_->encryptInto(bytes + offset + done, n - done, outgoing_, consumed);
      done += consumed;
      if (status == Engine::SHOULD_READ) {
        // The engine needs the peer's record first: what it made goes out,
        // the record's plaintext is kept for the next receive.
        sendRaw(outgoing_.data(), outgoing_.size(), timeOut);
        outgoing_.setSizeUsed(0);
        const std::uint8_t* plain = nullptr;
        std::size_t plainLength = 0;
        if (readRecord(timeOut, plain, plainLength) == Engine::OK) keep(plain, plainLength);
        continue;
      }
      if (status == Engine::CLOSED) Network::raiseShutdown();
      if (status != Engine::OK || consumed == 0) {
        raiseTlsError(__FILE__, __LINE__, ErrorSSLHandshake(), "the engine took no data");
      }
    }
    sendRaw(outgoing_.data(), outgoing_.size(), timeOut);
    offset += n;
  }
  return length;
}

Engine::HandshakeStatus Filter::readRecord(std::int64_t& timeOut, const std::uint8_t*& plain,
                                           std::size_t& plainLength) {
  receiveRecord(timeOut);
  const Engine::HandshakeStatus result =
      engine_->unwrap(record_, recordLength_, plain, plainLength);
  if (result == Engine::CLOSED) Network::raiseShutdown();
  if (result == Engine::SHOULD_WRITE) sendRaw(plain, plainLength, timeOut);
  return result;
}

void Filter::keep(const std::uint8_t* data, std::size_t length) {
  if (length == 0) return;
  if (plainStart_ > 0) {
    plain_.removeFront(plainStart_);
    plainStart_ = 0;
  }
  const std::size_t before = plain_.size();
  plain_.resize(before + length, true, false);
  plain_.setSizeUsed(before + length);
  std::memcpy(plain_.data() + before, data, length);
}

std::size_t Filter::receiveBuffered(void* data, std::size_t length) noexcept {
  const std::size_t kept = plain_.size() - plainStart_;
  const std::size_t n = length < kept ? length : kept;
  if (n == 0) return 0;
  std::memcpy(data, plain_.data() + plainStart_, n);
  plainStart_ += n;
  if (plainStart_ == plain_.size()) {
    plain_.clear(false);
    plainStart_ = 0;
  }
  return n;
}

std::size_t Filter::receive(void* data, std::size_t length, std::int64_t& timeOut) {
  DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
      << "ENTER Filter::receive: appLength=" << length;
  refuseAfterShutdown("Filter: called receive after shutdown");
  if (!engine_ || !Engine::isEstablished(engine_->getHandshakeStatus())) {
    zqtc::logic_error e(__FILE__, __LINE__, "Reached unreachable code");
    zqtc::raise_exception(e);
  }
  if (length == 0) return 0;
  if (const std::size_t n = receiveBuffered(data, length)) return n;
  for (;;) {
    const std::uint8_t* output = nullptr;
    std::size_t outputLength = 0;
    if (readRecord(timeOut, output, outputLength) != Engine::OK) continue;
    if (outputLength == 0) continue;  // a record without application data
    const std::size_t n = outputLength < length ? outputLength : length;
    std::memcpy(data, output, n);
    keep(output + n, outputLength - n);
    return n;
  }
}

void Filter::shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  if (!engine_ || !Engine::isEstablished(engine_->getHandshakeStatus())) return;
  const std::uint8_t* output = nullptr;
  std::size_t outputLength = 0;
  engine_->shutdown(output, outputLength);
  std::int64_t time = 0;
  sendRaw(output, outputLength, time);
}

bool Filter::getSNIMatch(zqtc::string& name) const {
  return role_ == Acceptor && engine_ && engine_->getSNIMatch(name);
}

}  // namespace Crypto::SSL
