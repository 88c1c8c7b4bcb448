// The LOB parameters of a prepared statement. At execute each LOB value
// gets a WriteLOB, which writes its descriptor into the row and as much of
// its data as fits behind the rows of the PARAMETERS part; the execute
// reply's WRITELOB REPLY part gives each unfinished value its locator, and
// the rest follows in WRITELOB requests (message type 17, one WRITELOB
// REQUEST entry per value and request) on the same physical connection,
// each request as large as the packet, until every value is sent. The data
// is read from the application's buffers piece by piece: no value is held
// whole.
//
// A LOB parameter bound as a LOB handle (host types 22 to 26) gets its
// data after the execution, from putData on the handle, each piece in
// WRITELOB requests; the handle's close sends the end.
#include <algorithm>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/lob/write_lob.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/protocol/request_segment.h"
#include "interfaces/orvex/impl/resultset/retcode_from_error.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/translators/translator.h"
#include "zqt/base/exception.h"

namespace ORVEX {

namespace P = Communication::Protocol;

namespace {

constexpr std::uint8_t WRITELOB = 17;
// Room a PARAMETERS part keeps back behind its LOB data for the parts that
// follow it in the request.
constexpr std::uint64_t kRequestReserve = 1024;
constexpr std::uint32_t kLocatorSize = 8;

}  // namespace

void PreparedStatement::releaseLOBParameters() noexcept {
  clearWriteLOBs();
  clearReadLOBs();
  invalidateLOBs();
  outputLOBIndex_ = 0;
  outputLOBPosition_ = 1;
}

ORVEX_Retcode PreparedStatement::addWriteLOB(Conversion::Translator& translator,
                                             P::ParametersPart& part,
                                             const Conversion::Parameter& binding,
                                             const Conversion::TranslatorItem& item,
                                             std::int64_t row) {
  bool full = false;
  Conversion::WriteLOB* lob = translator.createWriteLOB(part, binding, item, row, full);
  if (lob == nullptr) return full ? ORVEX_BUFFER_FULL : ORVEX_NOT_OK;
  lob->setRequestReserve(kRequestReserve);
  try {
    WriteLOBHost::addWriteLOB(lob);
  } catch (const zqtc::exception&) {
    Conversion::WriteLOB::destroy(lob, connection().home.getAllocator());
    itemErrors().addMemoryAllocationFailed(1);
    return ORVEX_NOT_OK;
  }
  return ORVEX_OK;
}

ORVEX_Retcode PreparedStatement::handleLOBsForExecute(P::ParametersPart& part) noexcept {
  const LOBItem item(*this, itemErrors());
  for (std::size_t i = 0; i < getWriteLOBCount(); ++i) {
    Conversion::WriteLOB* lob = writeLOBAt(i);
    if (lob->isFinished()) continue;
    const ORVEX_Retcode rc = lob->transferStream(part, item, true, false, false);
    if (rc == ORVEX_NOT_OK) return rc;
    // A value streamed at execute goes open; its pieces follow the reply.
    if (rc == ORVEX_NEED_DATA && streamingLOBs_) continue;
    if (rc == ORVEX_NEED_DATA) {
      itemErrors().setRuntimeError(*this, RuntimeError::FEATURE_NOT_IMPLEMENTED,
                                   "LOB data at execute", "prepared_statement_lobs.cpp",
                                   static_cast<std::int32_t>(__LINE__));
      return ORVEX_NOT_OK;
    }
  }
  return ORVEX_OK;
}

ORVEX_Retcode PreparedStatement::sendWriteLOBRequest(Conversion::WriteLOB* only, bool forPutData,
                                                     bool closeAtEnd, bool& more,
                                                     PieceOfValue* piece) noexcept {
  const Session::StatementRoles& c = connection();
  MethodTraceScope trace(c.home.traceRuntime(), "PreparedStatement::sendWriteLOBRequest");
  more = false;
  RequestPacket packet(c.home.traceRuntime(), c.home.getAllocator());
  if (const std::int32_t rc = c.requests.getRequestPacket(packet, itemErrors(), 0); rc != 0) {
    return trace.returns(static_cast<ORVEX_Retcode>(rc));
  }
  P::RequestSegment segment =
      packet.addSegment(WRITELOB, c.settings.sessionSettings().autoCommit, false,
                        c.requests.packetConnection(), lobConnectionId_, 0, false);
  if (!segment.isValid()) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_REQUEST_PACKET);
    return trace.returns(ORVEX_NOT_OK);
  }
  P::Part part = segment.addPart(P::partKindCode(P::PartKind::WRITELOB_REQUEST));
  if (!part.isValid()) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_REQUEST_PACKET);
    return trace.returns(ORVEX_NOT_OK);
  }
  // Large binary pieces stay in the application's buffer until the
  // request is sent, where the connection can send them so.
  P::WriteLOBRequestPart entries(
      part, c.requests.sendsBorrowedBytes() ? &packet.borrowedBytes() : nullptr);
  const LOBItem item(*this, itemErrors());
  bool any = false;
  for (std::size_t i = 0; i < getWriteLOBCount(); ++i) {
    Conversion::WriteLOB* lob = writeLOBAt(i);
    if (only != nullptr && lob != only) continue;
    if (only == nullptr &&
        (lob->isFinished() || isLOBHandleHostType(lob->getHostType()) || lob->isDataAtExecute())) {
      continue;
    }
    lob->resetRequestOffset();
    bool full = false;
    ORVEX_Retcode rc = ORVEX_OK;
    if (piece != nullptr) {
      const std::int32_t entriesBefore = entries.getArgumentCount();
      std::int64_t length = piece->length;
      piece->consumed = 0;
      rc = piece->translator->putData(entries, *piece->item, piece->hostType, piece->data, &length,
                                      piece->length, &piece->consumed);
      full = entries.getArgumentCount() == entriesBefore;
      if (rc != ORVEX_OK && rc != ORVEX_DATA_TRUNC) return trace.returns(rc);
    } else {
      rc = lob->transferStream(entries, item, closeAtEnd, forPutData, &full);
    }
    if (rc == ORVEX_NOT_OK) return trace.returns(rc);
    if (rc == ORVEX_DATA_TRUNC) more = true;
    if (!full) any = true;
    if (rc == ORVEX_DATA_TRUNC) break;  // the request is full
  }
  if (!any) {
    // Not even one entry header fits a request of the packet size.
    itemErrors().setRuntimeError(*this, RuntimeError::NO_SPACE_IN_REQUEST_PACKET);
    return trace.returns(ORVEX_NOT_OK);
  }
  segment.closePart(part);
  ReplyPacket reply;
  const std::uint32_t flags = EXECUTE_FLAGS;
  ORVEX_Retcode rc =
      c.requests.sqlaexecute(lobConnectionId_, packet, reply, flags, itemErrors(), false, false);
  if (itemErrors().hasError()) rc = retcodeFromError(itemErrors());
  return trace.returns(rc);
}

ORVEX_Retcode PreparedStatement::handleLOBWrite(ReplyPacket& reply,
                                                std::int32_t connectionId) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "PreparedStatement::handleLOBWrite");
  std::size_t unfinished = 0;
  for (std::size_t i = 0; i < getWriteLOBCount(); ++i) {
    if (!writeLOBAt(i)->isFinished()) ++unfinished;
  }
  if (unfinished == 0) return trace.returns(ORVEX_OK);
  lobConnectionId_ = connectionId;
  const ReplySegment segment = reply.getFirstSegment(&connection().requests.packetConnection());
  const P::Part part = segment.findPart(P::partKindCode(P::PartKind::WRITELOB_REPLY));
  if (!part.isValid()) {
    itemErrors().setRuntimeError(*this, RuntimeError::MISSING_LOB_LOCATOR);
    return trace.returns(ORVEX_NOT_OK);
  }
  // The ids, one after the other, as far as the count and the part's
  // bytes go.
  const auto count = static_cast<std::uint32_t>(std::max(0, part.getArgumentCount()));
  const std::uint32_t ids = std::min(count, part.getReadableLength() / kLocatorSize);
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < getWriteLOBCount(); ++i) {
    Conversion::WriteLOB* lob = writeLOBAt(i);
    if (lob->isFinished()) continue;
    if (next >= ids) {
      itemErrors().setRuntimeError(*this, RuntimeError::NO_LOB_LOCATOR_FOR_INDEX,
                                   static_cast<std::int32_t>(next));
      return trace.returns(ORVEX_NOT_OK);
    }
    lob->assignLocator(part.getDataAt(next * kLocatorSize), connectionId);
    ++next;
  }
  if (next < ids) {
    itemErrors().setRuntimeError(*this, RuntimeError::TOO_MANY_LOB_LOCATORS,
                                 static_cast<std::int32_t>(ids));
    return trace.returns(ORVEX_NOT_OK);
  }
  bool more = true;
  while (more) {
    bool pending = false;
    for (std::size_t i = 0; i < getWriteLOBCount(); ++i) {
      const Conversion::WriteLOB* lob = writeLOBAt(i);
      if (!lob->isFinished() && !isLOBHandleHostType(lob->getHostType()) &&
          !lob->isDataAtExecute()) {
        pending = true;
      }
    }
    if (!pending) break;
    const ORVEX_Retcode rc = sendWriteLOBRequest(nullptr, false, true, more);
    if (rc != ORVEX_OK) return trace.returns(rc);
    more = true;
  }
  return trace.returns(ORVEX_OK);
}

ORVEX_Retcode PreparedStatement::putPiece(LOB& lob, const void* data,
                                          const std::int64_t* lengthIndicator,
                                          std::int32_t encoding) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "PreparedStatement::putData(LOB)");
  clearItemErrors();
  Conversion::WriteLOB* writeLOB = getWriteLOB(lob.getIndex(), lob.getRow());
  if (writeLOB == nullptr || !writeLOB->hasLocator()) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_LOB);
    return trace.returns(ORVEX_NOT_OK);
  }
  const LOBItem item(*this, itemErrors());
  const std::uint64_t length = lengthIndicator != nullptr && *lengthIndicator > 0
                                   ? static_cast<std::uint64_t>(*lengthIndicator)
                                   : 0;
  const ORVEX_Retcode set =
      encoding == 0
          ? writeLOB->setData(data, lengthIndicator, length, false, item)
          : writeLOB->setData_encoding(data, lengthIndicator, length, false, encoding, item);
  if (set != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
  bool more = true;
  while (more) {
    const ORVEX_Retcode rc = sendWriteLOBRequest(writeLOB, true, false, more);
    if (rc != ORVEX_OK) return trace.returns(rc);
  }
  return trace.returns(ORVEX_OK);
}

ORVEX_Retcode PreparedStatement::putData(LOB& lob, const void* data,
                                         const std::int64_t* lengthIndicator,
                                         ORVEX_StringEncodingType::Encoding encoding) {
  return putPiece(lob, data, lengthIndicator, encoding);
}

ORVEX_Retcode PreparedStatement::putData(LOB& lob, const void* data,
                                         const std::int64_t* lengthIndicator) {
  return putPiece(lob, data, lengthIndicator, 0);
}

ORVEX_Retcode PreparedStatement::closeLOB(LOB* lob) {
  MethodTraceScope trace(connection().home.traceRuntime(), "PreparedStatement::closeLOB");
  if (lob == nullptr) return trace.returns(ORVEX_NOT_OK);
  if (lob->getWriteHost() == nullptr) return trace.returns(closeOutputLOB(*lob));
  Conversion::WriteLOB* writeLOB = getWriteLOB(lob->getIndex(), lob->getRow());
  if (writeLOB == nullptr || writeLOB->isFinished()) return trace.returns(ORVEX_OK);
  if (!writeLOB->hasLocator()) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_LOB);
    return trace.returns(ORVEX_NOT_OK);
  }
  const LOBItem item(*this, itemErrors());
  static constexpr std::int64_t kEmpty = 0;
  if (writeLOB->setData(nullptr, &kEmpty, 0, false, item) != ORVEX_OK) {
    return trace.returns(ORVEX_NOT_OK);
  }
  bool more = false;
  return trace.returns(sendWriteLOBRequest(writeLOB, true, true, more));
}

}  // namespace ORVEX
