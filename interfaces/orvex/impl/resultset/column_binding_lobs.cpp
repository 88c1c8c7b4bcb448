// The bound LOB columns of a row set fetch. A LOB value is never converted
// from the row: the row brings its descriptor (and the first bytes), from
// which a ReadLOB is made and filed with the row set, so that a LOB handle
// handed out here reads through the row set as one getObject hands out
// does. What the row did not bring is read after the row pass, one value
// after the other, in READLOB round trips; nothing is written beyond the
// bound buffer length of a host variable.
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/lob/read_lob.h"
#include "interfaces/orvex/impl/lob_exchange/lob_round_trips.h"
#include "interfaces/orvex/impl/lob_exchange/lob_value_reads.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/row_data_cursor.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/trace/code_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/translators/translator.h"
#include "interfaces/orvex/impl/translators/translator_item.h"
#include "zqt/base/exception.h"

namespace ORVEX {

namespace {

// The length indicator value that asks for a kept-alive LOB handle.
constexpr std::int64_t KEEP_ALIVE_REQUEST = -7;

}  // namespace

ORVEX_Retcode ResultSet::fillLOBColumn(const RowDataCursor& rows, std::int32_t column,
                                       Conversion::Translator& translator, std::int64_t i,
                                       zqtc::vector<DeferredLOBRead>& deferred) noexcept {
  const Session::ItemRoles& c = connection();
  RowSet* rowSet = getRowSet();
  if (rowSet == nullptr) {
    itemErrors().addMemoryAllocationFailed(1);
    return ORVEX_NOT_OK;
  }
  ColumnBinding& binding = m_bindings[static_cast<std::size_t>(column - 1)];
  Conversion::TranslatorItem item(*this, itemErrors(), c.home.getAllocator(),
                                  lobTranslatorSettings());
  item.setLOBOwner(rowSet, getResultSetID().connectionId);
  bool protocolError = false;
  std::uint64_t length = 0;
  Conversion::ColumnData field;
  field.field = rows.getColumnData(column, protocolError, &length);
  field.length = length;
  if (field.field == nullptr) {
    if (protocolError) {
      itemErrors().setRuntimeError(*this, RuntimeError::RESULT_SET_PROTOCOL_ERROR);
    } else {
      itemErrors().setRuntimeError(*this, RuntimeError::NO_DATA_AT_COLUMN, column);
    }
    return ORVEX_NOT_OK;
  }
  void* host = binding.dataAddress(i, m_bindingType);
  std::int64_t* indicator = binding.indicatorAddress(i, m_bindingType);
  Conversion::OutputBuffer out;
  out.data = host;
  out.byteLength = binding.parameter.bufferLength;
  out.terminate = binding.parameter.terminate;
  // A NULL value has no descriptor to read: -1 into the indicator.
  std::int64_t nullIndicator = 0;
  if (translator.isNull(field, nullIndicator, item) != ORVEX_OK) return ORVEX_NOT_OK;
  if (nullIndicator == Conversion::NULL_DATA) {
    std::int64_t privateIndicator = 0;
    out.lengthIndicator = indicator != nullptr ? indicator : &privateIndicator;
    return translator.getData(field, out, binding.parameter.hostType, item);
  }
  const std::int64_t row = getRowSetStart() + i;
  ReadLOB* lob = filedReadLOB(*rowSet, translator, field, item, column, row, i,
                              static_cast<std::int32_t>(m_bindingType));
  if (lob == nullptr) return itemErrors().hasError() ? ORVEX_NOT_OK : ORVEX_OK;
  try {
    deferred.reserve(deferred.size() + 1);
  } catch (const zqtc::exception&) {
    itemErrors().addMemoryAllocationFailed(1);
    return ORVEX_NOT_OK;
  }
  lob->setPacketSize(c.requests.packetSize());
  DeferredLOBRead entry;
  entry.translator = &translator;
  entry.lob = lob;
  entry.rowIndex = i;
  if (indicator != nullptr && *indicator != KEEP_ALIVE_REQUEST) *indicator = 0;
  out.lengthIndicator = indicator != nullptr ? indicator : &entry.indicator;
  out.dataOffset = &entry.position;
  out.filled = &entry.filled;
  out.readLOB = lob;
  const ORVEX_Retcode rc = translator.getData(field, out, binding.parameter.hostType, item);
  if (rc != ORVEX_NEED_DATA) return rc;
  deferred.push_back(entry);  // room reserved above
  return ORVEX_OK;
}

ORVEX_Retcode ResultSet::readDeferredLOBs(zqtc::vector<DeferredLOBRead>& deferred) noexcept {
  if (deferred.empty()) return ORVEX_OK;
  const Session::ItemRoles& c = connection();
  MethodTraceScope trace(c.home.traceRuntime(), "ResultSet::readDeferredLOBs");
  RowSet* rowSet = getRowSet();
  if (rowSet == nullptr) return trace.returns(ORVEX_NOT_OK);
  Conversion::TranslatorItem item(*this, itemErrors(), c.home.getAllocator(),
                                  lobTranslatorSettings());
  item.setLOBOwner(rowSet, getResultSetID().connectionId);
  const LOBItem lobItem(*this, itemErrors());
  bool truncated = false;
  for (DeferredLOBRead& entry : deferred) {
    ColumnBinding& binding = m_bindings[static_cast<std::size_t>(entry.lob->getColumn() - 1)];
    std::int64_t* indicator = binding.indicatorAddress(entry.rowIndex, m_bindingType);
    Conversion::OutputBuffer out;
    out.data = binding.dataAddress(entry.rowIndex, m_bindingType);
    out.byteLength = binding.parameter.bufferLength;
    out.terminate = binding.parameter.terminate;
    out.lengthIndicator = indicator != nullptr ? indicator : &entry.indicator;
    out.dataOffset = &entry.position;
    out.filled = &entry.filled;
    out.readLOB = entry.lob;
    const std::int32_t hostType = binding.parameter.hostType;
    // The row pass's transfer asked for the next chunk already: the first
    // round fetches it.
    bool asked = true;
    const ORVEX_Retcode rc = readThroughChunks(c, *rowSet, *entry.lob, true, lobItem, [&] {
      if (asked) {
        asked = false;
        return ORVEX_NEED_DATA;
      }
      try {
        return entry.translator->translateOutput(Conversion::ColumnData{}, out, hostType, false,
                                                 item);
      } catch (const zqtc::exception&) {
        itemErrors().setRuntimeError(*this, RuntimeError::INVALID_HOST_TYPE,
                                     printHostTypeName(hostType), entry.lob->getColumn());
        return ORVEX_NOT_OK;
      }
    });
    if (rc != ORVEX_OK && rc != ORVEX_DATA_TRUNC) return trace.returns(rc);
    // A value cut at the end of its host variable is a truncation of its
    // row whether the row brought the bytes or a READLOB did.
    if (rc == ORVEX_DATA_TRUNC) {
      truncated = true;
      const auto at = static_cast<std::size_t>(entry.rowIndex);
      if (at < m_rowStatus.size() && m_rowStatus[at] == ORVEX_OK) m_rowStatus[at] = rc;
    }
  }
  return trace.returns(truncated ? ORVEX_DATA_TRUNC : ORVEX_OK);
}

}  // namespace ORVEX
