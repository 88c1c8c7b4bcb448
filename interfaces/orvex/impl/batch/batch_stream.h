// ORVEX::BatchStream: the rows of a split array execution that go over one
// physical connection. It collects the rows given to it into EXECUTE
// requests (STATEMENTID and PARAMETERS, the COMMANDINFO in its first
// request only), sends a full request without waiting for the reply,
// receives and evaluates the reply later, and keeps each row's result in
// the database's form (batch_row_status.h) for the execution context.
//
// Rules this class keeps:
// * A row is in at most one request: a row that does not fit keeps its
//   converted leading parameters aside (the saved row) and continues in the
//   next request after the full one was sent and received.
// * At most one request is in flight (`isSent`); the execution context
//   receives before it puts the next row.
// * A failed request fails all its rows: the first with the request's
//   error, the others with runtime error 148; a reply with errors and row
//   counts fails only the rows the server marked -3, each with its entry.
// * Outside auto-commit, a reply after which the physical connection is no
//   longer a member of the write transaction means the server rolled the
//   work back: all the request's rows fail (with runtime error 155 when the
//   server reported no error) and the batch stops. A request that failed
//   whole on a connection that was no member yet rolled nothing back.
// * It never routes, never commits and never touches the statement's row
//   status: the context collects the results (collectStatus).
// * Single-threaded, under the connection's API mutex; everything on the
//   connection's allocator.
//
// The library orvex_batch (interfaces/orvex/impl/batch/) holds the split array execution of
// prepared statements: the batch streams (the EXECUTE requests of one physical connection, sent
// first and received afterwards, with each row's result) and the statement execution context that
// gives every row to the stream of its partition (blocks in turn for round-robin tables), starts
// over after stale routing and writes the row statuses, rows affected and errors back; installed
// behind PreparedStatement::executeBatch2 in every program that links the library
// (split_batch_executor_installation.cpp).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/batch/batch_row_status.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/protocol/request_segment.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/impl/routing/site_volume_id.h"
#include "interfaces/orvex/retcode.h"
#include "zqt/base/vector.h"

namespace ORVEX {

class StatementExecutionContext;
namespace Session {
class TransactionView;
}

class BatchStream {
 public:
  // The request flags of a batch request.
  static constexpr std::uint32_t REQUEST_FLAGS = 0x22;
  // The command option that asks the server to execute the rows where they
  // arrive (round-robin streams).
  static constexpr std::uint8_t EXECUTE_LOCALLY = 0x10;

  BatchStream(StatementExecutionContext& context, std::int32_t connectionId, bool autoCommit,
              SiteTypeVolumeId location) noexcept;
  ~BatchStream();
  BatchStream(const BatchStream&) = delete;
  BatchStream& operator=(const BatchStream&) = delete;

  // Converts parameters `startIndex` .. last of row `row` (1-based) into the
  // open request, opening one first. 0 or 2 (truncated); 5 when the request
  // is full (the row is kept aside for continueRow); 1 or 3 with the row
  // failed in the context.
  ORVEX_Retcode putRow(std::int64_t row, std::uint32_t startIndex);
  // After a 5 and the send and receive of the full request: the same row
  // again, from where it stopped.
  ORVEX_Retcode continueRow(std::int64_t row);
  // Closes the parameters part and sends the request without waiting.
  ORVEX_Retcode send();
  // Receives and evaluates the reply of the sent request. `errorFlag`: the
  // whole batch must stop; `retryFlag`: the statement's routing changed
  // (allowed only with `allowRetry`), the context starts over.
  ORVEX_Retcode receive(bool& errorFlag, bool& retryFlag, bool allowRetry);
  // Marks the open parameters part as the last one.
  void finish() noexcept;
  // Gives up the rows of the unsent request (runtime error 148).
  void abort();
  // The rows of the unsent request are not executed (status 0, no error).
  void handleConversionError() noexcept;
  // Hands every row's result to the context's maps.
  void collectStatus(zqtc::map<std::int64_t, std::int32_t>& statuses,
                     zqtc::map<std::int64_t, Error>& errors, bool& allocationFailed);

  bool isSent() const noexcept { return sent_; }
  bool hasRows() const noexcept { return hasPart_ && parameters_.getArgumentCount() != 0; }
  bool hasNoPendingRows() const noexcept { return requestStatus_.entries.empty(); }
  SiteTypeVolumeId location() const noexcept { return location_; }
  std::int32_t connectionId() const noexcept { return connectionId_; }
  std::uint64_t rowsPut() const noexcept { return rowsPut_; }

 private:
  ORVEX_Retcode initializeRequest(Error& error);
  ORVEX_Retcode handleBufferFull(std::int64_t row, std::uint32_t index);
  // Fails every row of the request (unless a conversion error ended the
  // batch): the first with `error`, the others with runtime error 148. 1.
  ORVEX_Retcode handlePacketError(const Error& error);
  void mergeRowStatus();
  void recordRowFailed(std::int64_t row);
  void releaseRequest() noexcept;
  // Whether the server rolled the work of the received request back (the
  // reply's errors in `local`).
  bool rolledBack(const Session::TransactionView& transaction, const Error& local) const;
  // The TABLE LOCATION and PARTITION INFO parts of a reply into the
  // statement's parse information.
  void takeRouting(const ReplySegment& segment);
  // The reply's row counts with its error entries given to the failed rows.
  void setStatusesWithErrors(const Communication::Protocol::Part& rows, const Error& error);

  StatementExecutionContext& context_;
  std::int32_t connectionId_;
  SiteTypeVolumeId location_;
  bool autoCommit_;
  RequestPacket request_;
  ReplyPacket reply_;
  Communication::Protocol::RequestSegment segment_;
  Communication::Protocol::ParametersPart parameters_;
  bool hasPart_ = false;
  bool sent_ = false;
  bool memberWhenSent_ = false;  // of the write transaction, as the request went
  std::uint8_t messageType_ = 0;
  std::uint32_t continueIndex_ = 0;    // 1-based; 0: no interrupted row
  zqtc::vector<std::uint8_t> saved_;   // the converted leading fields of that row
  BatchRowStatus totalStatus_;
  BatchRowStatus requestStatus_;
  Error error_;                        // the current row's errors
  std::uint64_t rowsPut_ = 0;
  bool conversionError_ = false;
  bool firstRequest_ = true;
};

}  // namespace ORVEX
