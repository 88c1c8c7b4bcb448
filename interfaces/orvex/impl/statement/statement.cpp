// The statement object: construction and destruction, the properties, the
// request parts of its command information and holdability, and its
// profile counters.
#include "interfaces/orvex/impl/statement/statement.h"

#include <new>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/protocol/context_option_parts.h"
#include "interfaces/orvex/impl/protocol/option_value_part.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/request_segment.h"
#include "interfaces/orvex/impl/resultset/cursor_attributes.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/exception.h"

namespace ORVEX {

namespace P = Communication::Protocol;

namespace {

// The profile counters countFunctionCode chooses.
constexpr std::size_t DML_INSERT_COUNTER = 22;
constexpr std::size_t QUERY_COUNTER = 24;
constexpr std::size_t PROCEDURE_CALL_COUNTER = 25;
constexpr std::size_t DML_DELETE_COUNTER = 26;

// The COMMANDINFO options.
constexpr std::uint8_t COMMAND_INFO_LINE = 1;
constexpr std::uint8_t COMMAND_INFO_SOURCE = 2;

std::int32_t defaultHoldability(const StatementSettings& settings) noexcept {
  return settings.cursorHoldability != 0 ? settings.cursorHoldability : HOLD_CURSORS_OVER_COMMIT;
}

}  // namespace

Statement::Statement(const Session::StatementRoles& connection)
    : Statement(connection, connection.home.getAllocator()) {}

Statement::Statement(const Session::StatementRoles& connection, zqtc::allocator& allocator)
    : ConnectionItemState(static_cast<const ConnectionItem&>(*this), &connection.home, allocator),
      connection_(connection),
      rowStatus_(allocator),
      m_cursorname(ORVEX_StringEncodingType::Ascii, allocator),
      // The number is drawn now, the name written when it is first read.
      cursorNumber_(connection.home.nextCursorNumber()),
      resultSetType_(RESULT_SET_FORWARD_ONLY),
      holdability_(defaultHoldability(connection.settings.sessionSettings())),
      transactionNumber_(connection.transaction.currentTransactionNumber()),
      concurrency_(CONCUR_READ_ONLY),
      commandInfoText_(ORVEX_StringEncodingType::Ascii, allocator),
      results_(allocator),
      printLines_(allocator) {
  MethodTraceScope trace([&connection] { return connection.home.traceRuntime(); },
                         "Statement::Statement");
  rowStatus_.assign(1, ROW_EXECUTE_FAILED);
}

Statement::~Statement() {
  MethodTraceScope trace([this] { return connection_.home.traceRuntime(); },
                         "Statement::~Statement");
  dropResultSets();
  if (batch_ != nullptr) {
    batch_->~vector();
    zqtc::allocator::deallocate(connection_.home.getAllocator(), batch_);
    batch_ = nullptr;
  }
}

const EncodedString& Statement::cursorName() const noexcept {
  if (cursorNumber_ != 0) {
    try {
      Session::ItemHome::defaultCursorName(cursorNumber_, m_cursorname);
    } catch (const zqtc::exception&) {
      // Not without memory: the name has room of its own.
    }
    cursorNumber_ = 0;
  }
  return m_cursorname;
}

ErrorTraceRuntime* Statement::getErrorTraceRuntime() const noexcept {
  return connection_.home.errorItem().getErrorTraceRuntime();
}

bool Statement::isQuery() const noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::isQuery");
  return trace.returns(!results_.empty());
}

bool Statement::updateParseInfo() noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::updateParseInfo");
  return trace.returns(true);
}

void Statement::dropResultSets() noexcept {
  for (ResultSet*& r : results_) {
    r->drop();
    r->~ResultSet();
    ResultSet::freeBlock(connection_.home, r);
    r = nullptr;
  }
  results_.clear();
}

// ---- Properties ----

void Statement::setMaxRows(std::uint32_t maxRows) noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::setMaxRows");
  trace.argument("maxrows", maxRows);
  maxRows_ = maxRows;
  clearItemErrors();
}

std::uint32_t Statement::getMaxRows() noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::getMaxRows");
  clearItemErrors();
  return trace.returns(maxRows_);
}

void Statement::setResultSetType(std::int32_t type) noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::setResultSetType");
  trace.argument("resultsettype", type);
  resultSetType_ = type;
  clearItemErrors();
}

void Statement::setResultSetConcurrencyType(std::int32_t concurrency) noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::setResultSetConcurrencyType");
  trace.argument("concurrency", concurrency);
  clearItemErrors();
  concurrency_ = concurrency;
}

std::int32_t Statement::getResultSetConcurrencyType() noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::getResultSetConcurrencyType");
  clearItemErrors();
  return trace.returns(concurrency_);
}

void Statement::setResultSetHoldability(std::int32_t holdability) noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::setResultSetHoldability");
  trace.argument("holdability", holdability);
  Session::ParseInfoCache& cache = connection_.home.parseInfoCache();
  cache.invalidateAll();
  cache.forgetAll();
  holdability_ = holdability;
  clearItemErrors();
}

std::int32_t Statement::getResultSetHoldability() noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::getResultSetHoldability");
  clearItemErrors();
  return trace.returns(holdability_);
}

ORVEX_Retcode Statement::setCommandInfo(const char* text, std::int64_t length,
                                        std::int32_t line) noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::setCommandInfo");
  if (text == nullptr) return trace.returns(ORVEX_NOT_OK);
  try {
    if (length == -1) {
      commandInfoText_.set("", 0, ORVEX_StringEncodingType::Ascii);
      commandInfoLine_ = 0;
      commandInfoUnset_ = true;
      return trace.returns(ORVEX_OK);
    }
    commandInfoText_.set(text, length, ORVEX_StringEncodingType::Ascii);
  } catch (const zqtc::exception&) {
    commandInfoUnset_ = true;
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  commandInfoLine_ = line;
  commandInfoUnset_ = false;
  sqlTrace(connection_.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    printCurrentTime(out << "\n::SET COMMAND INFO " << cursorName() << ' ')
        << " [" << static_cast<const void*>(this) << "]\nJOB:LINE: " << commandInfoText_ << ':'
        << line << '\n';
  });
  return trace.returns(ORVEX_OK);
}

WorkloadReplayContext& Statement::getWorkloadReplayContext() noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::getWorkloadReplayContext");
  sqlTrace(connection_.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "\n::GET WORKLOAD REPLAY CONTEXT [" << static_cast<const void*>(this) << "]\n";
  });
  trace.returns(static_cast<const void*>(&workloadReplayContext_));
  return workloadReplayContext_;
}

ORVEX_Retcode Statement::setCursorName(const void* name, std::int64_t length,
                                       Encoding encoding) noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::setCursorName");
  sqlTrace(connection_.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "\n::SET CURSOR NAME [" << static_cast<const void*>(this) << "]\n";
  });
  clearItemErrors();
  try {
    m_cursorname.set(name, length, encoding);
    cursorNumber_ = 0;
  } catch (const zqtc::exception&) {
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  trace.argument("m_cursorname", [this](zqtc::ostream& out) { out << m_cursorname; });
  return trace.returns(ORVEX_OK);
}

ORVEX_Retcode Statement::getCursorName(void* buffer, Encoding encoding, std::int64_t bufferSize,
                                       std::int64_t* length) noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::getCursorName");
  clearItemErrors();
  ORVEX_Retcode rc = ORVEX_NOT_OK;
  try {
    rc = cursorName().convertToBuffer(buffer, encoding, bufferSize, length, true);
  } catch (const zqtc::exception&) {
    rc = ORVEX_NOT_OK;
  }
  if (rc == ORVEX_NOT_OK)
    itemErrors().setRuntimeError(*this, RuntimeError::CHARACTER_CONVERSION_FAILED);
  return trace.returns(rc);
}

ORVEX_Retcode Statement::getTableName(void*, Encoding, std::int64_t,
                                      std::int64_t* length) noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::getTableName");
  if (assertNotReconnected() != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
  clearItemErrors();
  if (currentResult_ >= results_.size()) {
    if (length != nullptr) *length = 0;
    return trace.returns(ORVEX_NOT_OK);
  }
  // The statement-level table name request delivers nothing, whether or
  // not the result set hands out its metadata (it is closed otherwise).
  ResultSet& r = *results_[currentResult_];
  r.getResultSetMetaData();
  itemErrors().assign(r.error());
  return trace.returns(ORVEX_NOT_OK);
}

ORVEX_Retcode Statement::setRowArraySize(std::uint64_t size) noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::setRowArraySize");
  trace.argument("size", size);
  if (size == 0 || size > 4294967295u) {
    itemErrors().setRuntimeError(*this, RuntimeError::ROW_ARRAY_SIZE_ZERO);
    return trace.returns(ORVEX_NOT_OK);
  }
  clearItemErrors();
  try {
    rowStatus_.resize(size, ROW_EXECUTE_FAILED);
  } catch (const zqtc::exception&) {
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(ORVEX_OK);
}

ORVEX_Retcode Statement::getLastInsertedKey(std::int32_t, std::int32_t, void*, std::int64_t*,
                                            std::int64_t, bool) noexcept {
  itemErrors().setRuntimeError(*this, RuntimeError::FEATURE_NOT_IMPLEMENTED,
                               "GET LAST INSERTED KEY", "statement.cpp",
                               static_cast<std::int32_t>(__LINE__));
  return ORVEX_NOT_OK;
}

ResultSet* Statement::getResultSet() noexcept {
  MethodTraceScope trace([this] { return connection_.home.traceRuntime(); },
                         "Statement::getResultSet");
  ResultSet* current = currentResult_ < results_.size() ? results_[currentResult_] : nullptr;
  sqlTrace(connection_.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "\n::GET RESULT SET [" << static_cast<const void*>(this)
        << "]\nCURSOR NAME : " << cursorName() << " [" << static_cast<const void*>(current)
        << "]\n";
    if (current != nullptr)
      printResultSetId(out << "RESULTSET ID: ", current->getResultSetID()) << '\n';
  });
  if (current != nullptr) clearItemErrors();
  return current;
}

bool Statement::canUseAnyPhysicalConnection() const {
  return connection_.transaction.getTransactionStatus() != 2 &&
         connection_.transaction.getTransactionIsolation() < 2;
}

// ---- Request building and counters ----

bool Statement::addCommandInfo(P::RequestSegment& segment, Error& error) noexcept {
  if (commandInfoUnset_) return true;
  P::OptionValuePart part(segment.addPart(P::partKindCode(P::PartKind::COMMANDINFO)));
  // The source text travels with an int16 length: a longer one is cut (it
  // is ASCII, so no character is split).
  const auto length = static_cast<std::uint32_t>(
      commandInfoText_.byteLength() > P::MAX_OPTION_STRING ? P::MAX_OPTION_STRING
                                                           : commandInfoText_.byteLength());
  const char* text = commandInfoText_.buffer() != nullptr ? commandInfoText_.buffer() : "";
  bool written = part.isValid() && part.addIntOption(COMMAND_INFO_LINE, commandInfoLine_) == 0;
  if (written) part.incrementArgumentCount();
  written = written && part.addStringOption(COMMAND_INFO_SOURCE, text, length) == 0;
  if (!written) {
    error.setRuntimeError(*this, RuntimeError::NO_SPACE_IN_REQUEST_PACKET);
    return false;
  }
  part.incrementArgumentCount();
  segment.closePart(part);
  ++counters_[COMMAND_INFO_COUNTER];
  return true;
}

void Statement::addHoldabilityCommandOptions(P::RequestSegment& segment) noexcept {
  std::uint8_t options = segment.getCommandOptions();
  if (holdability_ == HOLD_CURSORS_OVER_COMMIT ||
      holdability_ == HOLD_CURSORS_OVER_COMMIT_AND_ROLLBACK) {
    options |= P::CommandOptions::HOLD_OVER_COMMIT;
  }
  if ((holdability_ == HOLD_CURSORS_OVER_ROLLBACK ||
       holdability_ == HOLD_CURSORS_OVER_COMMIT_AND_ROLLBACK) &&
      connection_.settings.sessionSettings().holdCursorOverRollbackSupported) {
    options |= P::CommandOptions::HOLD_OVER_ROLLBACK;
  }
  segment.setCommandOptions(options);
}

void Statement::countFunctionCode() noexcept {
  switch (functionCode_) {
    case 2:
      ++counters_[DML_INSERT_COUNTER];
      break;
    case 4:
      ++counters_[DML_DELETE_COUNTER];
      break;
    case 5:
    case 6:
      ++counters_[QUERY_COUNTER];
      break;
    case 8:
    case 9:
      ++counters_[PROCEDURE_CALL_COUNTER];
      break;
    default:
      break;
  }
}

void Statement::collectCounters(Counters& target) noexcept {
  Session::foldStatementCounters(counters_, target);
}

void Statement::getCachedViewTimestamp(ResultSetPartMap& options, const Session::ResultSetId& key,
                                       ResultSet::CachedView& out) noexcept {
  out = ResultSet::CachedView{};
  const auto found = options.find(key);
  if (found != options.end()) {
    P::ResultSetOptionPart part(found->second);
    std::int32_t maxAge = 0;
    if (part.getMaxAge(maxAge) == 0) {
      out.maxAgeSet = true;
      out.maxAge = maxAge;
    }
    std::int64_t refreshed = 0;
    if (part.getLastRefreshTimestamp(refreshed) == 0) {
      out.lastRefreshSet = true;
      out.lastRefresh = static_cast<std::uint64_t>(refreshed);
    }
  }
  sqlTrace(connection_.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& line) {
    printCachedView(line, out) << " [" << static_cast<const void*>(this) << "]\n";
  });
}

}  // namespace ORVEX
