#include "interfaces/orvex/impl/tls/tls_filter.h"

#include <cstdio>
#include <cstring>

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_errors.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/ssl/tls_errors.h"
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

[[noreturn]] void invalidHeader(ContextType type, const std::uint8_t* header) {
  char hex[2 * kHeaderSize + 1];
  for (std::size_t i = 0; i < kHeaderSize; ++i) {
    std::snprintf(hex + 2 * i, 3, "%02x", header[i]);
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
      << "Filter::receiveSSLRecord: " << contextTypeToString(type)
      << ": Received invalid SSL Record Header: " << hex;
  raiseTlsError(__FILE__, __LINE__, ErrorSSLCreateEngine(), "Received invalid SSL Record Header");
}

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

void Filter::refuseAfterShutdown(const char* operation) const {
  if (!shutDown_) return;
  zqtc::string text("Filter: called ");
  text.append(operation);
  text.append(" after shutdown");
  zqtc::runtime_error e(__FILE__, __LINE__, text.c_str());
  zqtc::raise_exception(e);
}

void Filter::sendRaw(const std::uint8_t* data, std::size_t length, std::int64_t& timeOut) {
  if (length == 0) return;
  lower_->setTimeout(timeout_);
  lower_->send(data, length, timeOut);
}

void Filter::fillInbound(std::size_t wanted, std::int64_t& timeOut, bool handshake) {
  std::size_t available = inbound_.size() - inboundStart_;
  if (available >= wanted) return;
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
  try {
    while (available < wanted) {
      lower_->setTimeout(timeout_);
      const std::size_t end = inbound_.size();
      const std::size_t got =
          lower_->receive(inbound_.data() + end, inbound_.capacity() - end, timeOut);
      inbound_.setSizeUsed(end + got);
      available += got;
    }
  } catch (const zqtc::exception& e) {
    if (!handshake || !e.is(ORVEX::ERR_NETWORK_SOCKET_SHUTDOWN())) throw;
    e.caught();
    raiseTlsError(__FILE__, __LINE__, ErrorSSLHandshake(), "Channel closed during handshake.");
  }
}

void Filter::receiveRecord(std::int64_t& timeOut, const std::uint8_t*& input,
                           std::size_t& inputLength, bool handshake) {
  // Bytes the caller read already come first.
  if (inputLength > 0) {
    const std::size_t end = inbound_.size();
    inbound_.resize(end + inputLength, true, false);
    std::memcpy(inbound_.data() + end, input, inputLength);
    inbound_.setSizeUsed(end + inputLength);
    input += inputLength;
    inputLength = 0;
  }
  fillInbound(kHeaderSize, timeOut, handshake);
  const std::uint8_t* header = inbound_.data() + inboundStart_;
  std::size_t bodyLength = 0;
  if (!isValidRecordHeader(header, bodyLength)) invalidHeader(type_, header);
  fillInbound(kHeaderSize + bodyLength, timeOut, handshake);
  record_ = inbound_.data() + inboundStart_;
  recordLength_ = kHeaderSize + bodyLength;
  inboundStart_ += recordLength_;
  if (inboundStart_ == inbound_.size()) {
    inbound_.setSizeUsed(0);
    inboundStart_ = 0;
  }
}

void Filter::makeEngine() {
  if (engine_) return;
  engine_ = context_->createEngine(role_, allocator_);
  if (!engine_) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
        << "Filter: " << contextTypeToString(type_) << ": failed to create SSL engine";
    raiseTlsError(__FILE__, __LINE__, ErrorSSLCreateEngine(), "Failed to create SSL engine");
  }
  engine_->clearLastError();
}

void Filter::connect() {
  if (role_ != Initiator) return;
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "ENTER Filter::Initiator::connect (SSL " << contextTypeToString(type_) << ")";
  refuseAfterShutdown("connect");
  makeEngine();
  std::int64_t time = 0;
  const std::uint8_t* input = nullptr;
  std::size_t inputLength = 0;
  bool haveRecord = false;
  while (engine_->getHandshakeStatus() != Engine::FINISHED) {
    const std::uint8_t* output = nullptr;
    std::size_t outputLength = 0;
    const Engine::HandshakeStatus result =
        haveRecord ? engine_->wrap(record_, recordLength_, output, outputLength)
                   : engine_->wrap(nullptr, 0, output, outputLength);
    sendRaw(output, outputLength, time);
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
    receiveRecord(time, input, inputLength, true);
    haveRecord = true;
  }
}

void Filter::accept(const std::uint8_t* input, std::size_t inputLength) {
  if (role_ != Acceptor) return;
  refuseAfterShutdown("accept");
  makeEngine();
  std::int64_t time = 0;
  while (engine_->getHandshakeStatus() != Engine::FINISHED) {
    receiveRecord(time, input, inputLength, true);
    const std::uint8_t* output = nullptr;
    std::size_t outputLength = 0;
    const Engine::HandshakeStatus result =
        engine_->unwrap(record_, recordLength_, output, outputLength);
    if (result != Engine::FINISHED && result != Engine::SHOULD_READ &&
        result != Engine::SHOULD_WRITE) {
      zqtc::string text(allocator_);
      engine_->getLastErrorText(text);
      sendRaw(output, outputLength, time);  // the alert that says why
      raiseTlsError(__FILE__, __LINE__, ErrorSSLHandshake(), text.c_str());
    }
    sendRaw(output, outputLength, time);
  }
  // Plaintext that came with the last flight stays for receive.
}

std::size_t Filter::send(const void* data, std::size_t length, std::int64_t& timeOut) {
  refuseAfterShutdown("send");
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
  const std::uint8_t* none = nullptr;
  std::size_t noneLength = 0;
  receiveRecord(timeOut, none, noneLength, false);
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
  refuseAfterShutdown("receive");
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
