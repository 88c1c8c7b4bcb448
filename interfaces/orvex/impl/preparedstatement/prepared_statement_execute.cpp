// Execution: the checks of the bindings, the EXECUTE request with its
// STATEMENTID and PARAMETERS parts (one row of fields per parameter row,
// each written by its parameter's translator), the reply read into the
// statement's results, the row counts and the output parameters.
//
// Packet growth: a translator answers ORVEX_BUFFER_FULL (5) when its field
// does not fit, leaving the row as it was; the request packet then grows
// (doubling, at most to the connection's packet size limit, which ends the
// execution with runtime error 211) and the same field is written again.
//
// SQL trace: before the first row of the request the lines
// "INPUT PARAMETERS: ", "APPLICATION", the value heading and "ROWNO: 1";
// then "ROWNO: " and the row number for every tenth row and the last; and
// the value row of every input parameter of every row.
//
// Row status of an array execution: every row starts as failed and takes
// the count the server sent for it in ROWSAFFECTED, also in a reply that
// reports errors, so that a row the server did not report stays failed.
#include <algorithm>
#include <optional>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/preparedstatement/traced_parameter_binding.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/protocol/request_segment.h"
#include "interfaces/orvex/impl/resultset/cursor_attributes.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/resultset/retcode_from_error.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/translators/column_writer.h"
#include "interfaces/orvex/impl/translators/translator_factory.h"
#include "zqt/base/exception.h"

namespace ORVEX {

namespace P = Communication::Protocol;

namespace {

constexpr std::uint8_t EXECUTE = 13;
constexpr std::uint64_t MIN_GROWTH = 65536;
// A communication failure after which the connection reconnected.
constexpr std::int32_t SESSION_RECONNECTED_CODE = -10108;
constexpr int MAX_RESENDS = 3;
// A value of length 0 still needs an address the translators accept.
constexpr std::uint8_t EMPTY_VALUE[1] = {0};

bool isDataAtExecute(const std::int64_t* indicator) noexcept {
  return indicator != nullptr &&
         (*indicator == Conversion::DATA_AT_EXEC || *indicator <= Conversion::DATA_AT_EXEC_OFFSET);
}

}  // namespace

ORVEX_Retcode PreparedStatement::dispatchExecute() noexcept { return execute(false); }

ORVEX_Retcode PreparedStatement::checkBindings() noexcept {
  if (parseInfo_ == nullptr) {
    itemErrors().setRuntimeError(*this, RuntimeError::NO_PREPARED_SQL_COMMAND);
    return ORVEX_NOT_OK;
  }
  TranslatorArray& parameters = parseInfo_->parameters();
  for (std::uint32_t i = 1; i <= parameters.size(); ++i) {
    if (!parseInfo_->isInputParameter(i)) continue;
    if (getParameterBinding(i) == nullptr) {
      itemErrors().setRuntimeError(*this, RuntimeError::PARAMETER_NOT_BOUND,
                                   static_cast<std::int32_t>(i));
      return ORVEX_NOT_OK;
    }
  }
  return ORVEX_OK;
}

bool PreparedStatement::collectDataAtExecute() {
  TranslatorArray& parameters = parseInfo_->parameters();
  const std::uint64_t rows = getRowArraySize();
  // Only an indicator asks for data at execute: a look at each input
  // parameter's indicators, one parameter at a time, finds the common
  // execution without any.
  bool asked = false;
  for (std::uint32_t i = 1; i <= parameters.size() && !asked; ++i) {
    if (!parseInfo_->isInputParameter(i) || bindings_[i - 1].lengthIndicator == nullptr) continue;
    const Conversion::Parameter& b = bindings_[i - 1];
    for (std::uint64_t row = 0; row < rows && !asked; ++row) {
      asked = isDataAtExecute(
          b.indicatorAt(static_cast<std::int64_t>(row), static_cast<std::int64_t>(bindingType_)));
    }
  }
  if (!asked) return false;
  // The LOB values come last: the execution can go once every other value
  // is in, and their pieces after it.
  for (const bool lobPass : {false, true}) {
    for (std::uint64_t row = 0; row < rows; ++row) {
      for (std::uint32_t i = 1; i <= parameters.size(); ++i) {
        if (!parseInfo_->isInputParameter(i)) continue;
        const Conversion::Parameter& b = bindings_[i - 1];
        if (!isDataAtExecute(b.indicatorAt(static_cast<std::int64_t>(row),
                                           static_cast<std::int64_t>(bindingType_)))) {
          continue;
        }
        const Conversion::Translator* t = parameters.getTranslator(i);
        const bool lob = t != nullptr && Conversion::isLOBTypeCode(t->getTypeCode());
        if (lob != lobPass) continue;
        supplied_.push_back(SuppliedValue(connection().home.getAllocator()));
        SuppliedValue& v = supplied_[supplied_.size() - 1];
        v.parameter = i;
        v.row = row;
        v.lob = lob;
      }
    }
  }
  return !supplied_.empty();
}

const PreparedStatement::SuppliedValue* PreparedStatement::suppliedValue(
    std::uint32_t index, std::uint64_t row) const noexcept {
  if (!dataAtExecute_) return nullptr;
  for (const SuppliedValue& v : supplied_) {
    if (v.parameter == index && v.row == row) return &v;
  }
  return nullptr;
}

ORVEX_Retcode PreparedStatement::execute(bool onlyPutTableParameters) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "PreparedStatement::execute");
  clearItemErrors();
  if (onlyPutTableParameters) {
    itemErrors().setRuntimeError(*this, RuntimeError::FEATURE_NOT_IMPLEMENTED,
                                 "PreparedStatement::putTableParameters", "prepared statement",
                                 static_cast<std::int32_t>(0));
    return trace.returns(ORVEX_NOT_OK);
  }
  if (resetResults(true) != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
  releaseLOBParameters();
  outputRow_.clear();
  hasOutputRow_ = false;
  endDataAtExecute();
  if (checkBindings() != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
  try {
    if (collectDataAtExecute()) {
      dataAtExecute_ = true;
      return trace.returns(ORVEX_NEED_DATA);
    }
  } catch (const zqtc::exception&) {
    supplied_.clear();
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (splitsBatch()) return trace.returns(executeBatch2());
  return trace.returns(sendExecute());
}

ORVEX_Retcode PreparedStatement::sendExecute() noexcept {
  const Session::StatementRoles& c = connection();
  MethodTraceScope trace(c.home.traceRuntime(), "PreparedStatement::sendExecute");
  const std::uint64_t rows = getRowArraySize();
  if (rows > 1) {
    for (std::uint64_t r = 0; r < rows; ++r) setRowStatus(r, -3);
  }
  std::int32_t id = parseInfo_->preparedConnectionId();
  // One row goes to the server that holds its partition, or its table; the
  // rows of an array that is not split all go where the statement was
  // prepared.
  if (rows == 1) {
    bool failed = false;
    if (const std::int32_t routed = routeOfFirstRow(failed); routed != 0) {
      id = routed;
    } else if (failed) {
      return trace.returns(ORVEX_NOT_OK);
    }
  }
  ORVEX_Retcode rc = ORVEX_NOT_OK;
  bool reprepared = false;
  int resent = 0;
  // In implicit XA mode the execution is active in the server's implicit
  // distributed transaction, and joins it on a join candidate: a PREPARE
  // sent there carries the transaction id.
  using Session::TransactionView;
  const bool implicitXA = c.transaction.isImplicitXAMode();
  if (implicitXA) c.transaction.setImplicitXAState(TransactionView::IMPLICIT_XA_ACTIVE);
  try {
    if (id == 0) id = c.transaction.primaryConnectionForStatement();
    if (implicitXA && c.transaction.isXAJoinCandidate(id)) {
      c.transaction.setImplicitXAState(TransactionView::IMPLICIT_XA_JOINING);
    }
    for (;;) {
      Session::StatementId statement = parseInfo_->getStatementId(id);
      if (statement.id == 0) {
        // Prepared on another physical connection only: prepare it here.
        rc = executePrepare(*parseInfo_, id, false);
        if (rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) break;
        statement = parseInfo_->getStatementId(id);
      }
      RequestPacket packet(c.home.traceRuntime(), c.home.getAllocator());
      if (c.requests.getRequestPacket(packet, itemErrors(), 0) != 0) {
        rc = ORVEX_NOT_OK;
        break;
      }
      const StatementSettings& settings = c.settings.sessionSettings();
      const bool autoCommit = settings.autoCommit;
      const std::int64_t timeout =
          settings.queryTimeoutSupported ? std::int64_t{getQueryTimeout()} : 0;
      P::RequestSegment segment =
          packet.addSegment(EXECUTE, autoCommit, parseInfo_->isScrollable(),
                            c.requests.packetConnection(), id, timeout, false);
      if (!segment.isValid()) {
        itemErrors().setRuntimeError(*this, RuntimeError::INVALID_REQUEST_PACKET);
        rc = ORVEX_NOT_OK;
        break;
      }
      addHoldabilityCommandOptions(segment);
      if (segment.addStatementIDPart(statement.id) != 0) {
        itemErrors().setRuntimeError(*this, RuntimeError::NO_SPACE_IN_REQUEST_PACKET);
        rc = ORVEX_NOT_OK;
        break;
      }
      rc = ORVEX_OK;
      if (parseInfo_->inputParameterCount() > 0) {
        P::Part part = segment.addParametersPart();
        if (!part.isValid()) {
          itemErrors().setRuntimeError(*this, RuntimeError::NO_SPACE_IN_REQUEST_PACKET);
          rc = ORVEX_NOT_OK;
          break;
        }
        rc = fillParameters(packet, segment, part);
        if (rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) break;
        segment.closePart(part);
      }
      if (!addCommandInfo(segment, itemErrors())) {
        rc = ORVEX_NOT_OK;
        break;
      }
      segment.setCommit(autoCommit ? 1 : 0);
      const bool converterWarning = rc == ORVEX_SUCCESS_WITH_INFO;
      ReplyPacket reply;
      rc = c.requests.sqlaexecute(id, packet, reply, EXECUTE_FLAGS, itemErrors(), false, true);
      recordSend(autoCommit);
      if (rc != ORVEX_OK && itemErrors().getErrorCode() == SESSION_RECONNECTED_CODE &&
          resent < MAX_RESENDS && c.requests.allowsStatementRetry()) {
        // The session was connected anew: the same rows once more on the
        // transaction's primary, prepared there first when the statement
        // is not yet.
        ++resent;
        reply.release();
        releaseLOBParameters();  // the values go again from their start
        id = c.transaction.primaryConnectionForStatement();
        if (id == 0) break;  // the reconnect's error stands
        clearItemErrors();
        continue;
      }
      if (rc != ORVEX_OK && !reprepared &&
          itemErrors().getErrorCode() == STATEMENT_REPREPARE_CODE) {
        // The server wants the statement prepared again: once, then the
        // same rows are sent anew.
        reprepared = true;
        reply.release();
        releaseLOBParameters();
        clearItemErrors();
        rc = executePrepare(*parseInfo_, id, false);
        if (rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) break;
        continue;
      }
      if (itemErrors().hasError()) rc = retcodeFromError(itemErrors());
      // Rows of stream parameters travel in round trips of their own; the
      // execution's reply comes after the last.
      if ((rc == ORVEX_OK || rc == ORVEX_SUCCESS_WITH_INFO) &&
          carriesBRISCStreams(reply.getFirstSegment(&c.requests.packetConnection()))) {
        rc = handleBRISCStreams(reply, id);
        if (rc == ORVEX_OK && itemErrors().hasError()) rc = retcodeFromError(itemErrors());
      }
      if (rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) {
        // The rows the server reported on stand in the row status.
        const ReplySegment segmentOfReply = reply.getFirstSegment(&c.requests.packetConnection());
        if (segmentOfReply.isValid() && rows > 1) {
          P::PartCursor parts(segmentOfReply);
          while (parts.next()) {
            if (parts.part().getPartKind() == P::partKindCode(P::PartKind::ROWSAFFECTED)) {
              setRowsAffected(parts.part());
            }
          }
        }
        parseStatementContext(reply);
        break;
      }
      const ORVEX_Retcode read = readExecuteReply(reply);
      if (read != ORVEX_OK) rc = read;
      if ((rc == ORVEX_OK || rc == ORVEX_SUCCESS_WITH_INFO) && getWriteLOBCount() > 0) {
        const ORVEX_Retcode lobs = handleLOBWrite(reply, reply.getPhysicalConnectionId());
        if (lobs != ORVEX_OK) rc = lobs;
      }
      if (rc == ORVEX_OK && converterWarning) rc = ORVEX_SUCCESS_WITH_INFO;
      // The output row stays where the reply holds it (output_row.h).
      if (!outputRow_.keep(reply)) {
        hasOutputRow_ = false;
        itemErrors().addMemoryAllocationFailed(1);
        rc = ORVEX_NOT_OK;
      }
      if ((rc == ORVEX_OK || rc == ORVEX_SUCCESS_WITH_INFO) && hasOutputRow_) {
        const ORVEX_Retcode filled = fillOutputBindings();
        if (filled != ORVEX_OK && (filled != ORVEX_SUCCESS_WITH_INFO || rc == ORVEX_OK)) {
          rc = filled;
        }
      }
      break;
    }
  } catch (const zqtc::exception& e) {
    itemErrors().setFromException(*this, e, RuntimeError::UNHANDLED_EXCEPTION);
    rc = ORVEX_NOT_OK;
  }
  if (implicitXA) c.transaction.setImplicitXAState(TransactionView::IMPLICIT_XA_NONE);
  c.transaction.clearXAJoinCandidates();
  // LOB values still to come keep the exchange open.
  if (!streamingLOBs_) endDataAtExecute();
  return trace.returns(rc);
}

bool PreparedStatement::growParameters(RequestPacket& packet, P::RequestSegment& segment,
                                       P::ParametersPart& fields) noexcept {
  const Session::StatementRoles& c = connection();
  const std::uint64_t current = packet.getSize();
  const std::uint64_t limit = c.requests.packetConnection().getPacketSizeLimit();
  if (current >= limit) {
    itemErrors().setRuntimeError(*this, RuntimeError::REQUEST_PACKET_TOO_LARGE);
    return false;
  }
  const std::uint64_t needed = std::min(std::max(current, MIN_GROWTH), limit - current);
  const P::ParametersPart kept = fields;
  std::uint8_t* position = fields.getHeader();
  if (packet.resizePacket(segment, &position, needed, c.requests.packetConnection(),
                          itemErrors()) != 0) {
    return false;
  }
  fields = P::ParametersPart(P::Part(position, packet.getBuffer() + packet.getSize()));
  fields.usedLength = kept.usedLength;
  fields.lastValueStart = kept.lastValueStart;
  fields.lastValueLength = kept.lastValueLength;
  return true;
}

ORVEX_Retcode PreparedStatement::fillParameters(RequestPacket& packet, P::RequestSegment& segment,
                                                P::Part& part, std::uint32_t leftOut) {
  const Session::StatementRoles& c = connection();
  const Conversion::ConnectionSettings settings = translatorSettings();
  Conversion::TranslatorItem item(*this, itemErrors(), c.home.getAllocator(), settings);
  item.setLOBOwner(this, 0);
  TranslatorArray& parameters = parseInfo_->parameters();
  const std::uint32_t count = parameters.size();
  const std::uint64_t rows = getRowArraySize();
  const auto rowSize = static_cast<std::int64_t>(bindingType_);
  P::ParametersPart fields(part);
  bool warning = false;
  const bool traced = TraceSwitches::isOn(TraceSwitches::SQL_ANY);
  // The first 64 parameters are looked at once for all rows: which are
  // LOBs, and for each other input parameter its column writer, which
  // takes every value when none is supplied at execute. (A later
  // parameter is looked at at each value.)
  constexpr std::uint32_t KNOWN_COLUMNS = 64;
  const std::uint32_t known = std::min(count, KNOWN_COLUMNS);
  std::uint64_t lobColumns = 0;
  std::optional<Conversion::ColumnWriter> writers[KNOWN_COLUMNS];
  for (std::uint32_t i = 1; i <= known; ++i) {
    Conversion::Translator* t = parameters.getTranslator(i);
    if (t == nullptr) continue;
    if (Conversion::isLOBTypeCode(t->getTypeCode())) {
      lobColumns |= std::uint64_t{1} << (i - 1);
    } else if (!dataAtExecute_ && t->getMode() != Conversion::PARAMETER_MODE_OUT && i != leftOut) {
      writers[i - 1].emplace(*t, bindings_[i - 1], rowSize);
    }
  }
  // A statement of one parameter whose values are copied as they are:
  // its rows are written as runs, as many at a time as fit the part.
  Conversion::ColumnWriter* const runs =
      count == 1 && !traced && writers[0].has_value() ? &*writers[0] : nullptr;
  for (std::uint64_t row = 0; row < rows; ++row) {
    if (runs != nullptr && fields.usedLength == 0) {
      const std::uint64_t n = runs->writeRun(fields, static_cast<std::int64_t>(row), rows - row);
      if (n > 0) {
        if (fields.extendLength(fields.usedLength) != 0) {
          itemErrors().setRuntimeError(*this, RuntimeError::NO_SPACE_IN_REQUEST_PACKET);
          return ORVEX_NOT_OK;
        }
        fields.usedLength = 0;
        fields.addArgumentCount(static_cast<std::uint32_t>(n));
        row += n;
        if (row == rows) break;
      }
    }
    if (traced) traceRowNumber(row + 1, rows);
    for (std::uint32_t i = 1; i <= count; ++i) {
      ORVEX_Retcode rc = ORVEX_OK;
      if (i <= known && writers[i - 1].has_value()) {
        Conversion::ColumnWriter& writer = *writers[i - 1];
        while ((rc = writer.write(fields, item, static_cast<std::int64_t>(row))) ==
               ORVEX_BUFFER_FULL) {
          if (!growParameters(packet, segment, fields)) return ORVEX_NOT_OK;
        }
        if (traced) {
          traceInputValue(i, bindings_[i - 1], rc, static_cast<std::int64_t>(row), rowSize, false,
                          writer.translator().isEncrypted());
        }
        if (rc == ORVEX_SUCCESS_WITH_INFO) {
          warning = true;
        } else if (rc != ORVEX_OK) {
          part = fields;
          return rc == ORVEX_NO_DATA_FOUND ? ORVEX_NOT_OK : rc;
        }
        continue;
      }
      Conversion::Translator* t = parameters.getTranslator(i);
      if (t == nullptr || t->getMode() == Conversion::PARAMETER_MODE_OUT || i == leftOut) continue;
      const Conversion::Parameter* binding = &bindings_[i - 1];
      Conversion::Parameter supplied;
      std::int64_t suppliedLength = 0;
      std::int64_t at = static_cast<std::int64_t>(row);
      std::int64_t step = rowSize;
      const SuppliedValue* v = suppliedValue(i, row);
      const bool collected = v != nullptr && !v->streamed;
      if (collected) {
        // The pieces putData collected, as one value of the host type of
        // the data.
        supplied.hostType = suppliedHostType(binding->hostType);
        supplied.data = v->bytes.empty() ? const_cast<std::uint8_t*>(EMPTY_VALUE)
                                         : const_cast<std::uint8_t*>(v->bytes.data());
        suppliedLength =
            v->isNull ? Conversion::NULL_DATA : static_cast<std::int64_t>(v->bytes.size());
        supplied.lengthIndicator = &suppliedLength;
        supplied.bufferLength = static_cast<std::int64_t>(v->bytes.size());
        supplied.numericScale = binding->numericScale;
        binding = &supplied;
        at = 0;
        step = 0;
      } else if (v != nullptr && suppliedHostType(binding->hostType) != binding->hostType) {
        // A value still to be put, of the data's host type.
        supplied = *binding;
        supplied.hostType = suppliedHostType(binding->hostType);
        binding = &supplied;
      }
      // A LOB value is its WriteLOB's, which writes the descriptor (NULL
      // and DEFAULT are fields of their own).
      const std::int64_t* indicator = binding->indicatorAt(at, step);
      const bool lobColumn = i <= KNOWN_COLUMNS ? ((lobColumns >> (i - 1)) & 1) != 0
                                                : Conversion::isLOBTypeCode(t->getTypeCode());
      const bool lobValue = lobColumn &&
                            (indicator == nullptr || (*indicator != Conversion::NULL_DATA &&
                                                      *indicator != Conversion::DEFAULT_PARAM));
      bool translated = false;
      for (;;) {
        if (!translated) rc = t->translateInput(fields, *binding, item, at, step);
        if (rc == ORVEX_OK && lobValue) {
          translated = true;
          item.setLOBRowSize(step);
          rc = addWriteLOB(*t, fields, *binding, item, at);
        }
        if (rc != ORVEX_BUFFER_FULL) break;
        if (!growParameters(packet, segment, fields)) return ORVEX_NOT_OK;
      }
      if (traced) {
        traceInputValue(i, *binding, rc, at, step, collected, t->isEncrypted());
      }
      if (rc == ORVEX_SUCCESS_WITH_INFO) {
        warning = true;
      } else if (rc != ORVEX_OK) {
        part = fields;
        return rc == ORVEX_NO_DATA_FOUND ? ORVEX_NOT_OK : rc;
      }
    }
    if (fields.extendLength(fields.usedLength) != 0) {
      itemErrors().setRuntimeError(*this, RuntimeError::NO_SPACE_IN_REQUEST_PACKET);
      return ORVEX_NOT_OK;
    }
    fields.usedLength = 0;
    fields.lastValueStart = 0;
    fields.lastValueLength = 0;
    fields.incrementArgumentCount();
  }
  if (getWriteLOBCount() > 0 && handleLOBsForExecute(fields) != ORVEX_OK) {
    part = fields;
    return ORVEX_NOT_OK;
  }
  part = fields;
  return warning ? ORVEX_SUCCESS_WITH_INFO : ORVEX_OK;
}

void PreparedStatement::traceRowNumber(std::uint64_t row, std::uint64_t rows) noexcept {
  if (row != 1 && row % 10 != 0 && row != rows) return;
  sqlTrace(connection().home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    if (row == 1) {
      out << "INPUT PARAMETERS: \nAPPLICATION\n" << VALUE_TRACE_HEADING << '\n';
    }
    out << "ROWNO: " << row << '\n';
  });
}

void PreparedStatement::traceInputValue(std::uint32_t index, const Conversion::Parameter& binding,
                                        ORVEX_Retcode rc, std::int64_t row, std::int64_t rowSize,
                                        bool supplied, bool encrypted) noexcept {
  sqlTrace(connection().home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    const TracedParameterBinding traced(binding);
    // A value supplied at execute is shown as it was put.
    const ParameterTraceRecord record{connection().home.traceRuntime(),
                                      static_cast<std::int32_t>(index),
                                      &traced,
                                      rc == ORVEX_DATA_TRUNC || rc == ORVEX_OVERFLOW ? rc : 0,
                                      true,
                                      supplied ? binding.lengthIndicator : nullptr,
                                      supplied ? binding.data : nullptr,
                                      row,
                                      rowSize,
                                      encrypted};
    traceParameterBindingOutput(out, record);
  });
}

ORVEX_Retcode PreparedStatement::readExecuteReply(ReplyPacket& reply) {
  const Session::StatementRoles& c = connection();
  const ReplySegment segment = reply.getFirstSegment(&c.requests.packetConnection());
  if (!segment.isValid()) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_REPLY_PACKET);
    return ORVEX_NOT_OK;
  }
  bool describe = false;
  TranslatorArray* columns = parseInfo_->getColumnCount() > 0 ? &parseInfo_->columns() : nullptr;
  const ORVEX_Retcode rc =
      parseResult(segment, &describe, reply.getPhysicalConnectionId(), columns);
  if (rc != ORVEX_OK && rc != ORVEX_NO_DATA_FOUND) return rc;
  P::PartCursor parts(segment);
  while (parts.next()) {
    const P::Part& part = parts.part();
    if (part.getPartKind() == P::partKindCode(P::PartKind::ROWSAFFECTED) && getRowArraySize() > 1) {
      setRowsAffected(part);
    } else if (part.getPartKind() == P::partKindCode(P::PartKind::OUTPUTPARAMETERS)) {
      // Taken with the reply once it is read (sendExecute).
      outputRow_.locate(part.getData(), part.getReadableLength());
      hasOutputRow_ = true;
      outputConnectionId_ = reply.getPhysicalConnectionId();
    }
  }
  return rc;
}

void PreparedStatement::setRowsAffected(const P::Part& part) noexcept {
  const std::uint64_t rows = getRowArraySize();
  const auto counts = static_cast<std::uint64_t>(std::max(0, part.getArgumentCount()));
  // The counts read in place; one that does not lie wholly in the readable
  // data reads as 0 (as Part::getInt4 reads it).
  const std::uint8_t* data = part.getData();
  const std::uint64_t readable = part.getReadableLength() / 4;
  rowsAffected() = -1;
  for (std::uint64_t r = 0; r < rows && r < counts; ++r) {
    setRowStatus(r, r < readable ? P::loadInt32(data + r * 4) : 0);
  }
}

}  // namespace ORVEX
