// ORVEX::StatementExecutionContext: one split array execution of a
// prepared statement. It decides how many physical connections the rows
// go over (one batch stream each), gives every row to a stream, drives the
// streams (put, send a full request, receive its reply, continue the row)
// until every row is put and every stream has sent its last request, runs
// the whole batch again (at most three times) when the first exchange of a
// fresh batch met stale routing, and turns the rows' results into the
// statement's row status array, rows-affected count and error list.
//
// Routing modes:
// | mode | streams | a row goes to                                          |
// |------|---------|--------------------------------------------------------|
// | 0    | one     | that stream                                            |
// | 1    | several | blocks of consecutive rows, stream after stream        |
// |      |         | (round robin tables; the requests execute locally)     |
// | 2    | several | the stream of its partition's location; a row whose    |
// |      |         | partition cannot be computed goes to the stream of the |
// |      |         | primary connection (else the next stream in turn), and |
// |      |         | the server's answer decides                            |
//
// Row results: the database's form inside (count, -2 no count, -3 failed)
// becomes the statement's (count, -3 ORVEX_SUCCESS_NO_INFO, -2
// ORVEX_EXECUTE_FAILED); a row never reached fails with runtime error 148.
// Single-threaded, under the connection's API mutex; the context sends one
// request at a time and receives its reply before it goes on.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/batch/batch_stream.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement_partition_keys.h"
#include "zqt/base/allocated_ptr.h"
#include "zqt/base/map.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace ORVEX {

class PreparedStatement;

class StatementExecutionContext {
 public:
  explicit StatementExecutionContext(PreparedStatement& statement);
  ~StatementExecutionContext();
  StatementExecutionContext(const StatementExecutionContext&) = delete;
  StatementExecutionContext& operator=(const StatementExecutionContext&) = delete;

  // The whole execution: its merged return code.
  ORVEX_Retcode processData(bool datasetComplete);

  // ---- What the streams use ----

  PreparedStatement& statement() noexcept { return statement_; }
  std::int32_t routingMode() const noexcept { return routingMode_; }
  // A request of `rows` rows is about to be sent (the block size of mode 1
  // follows the rows that fit into one request).
  void recordRequestRowCount(std::uint32_t rows) noexcept;
  // Row `row` failed with `error` (the first status and error of a row win).
  void addRowError(std::int64_t row, const Error& error);

  // ---- Inspection (tests) ----

  std::size_t streamCount() const noexcept { return streams_.size(); }
  const BatchStream& stream(std::size_t i) const noexcept { return *streams_[i]; }

 private:
  using StreamPtr = zqtc::allocated_ptr<BatchStream>;

  bool initializeBatchStreams();
  bool createSingleHostBatchStream();
  bool createPartitionBatchStreams();
  bool addStream(std::int32_t connectionId, SiteTypeVolumeId location);
  std::int32_t pickConnectionByCurrentRow();
  ORVEX_Retcode getStreamForRow(BatchStream*& stream);
  ORVEX_Retcode checkParameterBinding();
  bool resetBatchStreams();
  ORVEX_Retcode finalizeBatchErrorProcessing(bool conversionError);
  ORVEX_Retcode fail(ORVEX_Retcode code);
  void merge(ORVEX_Retcode code) noexcept;
  BatchStream* streamOfConnection(std::int32_t connectionId) noexcept;
  BatchStream* streamOfLocation(const SiteTypeVolumeId& location) noexcept;

  PreparedStatement& statement_;
  zqtc::allocator& allocator_;
  PreparedStatementKeys keys_;
  std::int64_t rowCount_;
  std::int64_t rowsPerStreamLimit_;
  std::uint64_t bindingType_;
  ORVEX_Retcode returnCode_ = ORVEX_OK;
  zqtc::vector<StreamPtr> streams_;
  zqtc::map<std::uint64_t, std::size_t> streamsBySite_;  // location key -> index
  std::int32_t routingMode_ = 0;
  std::uint32_t blockRowCount_ = 0;
  std::uint32_t rowsPerBlock_ = 1;
  std::uint32_t rowsPerBlockSamples_ = 0;
  std::uint32_t streamIndex_ = 0;
  std::int32_t primaryStream_ = -1;  // index of the stream on the primary connection
  zqtc::map<std::int64_t, Error> rowErrors_;
  zqtc::map<std::int64_t, std::int32_t> rowStatus_;
  std::int64_t currentRow_ = 1;
  std::int64_t tracedRow_ = 0;  // the last row whose number the SQL trace has
  zqtc::string partitionText_;
};

// The executor that PreparedStatement::executeBatch2 calls
// (split_batch_executor.h), installed in every program that links the
// library.
ORVEX_Retcode executeSplitBatch(PreparedStatement& statement) noexcept;

}  // namespace ORVEX
