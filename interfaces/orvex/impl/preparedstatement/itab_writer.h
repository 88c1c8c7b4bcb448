// ORVEX::ItabWriter: sends the rows of an application's internal table for
// a prepared INSERT or UPDATE, one chunk per write, behind every
// ORVEX_ItabWriter. The first write opens the operation (EXECUTE ITAB, 78,
// with the KTX REQUEST METADATA); every later one continues it (INSERT
// NEXT ITAB, 80). Unless the operation is local (the server reads the
// application memory itself) each request carries the chunk in an ITAB
// chunk part in its wire form (itab/itab_chunk.h), its segments read only
// within shmSize. When a chunk completes the table (both completion flags)
// the reply's row counts are checked against the rows sent since the table
// began.
//
// Made by PreparedStatement::executeItab for function codes 2 and 3, owned
// by the statement; runs under the connection's API mutex.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/preparedstatement/itab_transfer.h"
#include "interfaces/orvex/retcode.h"

namespace ORVEX {

class ItabWriter : public ItabTransfer {
 public:
  using ItabTransfer::ItabTransfer;

  // Sends the current chunk: ORVEX_OK, or a failure with the error on the
  // statement (64 without prepare, 65 for a query, 66 with output
  // parameters, 152 after close, 143 when the row counts do not match, 153
  // when the chunk does not lie within its memory) or on the writer (77
  // when no segment could be begun).
  virtual ORVEX_Retcode write() noexcept = 0;
  // Forgets the parameter record; nothing is sent.
  virtual void close() noexcept = 0;
  virtual std::int64_t getServerProcessingTime() const noexcept = 0;
  virtual std::int64_t getServerCPUTime() const noexcept = 0;
  virtual std::int64_t getServerMemoryUsage() const noexcept = 0;
};

// The writer of parameter records of version 0.0.
class VersionedItabWriter final : public ItabWriter {
 public:
  // The statement message types and request flags.
  static constexpr std::uint8_t EXECUTE_ITAB = 78;
  static constexpr std::uint8_t INSERT_NEXT_ITAB = 80;
  static constexpr std::uint32_t FLAGS = 0x2022;

  VersionedItabWriter(PreparedStatement& statement, bool localOperation,
                      ExecuteModifyParamData_v0_0* record) noexcept;

  ORVEX_Retcode write() noexcept override;
  void close() noexcept override { record_ = nullptr; }
  std::int64_t getServerProcessingTime() const noexcept override { return figures_.processingTime; }
  std::int64_t getServerCPUTime() const noexcept override { return figures_.cpuTime; }
  std::int64_t getServerMemoryUsage() const noexcept override { return figures_.memoryUsage; }

 private:
  // The row count the reply must report: the rows of all the table's
  // chunks when this one completes it, else 0 (its rows are added to the
  // pending count).
  ORVEX_Retcode prepareRequest(std::uint32_t& expectedRows) noexcept;

  ExecuteModifyParamData_v0_0* record_;  // application memory; null after close
  std::uint32_t pendingRows_ = 0;        // of the chunks of an incomplete table
  bool localOperation_;
  bool firstRequest_ = true;
  ItabServerFigures figures_;
};

}  // namespace ORVEX
