#include "interfaces/orvex/impl/protocol/reply_segment.h"

#include <cstring>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/protocol/error_part.h"
#include "interfaces/orvex/impl/protocol/packet_connection.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_parts.h"
#include "interfaces/orvex/impl/protocol/statement_sequence_info.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/string_encoding_type.h"

namespace ORVEX {

namespace P = Communication::Protocol;

namespace {

// Runtime error 147 or 79 on `error`: traced through the connection when
// there is one.
template <class Index>
void addRuntimeError(Error& error, const PacketConnection* connection, Index index) noexcept {
  if (connection != nullptr) {
    error.setRuntimeError(*connection, index);
  } else {
    error.addRuntimeError(index);
  }
}

// Adds the entries the connection does not ignore and tells the trace stop
// every added code but the last, which the trace of the error object tells
// it (Error::traceErrorAndEvaluateTraceStopping).
class ErrorCollector final : public P::ErrorEntryVisitor {
 public:
  ErrorCollector(Error& error, const PacketConnection* connection,
                 ErrorTraceRuntime* runtime) noexcept
      : error_(error), connection_(connection), runtime_(runtime) {}

  void visit(const P::ErrorEntry& e) noexcept override {
    if (e.level == ERROR_LEVEL_WARNING && connection_ != nullptr &&
        connection_->isIgnoredServerWarning(e.code)) {
      ++skipped;
      return;
    }
    if (added > 0 && runtime_ != nullptr) runtime_->countTraceStopError(lastCode_);
    const bool cesu8 = connection_ != nullptr && connection_->isCESU8SQL();
    error_.addError(e.code, e.level, e.position, reinterpret_cast<const char*>(e.sqlState),
                    reinterpret_cast<const char*>(e.text), static_cast<std::size_t>(e.textLength),
                    cesu8 ? ORVEX_StringEncodingType::CESU8 : ORVEX_StringEncodingType::UTF8);
    lastCode_ = e.code;
    ++added;
  }
  // Tells the trace stop the last code added (when the error object's
  // trace will not).
  void tellLast() noexcept {
    if (added > 0 && runtime_ != nullptr) runtime_->countTraceStopError(lastCode_);
  }

  std::uint32_t skipped = 0;
  std::uint32_t added = 0;

 private:
  Error& error_;
  const PacketConnection* connection_;
  ErrorTraceRuntime* runtime_;
  std::int32_t lastCode_ = 0;
};

}  // namespace

ReplySegment ReplySegment::checked(const P::Segment& segment,
                                   PacketConnection* connection) noexcept {
  ReplySegment view(segment, connection);
  if (segment.isValid()) {
    // The packet checked this length against the varpart a moment ago and
    // the bytes of a reply do not change while it is read.
    view.checkedEnd_ =
        segment.getOffsetInBuffer() + static_cast<std::size_t>(P::loadInt32(
                                          segment.getHeader() + P::SegmentHeader::SEGMENT_LENGTH,
                                          segment.getPacket().isSwapped()));
  }
  return view;
}

ReplySegment ReplySegment::walked(const P::Segment& segment, PacketConnection* connection,
                                  const P::FirstSegmentParts& first) noexcept {
  ReplySegment view(segment, connection);
  if (!segment.isValid()) return view;
  view.checkedEnd_ = static_cast<std::size_t>(first.segmentEnd);
  // Those past the count are copied unread.
  std::memcpy(view.indexedKinds_, first.kinds, INDEXED_PARTS);
  std::memcpy(view.indexedOffsets_, first.offsets, sizeof view.indexedOffsets_);
  view.indexedCount_ = first.count;
  view.indexHoldsAllParts_ = first.announcedParts <= INDEXED_PARTS;
  view.indexed_ = true;
  view.validatedParts_ = view.indexHoldsAllParts_;
  return view;
}

void ReplySegment::indexParts() const noexcept {
  indexed_ = true;
  P::ReplyPartWalk parts =
      checkedEnd_ != 0 ? P::ReplyPartWalk(*this, checkedEnd_) : P::ReplyPartWalk(*this);
  while (indexedCount_ < INDEXED_PARTS) {
    if (!parts.next()) {
      indexHoldsAllParts_ = !parts.next();
      return;
    }
    indexedKinds_[indexedCount_] = parts.getPartKind();
    // A part beyond what an offset holds is left to the walk of findPart.
    const auto offset = static_cast<std::uint64_t>(parts.getHeader() - getPacket().getBuffer());
    if (offset > UINT32_MAX) return;
    indexedOffsets_[indexedCount_] = static_cast<std::uint32_t>(offset);
    ++indexedCount_;
  }
  indexHoldsAllParts_ = !parts.next();
}

P::Part ReplySegment::findUnindexedPart(std::uint8_t partKind) const noexcept {
  if (indexed_) return P::findReplyPart(*this, partKind);
  indexParts();
  for (std::uint8_t i = 0; i < indexedCount_; ++i) {
    if (indexedKinds_[i] == partKind) {
      const P::Packet& packet = getPacket();
      return P::Part(P::Part::Walked(), packet.getBuffer() + indexedOffsets_[i],
                     packet.getBuffer() + packet.getSize());
    }
  }
  return indexHoldsAllParts_ ? P::Part() : P::findReplyPart(*this, partKind);
}

bool ReplySegment::getSQLError(Error& error) const noexcept {
  ErrorTraceRuntime* runtime =
      connection_ != nullptr ? connection_->getErrorTraceRuntime() : nullptr;
  ORVEX_METHOD_TRACE(trace, runtime, "ReplySegment::getSQLError");
  if (getSegmentKind() != static_cast<std::uint8_t>(P::SegmentKind::ERROR)) return false;
  const P::ErrorPart part(findPart(P::partKindCode(P::PartKind::ERROR)));
  if (!part.isValid()) {
    addRuntimeError(error, connection_,
                    CheckedRuntimeErrorIndex<>(RuntimeError::ERROR_WITHOUT_MESSAGE));
    return true;
  }
  ErrorCollector collector(error, connection_, runtime);
  if (!P::readErrorEntries(part, collector)) {
    // An entry runs past its part: the reply is malformed.
    collector.tellLast();
    addRuntimeError(error, connection_,
                    CheckedRuntimeErrorIndex<>(RuntimeError::INVALID_REPLY_PACKET));
    return true;
  }
  if (part.getArgumentCount() == 1 && collector.skipped == 1) return false;
  if (collector.added > 0) error.traceErrorAndEvaluateTraceStopping(runtime);
  return true;
}

std::int32_t ReplySegment::evaluateTransactionFlags(const P::Part& flags, bool callerFlag,
                                                    bool nonTransactionalPrepare,
                                                    bool& ddlAutocommit, std::uint32_t statusWord,
                                                    std::uint8_t messageType,
                                                    const Error& error) const noexcept {
  P::TransactionFlagsContext context;
  context.callerFlag = callerFlag;
  context.nonTransactionalPrepare = nonTransactionalPrepare;
  context.statusWord = statusWord;
  context.messageType = messageType;
  context.functionCode = getFunctionCode();
  context.errorCode = error.getErrorCode();
  // The level counts only beside a code (TransactionFlagsContext).
  if (context.errorCode != 0) context.errorLevel = error.getErrorLevel();
  return P::evaluateTransactionFlags(flags, context, ddlAutocommit);
}

bool ReplySegment::getStatementSequenceInfo(const P::Part& statementContext,
                                            StatementSequenceInfo& holder) noexcept {
  std::uint32_t length = 0;
  const std::uint8_t* bytes = P::findStatementSequenceInfo(statementContext, length);
  return bytes == nullptr || holder.assign(bytes, length);
}

}  // namespace ORVEX
