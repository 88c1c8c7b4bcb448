// ORVEX::ItabReader: runs a prepared query whose result goes into an
// application's internal table and delivers it chunk by chunk into the
// memory the parameter record names, behind every ORVEX_ItabReader. The
// first read sends the query (EXECUTE ITAB, 78, with its parameters, the
// KTX REQUEST METADATA and the fetch size); each later one asks for the
// next chunk (FETCH NEXT ITAB, 79) of the result set the first reply
// named. Each reply's chunk is checked and unpacked into the memory
// (itab/itab_chunk.h: nothing is written past shmSize, nothing read past
// the reply); its KTX REPLY METADATA says whether it was the last. The query
// goes to the server that holds the partition of the bound parameters when
// the statement's partitioning tree places them; the PARTITION INFO parts
// of a reply replace that tree. The LOB parameters of the query follow
// EXECUTE ITAB as those of an execution do: what did not fit goes in
// WRITELOB requests with the locators of its reply, a LOB bound as a handle
// takes its data from the application afterwards. A retry after a failed
// hint-routed attempt backs hint routing off and goes to the primary.
//
// States: 0 not executed, 1 more chunks to fetch, 2 result exhausted. A
// failed read leaves the state, so the next read repeats the step.
//
// Made by PreparedStatement::executeItab for function codes 5 and 6, owned
// by the statement; runs under the connection's API mutex.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/connection/server_object_release.h"
#include "interfaces/orvex/impl/preparedstatement/itab_transfer.h"
#include "interfaces/orvex/impl/resultset/workload_replay_context.h"
#include "interfaces/orvex/retcode.h"
#include "zqt/base/string.h"

namespace ORVEX {

class MethodTraceScope;
class ReplyPacket;

class ItabReader : public ItabTransfer {
 public:
  using ItabTransfer::ItabTransfer;

  // The next chunk into the memory: ORVEX_DATA_TRUNC while more follow,
  // ORVEX_OK for the last chunk with data, ORVEX_NO_DATA_FOUND when the
  // result is exhausted (rows affected 0, nothing sent), or a failure on
  // the statement's error (152 after close; 153 and 154 for a chunk that
  // does not check; the exchange's errors).
  virtual ORVEX_Retcode read(std::uint32_t maxFetchSize) noexcept = 0;
  // Closes the result on the server unless it is exhausted; forgets the
  // parameter record.
  virtual void close() noexcept = 0;
  virtual const zqtc::string& getWorkloadReplayResultHash() const noexcept = 0;
  virtual bool hasWorkloadReplayResultHash() const noexcept = 0;
  virtual void clearWorkloadReplayResultHash() noexcept = 0;
  virtual std::int64_t getServerProcessingTime() const noexcept = 0;
  virtual std::int64_t getServerCPUTime() const noexcept = 0;
  virtual std::int64_t getServerMemoryUsage() const noexcept = 0;
  virtual WorkloadReplayContext& getWorkloadReplayContext() noexcept = 0;
};

// The reader of parameter records of version 0.0.
class VersionedItabReader final : public ItabReader {
 public:
  static constexpr std::uint8_t EXECUTE_ITAB = 78;
  static constexpr std::uint8_t FETCH_NEXT_ITAB = 79;
  static constexpr std::uint32_t EXECUTE_FLAGS = 0x2242;
  // A statement prepared force-routed to a site (its prepare attribute).
  static constexpr std::uint32_t FORCE_ROUTED_EXECUTE_FLAGS = 0x2442;
  static constexpr std::uint32_t FETCH_FLAGS = 0x42;
  static constexpr int NOT_EXECUTED = 0;
  static constexpr int MORE_CHUNKS = 1;
  static constexpr int EXHAUSTED = 2;

  VersionedItabReader(PreparedStatement& statement, bool localOperation,
                      ExecuteReadParamData_v0_0* record) noexcept;

  ORVEX_Retcode read(std::uint32_t maxFetchSize) noexcept override;
  void close() noexcept override;
  const zqtc::string& getWorkloadReplayResultHash() const noexcept override { return hash_; }
  bool hasWorkloadReplayResultHash() const noexcept override { return hasHash_; }
  void clearWorkloadReplayResultHash() noexcept override {
    hash_.clear();
    hasHash_ = false;
  }
  std::int64_t getServerProcessingTime() const noexcept override { return figures_.processingTime; }
  std::int64_t getServerCPUTime() const noexcept override { return figures_.cpuTime; }
  std::int64_t getServerMemoryUsage() const noexcept override { return figures_.memoryUsage; }
  WorkloadReplayContext& getWorkloadReplayContext() noexcept override { return replay_; }
  int state() const noexcept { return state_; }

 private:
  ORVEX_Retcode executeItab(std::uint32_t maxFetchSize) noexcept;
  ORVEX_Retcode fetchNextChunk(std::uint32_t maxFetchSize) noexcept;
  ORVEX_Retcode parseResult(ReplyPacket& reply) noexcept;
  ORVEX_Retcode handleReplySegment(std::int32_t connectionId, const ReplySegment& segment);
  // The cached-view values of a RESULTSETOPTIONS part as a result of the
  // statement (none when the part holds neither).
  ORVEX_Retcode takeCachedView(const Communication::Protocol::Part& part) noexcept;
  void traceArguments(MethodTraceScope& trace, std::uint32_t maxFetchSize) const noexcept;
  // The statement's LOB handles invalidated and its WriteLOBs dropped.
  void dropLOBs() noexcept;
  // The chunk part into the memory: false with error 153 or 154.
  bool unpack(const Communication::Protocol::Part& part) noexcept;

  ExecuteReadParamData_v0_0* record_;  // application memory; null after close
  Session::ResultSetId resultSet_;     // the result set and the connection that answered
  bool localOperation_;
  int state_ = NOT_EXECUTED;
  zqtc::string hash_;
  bool hasHash_ = false;
  ItabServerFigures figures_;
  WorkloadReplayContext replay_;
};

}  // namespace ORVEX
