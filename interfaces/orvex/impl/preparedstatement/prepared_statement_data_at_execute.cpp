// Data at execute: an execution whose bound indicators ask for values at
// execute time (DATA AT EXEC, or -100 and below) answers ORVEX_NEED_DATA;
// the application then takes each such parameter in row and parameter
// order with nextParameter and hands its value over in pieces with putData.
// The pieces are collected on the statement's allocator and sent, as one
// value of the bound host type, when nextParameter finds no parameter left.
//
// The LOB values are asked for after all other values, whatever the
// statement (a query and a procedure call too). Their pieces are collected
// as well while they stay small: once they hold more than a request
// packet, the execution goes with the LOB values from the current one on
// left open, and each piece from then on goes to the server in WRITELOB
// requests as putData hands it over, through the parameter's translator,
// so that no large value is held whole. The execution's reply (its result
// sets and output parameters too) comes before those pieces; nextParameter
// ends the streamed value before it and, after the last one, answers the
// execution's result.
//
// The pieces of a parameter bound with a LOB host type are the value's
// data (BLOB bytes, the CLOBs' characters), as for the binary and
// character host types.
#include <cstring>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/lob/write_lob.h"
#include "interfaces/orvex/impl/lob_exchange/lob_value_reads.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/trace/host_type_size.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/exception.h"

namespace ORVEX {

namespace {

// The zero unit of a zero-terminated piece of `hostType`.
std::int64_t terminatedLength(const void* data, std::int32_t hostType) noexcept {
  std::size_t unit = 1;
  if (hostType == ORVEX_HOSTTYPE_UCS2_BE || hostType == ORVEX_HOSTTYPE_UCS2_LE) unit = 2;
  if (hostType == ORVEX_HOSTTYPE_UCS4_BE || hostType == ORVEX_HOSTTYPE_UCS4_LE) unit = 4;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::int64_t n = 0;
  for (;; n += static_cast<std::int64_t>(unit)) {
    bool zero = true;
    for (std::size_t i = 0; i < unit; ++i)
      zero = zero && bytes[n + static_cast<std::int64_t>(i)] == 0;
    if (zero) return n;
  }
}

}  // namespace

std::int32_t PreparedStatement::suppliedHostType(std::int32_t hostType) noexcept {
  const std::int32_t pieces = lobPieceHostType(hostType);
  return pieces != 0 ? pieces : hostType;
}

ORVEX_Retcode PreparedStatement::nextParameterByIndex(std::int32_t& index,
                                                      void*& address) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(),
                         "PreparedStatement::nextParameterByIndex");
  clearItemErrors();
  if (!dataAtExecute_) {
    itemErrors().setRuntimeError(*this, RuntimeError::NO_DATA_FOR_EXECUTION_EXPECTED);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (currentSupplied_ > 0 && supplied_[currentSupplied_ - 1].streamed) {
    // The streamed value before ends here.
    if (streamPiece(supplied_[currentSupplied_ - 1], nullptr, 0, true) != ORVEX_OK) {
      endDataAtExecute();
      return trace.returns(ORVEX_NOT_OK);
    }
  }
  if (currentSupplied_ < supplied_.size()) {
    const SuppliedValue& v = supplied_[currentSupplied_++];
    index = static_cast<std::int32_t>(v.parameter);
    address = bindings_[v.parameter - 1].valueAt(static_cast<std::int64_t>(v.row),
                                                 static_cast<std::int64_t>(bindingType_));
    return trace.returns(ORVEX_NEED_DATA);
  }
  if (streamingLOBs_) {
    const ORVEX_Retcode rc = streamedExecuteResult_;
    endDataAtExecute();
    return trace.returns(rc);
  }
  return trace.returns(sendExecute());
}

void PreparedStatement::endDataAtExecute() noexcept {
  supplied_.clear();
  dataAtExecute_ = false;
  currentSupplied_ = 0;
  collectedLOBBytes_ = 0;
  streamingLOBs_ = false;
  streamedExecuteResult_ = ORVEX_OK;
}

ORVEX_Retcode PreparedStatement::startStreamingLOBs(std::size_t from) noexcept {
  for (std::size_t i = from; i < supplied_.size(); ++i) supplied_[i].streamed = supplied_[i].lob;
  streamingLOBs_ = true;
  const ORVEX_Retcode rc = sendExecute();
  if (rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) {
    endDataAtExecute();
    return rc;
  }
  streamedExecuteResult_ = rc;
  SuppliedValue& v = supplied_[from];
  const ORVEX_Retcode sent = streamPiece(v, v.bytes.data(), v.bytes.size(), false);
  zqtc::vector<std::uint8_t> none(connection().home.getAllocator());
  v.bytes.swap(none);  // the collected pieces are freed
  if (sent != ORVEX_OK) endDataAtExecute();
  return sent;
}

ORVEX_Retcode PreparedStatement::streamPiece(const SuppliedValue& v, const void* data,
                                             std::uint64_t length, bool last) noexcept {
  Conversion::WriteLOB* lob =
      getWriteLOB(static_cast<std::int32_t>(v.parameter), static_cast<std::int64_t>(v.row) + 1);
  if (lob == nullptr || !lob->hasLocator()) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_LOB);
    return ORVEX_NOT_OK;
  }
  if (lob->isFinished() || (length == 0 && !last)) return ORVEX_OK;
  const LOBItem item(*this, itemErrors());
  const std::int32_t hostType = bindings_[v.parameter - 1].hostType;
  Conversion::Translator* translator = parseInfo_->parameters().getTranslator(v.parameter);
  if (length > 0 && translator != nullptr && hostType != ORVEX_HOSTTYPE_UCS4_BE &&
      hostType != ORVEX_HOSTTYPE_UCS4_LE) {
    // Request by request, as much of the piece as each takes.
    const Conversion::ConnectionSettings settings = translatorSettings();
    Conversion::TranslatorItem pieceItem(*this, itemErrors(), connection().home.getAllocator(),
                                         settings);
    pieceItem.setLOBOwner(this, 0);
    pieceItem.setWriteLOB(lob);
    PieceOfValue piece;
    piece.translator = translator;
    piece.item = &pieceItem;
    piece.hostType = hostType;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::uint64_t done = 0; done < length;) {
      piece.data = bytes + done;
      piece.length = static_cast<std::int64_t>(length - done);
      bool more = false;
      const ORVEX_Retcode rc = sendWriteLOBRequest(lob, true, false, more, &piece);
      if (rc != ORVEX_OK) return rc;
      if (!more) break;
      done += static_cast<std::uint64_t>(piece.consumed);
    }
    if (!last) return ORVEX_OK;
    length = 0;
  }
  // The UCS-4 host types have no append operation: their pieces go to the
  // WriteLOB as they are. The end of a value is an empty last piece.
  const auto n = static_cast<std::int64_t>(length);
  if (lob->setData(data, &n, length, false, item) != ORVEX_OK) return ORVEX_NOT_OK;
  bool more = true;
  while (more) {
    const ORVEX_Retcode rc = sendWriteLOBRequest(lob, true, last, more);
    if (rc != ORVEX_OK) return rc;
  }
  return ORVEX_OK;
}

ORVEX_Retcode PreparedStatement::nextParameter(std::int16_t& index, void*& address) noexcept {
  std::int32_t wide = 0;
  const ORVEX_Retcode rc = nextParameterByIndex(wide, address);
  if (rc == ORVEX_NOT_OK) return rc;
  if (wide > INT16_MAX) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_PARAMETER_INDEX);
    return ORVEX_NOT_OK;
  }
  index = static_cast<std::int16_t>(wide);
  return rc;
}

ORVEX_Retcode PreparedStatement::putData(const void* data, const std::int64_t* indicator) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "PreparedStatement::putData");
  clearItemErrors();
  if (!dataAtExecute_ || currentSupplied_ == 0) {
    itemErrors().setRuntimeError(*this, RuntimeError::NO_DATA_FOR_EXECUTION_EXPECTED);
    return trace.returns(ORVEX_NOT_OK);
  }
  SuppliedValue& v = supplied_[currentSupplied_ - 1];
  const Conversion::Parameter& b = bindings_[v.parameter - 1];
  const auto parameter = static_cast<std::int32_t>(v.parameter);
  // A LOB host type's pieces are data, not LOB variables.
  const bool lobHostType = isLOBHandleHostType(b.hostType);
  std::int64_t length =
      indicator != nullptr ? *indicator : (lobHostType ? b.bufferLength : b.getBytesLength());
  if (const std::int64_t fixed = lobHostType ? 0 : fixedHostTypeSize(b.hostType);
      fixed != 0 && length >= 0) {
    length = fixed;
  }
  if (v.streamed && (length == Conversion::NULL_DATA || length == Conversion::DEFAULT_PARAM)) {
    // The execution went with the value open: it can only grow.
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_LENGTH_OR_INDICATOR, parameter);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (length == Conversion::NULL_DATA) {
    if (v.hasData) {
      itemErrors().setRuntimeError(*this, RuntimeError::CONCATENATE_TO_NULL_OR_DEFAULT, parameter);
      return trace.returns(ORVEX_NOT_OK);
    }
    v.isNull = true;
    return trace.returns(ORVEX_OK);
  }
  if (v.isNull || length == Conversion::DEFAULT_PARAM) {
    itemErrors().setRuntimeError(*this, RuntimeError::CONCATENATE_TO_NULL_OR_DEFAULT, parameter);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (length != Conversion::NTS && length < 0) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_LENGTH_OR_INDICATOR, parameter);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (data == nullptr && length != 0) {
    itemErrors().setRuntimeError(*this, RuntimeError::PARAMETER_NULL_POINTER, parameter);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (length == Conversion::NTS) {
    length = data != nullptr ? terminatedLength(data, suppliedHostType(b.hostType)) : 0;
  }
  if (v.streamed) {
    v.hasData = true;
    const ORVEX_Retcode rc = streamPiece(v, data, static_cast<std::uint64_t>(length), false);
    if (rc != ORVEX_OK) endDataAtExecute();
    return trace.returns(rc);
  }
  try {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (length > 0) v.bytes.insert(v.bytes.end(), bytes, bytes + length);
  } catch (const zqtc::exception&) {
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  v.hasData = true;
  if (v.lob) {
    collectedLOBBytes_ += static_cast<std::uint64_t>(length);
    if (collectedLOBBytes_ > connection().requests.packetSize()) {
      return trace.returns(startStreamingLOBs(currentSupplied_ - 1));
    }
  }
  return trace.returns(ORVEX_OK);
}

}  // namespace ORVEX
