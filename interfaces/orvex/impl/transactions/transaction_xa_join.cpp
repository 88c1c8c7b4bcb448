#include "interfaces/orvex/impl/transactions/transaction_xa_join.h"

#include <limits>

#include "interfaces/orvex/impl/transactions/transaction_state.h"
#include "interfaces/orvex/impl/error/connection_item.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/exception.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

namespace {

namespace P = Communication::Protocol;

// Writes one trace line through `write` (given the stream) when the
// category is traced at `level`; a line that cannot be written is lost.
template <class Write>
void traceLine(const ConnectionTrace& trace, std::uint32_t shift, std::uint32_t level,
               Write write) noexcept {
  zqtc::ostream* out = trace.at(shift, level);
  if (out == nullptr) return;
  try {
    write(*out);
    *out << '\n';
    out->flush();
  } catch (const zqtc::exception&) {
    // The line is lost; the join goes on.
  }
}

// The current time and the connection's address that end a distribution
// line.
void endWithTimeAndAddress(zqtc::ostream& out, const ConnectionTrace& trace) {
  printCurrentTime(out);
  out << " [" << trace.connection() << "]";
}

class InternalLock {
 public:
  explicit InternalLock(XAJoinServices& connection) noexcept : connection_(connection) {
    connection_.lockInternal();
  }
  ~InternalLock() { connection_.unlockInternal(); }
  InternalLock(const InternalLock&) = delete;
  InternalLock& operator=(const InternalLock&) = delete;

 private:
  XAJoinServices& connection_;
};

// The implicit join: `id` joins with its next statement.
void recordImplicitJoin(XAJoinServices& connection, std::int32_t id) {
  Transaction& transaction = connection.getTransaction();
  const ConnectionTrace trace = connection.trace();
  if (!transaction.isXAJoinCandidate(id)) {
    traceLine(trace, TRACE_SHIFT_SQL, TRACE_LEVEL_DEBUG, [&](zqtc::ostream& out) {
      out << "TRANSACTION STATE BEING UPDATED DUE TO AN IMPLICIT XA JOIN FOR CONNECTION: " << id;
    });
    transaction.addXAJoinCandidate(id);
    traceLine(trace, TRACE_SHIFT_SQL, TRACE_LEVEL_DEBUG,
              [&](zqtc::ostream& out) { out << transaction; });
  }
  traceLine(trace, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_DEBUG, [&](zqtc::ostream& out) {
    out << "XA join will be implicitly conducted on the next statement execution, conn=" << id;
  });
}

// Builds the XA JOIN request for `id` into `request`: 0, or the result
// with the runtime error set.
std::int32_t buildRequest(XAJoinServices& connection, RequestPacket& request, std::int32_t id,
                          Error& error) {
  PacketConnection& packets = connection.packetConnection();
  const ConnectionItem& item = connection.item();
  const std::int32_t got = packets.getRequestPacket(request, error, 0);
  if (got != 0) return got;
  RequestSegment segment =
      request.addSegment(static_cast<std::uint8_t>(P::MessageType::XA_JOIN),
                         connection.isAutoCommit(), false, packets, id, 0, false);
  if (!segment.isValid()) {
    error.setRuntimeError(item, RuntimeError::INVALID_REQUEST_PACKET);
    return 1;
  }
  const TransactionId& xaId = connection.getTransaction().getXATransactionId();
  if (xaId.empty()) {
    error.setRuntimeError(item, RuntimeError::NO_TRANSACTION_TOKEN);
    return 1;
  }
  P::Part part = segment.addPart(static_cast<std::uint8_t>(P::PartKind::TRANSACTION_ID));
  if (!part.isValid()) {
    error.setRuntimeError(item, RuntimeError::INVALID_REQUEST_PACKET);
    return 1;
  }
  if (xaId.size() > std::numeric_limits<std::uint32_t>::max() ||
      part.addArgument(xaId.data(), static_cast<std::uint32_t>(xaId.size())) != 0) {
    error.setRuntimeError(item, RuntimeError::NO_SPACE_IN_REQUEST_PACKET);
    return 1;
  }
  segment.closePart(part);
  return 0;
}

// After a lost connection: a new physical connection to the volume of
// `id` on the anchor's site type, 0 when the volume is unknown or the open
// failed (the reason of the open stays out of `error`).
std::int32_t reopen(XAJoinServices& connection, std::int32_t id, Error& error) {
  const std::uint32_t volume = connection.volumeIdOfConnection(id);
  connection.forgetConnection(id);
  if (volume == NO_VOLUME_ID) return 0;
  return connection.openConnection({volume, connection.anchorSiteType()}, error, false);
}

std::int32_t joinExplicitly(XAJoinServices& connection, std::int32_t& id, Error& error) {
  const ConnectionTrace trace = connection.trace();
  TraceRuntime* runtime = connection.item().getErrorTraceRuntime();
  for (int attempt = 1;; ++attempt) {
    InternalLock lock(connection);
    RequestPacket request(runtime, connection.allocator());
    const std::int32_t built = buildRequest(connection, request, id, error);
    if (built != 0) return built;
    const std::int32_t sent =
        connection.sqlaexecute(id, request, XA_JOIN_REQUEST_FLAGS, false, true, error);
    if (sent == 0) {
      Transaction& transaction = connection.getTransaction();
      transaction.completeXAJoin(id);
      traceLine(trace, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_DEBUG, [&](zqtc::ostream& out) {
        out << "::JOIN DISTRIBUTED TRANSACTION WITH CONNECTION ID: " << id
            << " AND TRANS ID: " << transaction.getXATransactionId() << ' ';
        endWithTimeAndAddress(out, trace);
      });
      return error.hasError() ? 1 : 0;
    }
    if (!error.isConnectionDown()) return sent;
    if (attempt == XA_JOIN_ATTEMPTS) return 1;
    traceLine(trace, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR, [&](zqtc::ostream& out) {
      out << "::JOIN DISTRIBUTED TRANSACTION LOST CONNECTION, ATTEMPTING RECONNECT WITHOUT ERROR";
      endWithTimeAndAddress(out, trace);
    });
    const Error lost(error);
    error.clear();
    const std::int32_t reopened = reopen(connection, id, error);
    if (reopened == 0) {
      error.assign(lost);
      traceLine(trace, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR, [&](zqtc::ostream& out) {
        const char* text = error.getErrorText();
        out << "::JOIN DISTRIBUTED TRANSACTION FAILED TO RECONNECT: " << error.getErrorCode() << ' '
            << (text != nullptr ? text : "") << ' ';
        endWithTimeAndAddress(out, trace);
      });
      return sent;
    }
    id = reopened;
  }
}

}  // namespace

std::int32_t joinDistributedTransaction(XAJoinServices& connection, std::int32_t& id,
                                        Error& error) {
  MethodTraceScope trace(connection.item().getErrorTraceRuntime(),
                         "Connection::joinDistributedTransaction");
  try {
    if (connection.isImplicitXAActive() && connection.hasPhysicalConnection(id)) {
      recordImplicitJoin(connection, id);
      return trace.returns(std::int32_t{0});
    }
    return trace.returns(joinExplicitly(connection, id, error));
  } catch (const zqtc::exception& e) {
    error.setFromException(connection.item(), e, RuntimeError::TRANSACTION_STATE_EXCEPTION);
    return trace.returns(std::int32_t{1});
  }
}

}  // namespace ORVEX
