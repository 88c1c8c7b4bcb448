// Batches of SQL texts on one statement: addBatch keeps a copy of each
// text in the command encoding (a text that begins with SELECT is refused,
// its result set would have nowhere to go), executeBatch runs them one by
// one as direct executions and gathers their outcomes into the row status
// array, rows affected, server figures, workload replay context and error
// list, clearBatch forgets them. A prepared statement has batches of its
// own.
#include <algorithm>
#include <new>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/statement/command_text.h"
#include "interfaces/orvex/impl/statement/statement.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/translators/cesu8_conversion.h"

namespace ORVEX {

namespace {

constexpr std::int32_t kExecuteFailed = -2;
constexpr std::int32_t kSuccessNoInfo = -3;

// The code of the UTF-8 character at `p` and the bytes it takes (0 when no
// character can be read there: the end, a byte 80-BF, a sequence cut short
// by the end).
std::uint32_t characterAt(const std::uint8_t* p, const std::uint8_t* end,
                          std::size_t& bytes) noexcept {
  bytes = 0;
  if (p >= end) return 0;
  const std::uint8_t* next = p;
  const std::uint32_t code = Conversion::decodeUTF8Character(next, end);
  if (code != 0) bytes = static_cast<std::size_t>(next - p);
  return code;
}

// True when the text begins with the word SELECT (in either case, ASCII
// letters only) after any blanks, control characters 9-13 and opening
// parentheses; nothing after the T is read.
bool beginsWithSelect(const std::uint8_t* p, const std::uint8_t* end) noexcept {
  std::size_t bytes = 0;
  std::uint32_t code = characterAt(p, end, bytes);
  while (code == ' ' || code == '(' || (code >= 9 && code <= 13)) {
    p += bytes;
    code = characterAt(p, end, bytes);
  }
  for (const char letter : {'S', 'E', 'L', 'E', 'C', 'T'}) {
    const auto upper = static_cast<std::uint32_t>(letter);
    if (code != upper && code != upper + ('a' - 'A')) return false;
    p += bytes;
    code = characterAt(p, end, bytes);
  }
  return true;
}

}  // namespace

ORVEX_Retcode Statement::addBatch(const char* sql, std::int64_t length,
                                  Encoding encoding) noexcept {
  const Session::StatementRoles& c = connection_;
  MethodTraceScope trace(c.home.traceRuntime(), "Statement::addBatch");
  clearItemErrors();
  zqtc::allocator& allocator = c.home.getAllocator();
  try {
    EncodedString text(commandEncoding(c.settings), allocator);
    if (!toCommandText(c.settings, sql, length, encoding, text)) {
      itemErrors().setRuntimeError(*this, RuntimeError::CHARACTER_CONVERSION_FAILED);
      return trace.returns(ORVEX_NOT_OK);
    }
    sqlTrace(c.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
      printCurrentTime(out << "\n::ADD BATCH STATEMENT ")
          << " [" << static_cast<const void*>(this) << "]\nSQL COMMAND: ";
      out.write(text.buffer(), static_cast<std::streamsize>(text.byteLength()));
      out << '\n';
    });
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.buffer());
    // CESU-8 and UTF-8 spell every character the test reads alike.
    if (bytes != nullptr && beginsWithSelect(bytes, bytes + text.byteLength())) {
      itemErrors().setRuntimeError(*this, RuntimeError::COMMAND_GENERATES_RESULT_SET);
      return trace.returns(ORVEX_NOT_OK);
    }
    if (batch_ == nullptr) {
      void* block = zqtc::allocator::allocate(allocator, sizeof(zqtc::vector<EncodedString>));
      batch_ = ::new (block) zqtc::vector<EncodedString>(allocator);
    }
    batch_->push_back(text);
  } catch (const zqtc::exception& e) {
    e.caught();
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(ORVEX_OK);
}

ORVEX_Retcode Statement::executeBatch() noexcept {
  const Session::StatementRoles& c = connection_;
  MethodTraceScope trace(c.home.traceRuntime(), "Statement::executeBatch");
  sqlTrace(c.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    printCurrentTime(out << "\n::EXECUTE BATCH DIRECT " << cursorName() << ' ')
        << " [" << static_cast<const void*>(this)
        << "]\nAUTCOMMIT   : " << (c.settings.sessionSettings().autoCommit ? "TRUE" : "FALSE")
        << '\n';
  });
  resetDiagnosticData();
  clearReconnected();
  if (batch_ == nullptr) return trace.returns(ORVEX_NO_DATA_FOUND);
  Error batchErrors(c.home.getAllocator());
  resetResults(true);
  if (setRowArraySize(batch_->size()) != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
  std::int64_t total = 0;
  std::int64_t processingTime = 0;
  std::int64_t cpuTime = 0;
  std::int64_t memoryUsage = 0;
  WorkloadReplayContext replay;
  bool anySucceeded = false;
  for (std::size_t i = 0; i < batch_->size(); ++i) {
    const ORVEX_Retcode rc = execute((*batch_)[i], false, false);
    if (rc != ORVEX_OK && rc != ORVEX_NO_DATA_FOUND) {
      batchErrors.appendErrors(itemErrors());
      rowStatus_[i] = kExecuteFailed;
      clearItemErrors();
    } else {
      const std::int64_t n = rowsAffected_;
      if (n < 0) {
        rowStatus_[i] = kSuccessNoInfo;
      } else {
        rowStatus_[i] = static_cast<std::int32_t>(n);
        total += n;
      }
      anySucceeded = true;
    }
    processingTime += serverProcessingTime_;
    cpuTime += serverCPUTime_;
    memoryUsage = std::max(memoryUsage, serverMemoryUsage_);
    replay.add(workloadReplayContext_);
  }
  serverProcessingTime_ = processingTime;
  serverCPUTime_ = cpuTime;
  serverMemoryUsage_ = memoryUsage;
  workloadReplayContext_ = replay;
  rowsAffected_ = total;
  if (batchErrors.hasError()) itemErrors().assign(batchErrors);
  return trace.returns(anySucceeded ? ORVEX_OK : ORVEX_NOT_OK);
}

ORVEX_Retcode Statement::clearBatch() noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::clearBatch");
  clearItemErrors();
  if (batch_ != nullptr) {
    batch_->~vector();
    zqtc::allocator::deallocate(connection_.home.getAllocator(), batch_);
    batch_ = nullptr;
  }
  setRowArraySize(1);
  return trace.returns(ORVEX_OK);
}

}  // namespace ORVEX
