// The dynamic fetch size: as many rows as fill one request packet, by the
// row size the result set expects. The expectation starts from the
// columns' size estimate and follows the rows that arrive: each chunk's
// average row size counts 9 twentieths, the history 10, the estimate 1,
// so that one unusual chunk moves it only partly. A chunk made current is
// weighed when the fetch size is next read (most results are read whole
// from their first chunk and never ask).
#include <algorithm>
#include <cstdint>
#include <limits>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/resultset/fetch_chunk.h"
#include "interfaces/orvex/impl/resultset/fetch_info.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/trace/method_trace.h"

namespace ORVEX {

namespace {

// The weights of the estimate, the newest chunk and the history.
constexpr std::uint64_t ESTIMATE_WEIGHT = 1;
constexpr std::uint64_t CHUNK_WEIGHT = 9;
constexpr std::uint64_t HISTORY_WEIGHT = 10;
constexpr std::uint64_t ALL_WEIGHTS = ESTIMATE_WEIGHT + CHUNK_WEIGHT + HISTORY_WEIGHT;

}  // namespace

void ResultSet::updateDynamicFetchSize() noexcept {
  // A chunk made current before is weighed first, as it came first.
  if (!m_chunkWeighed) weighLastChunk();
  const bool rows = m_chunkUsable && m_currentChunk != nullptr;
  weighChunk(rows ? m_currentChunk->getChunkSize() : 0,
             rows && m_currentChunk->hasRowData()
                 ? static_cast<std::uint32_t>(m_currentChunk->resultData().getBufferLength())
                 : std::uint32_t{0});
}

void ResultSet::weighLastChunk() noexcept {
  m_chunkWeighed = true;
  weighChunk(m_chunkRows, m_chunkBytes);
}

void ResultSet::weighChunk(std::int64_t rows, std::uint32_t bytes) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::updateDynamicFetchSize");
  const TranslatorArray* columns = m_fetchInfo != nullptr ? m_fetchInfo->getColumns() : nullptr;
  const std::uint64_t estimate =
      columns != nullptr
          ? static_cast<std::uint64_t>(std::max<std::int64_t>(columns->getEstimatedRowSize(), 0))
          : 0;
  trace.argument("estRowSizeFromDescribe", estimate);
  if (m_weightedAvgRowSize == 0) m_weightedAvgRowSize = estimate;
  if (rows <= 0) return;
  const std::uint64_t average = bytes / static_cast<std::uint64_t>(rows);
  trace.argument("avgRowSize", average);
  if (average == 0) {
    setFetchSizeFromRowSize(estimate);
    return;
  }
  m_weightedAvgRowSize = (ESTIMATE_WEIGHT * estimate + CHUNK_WEIGHT * average +
                          HISTORY_WEIGHT * m_weightedAvgRowSize) /
                         ALL_WEIGHTS;
  trace.argument("m_weightedAvgRowSize", m_weightedAvgRowSize);
  setFetchSizeFromRowSize(m_weightedAvgRowSize);
  trace.argument("m_fetchsize", m_fetchSize);
}

void ResultSet::setFetchSizeFromRowSize(std::uint64_t rowSize) noexcept {
  MethodTraceScope trace(connection().home.traceRuntime(), "ResultSet::setFetchSizeFromRowSize");
  // A chunk not yet weighed would set the size over this one later.
  if (!m_chunkWeighed) weighLastChunk();
  if (rowSize == 0) {
    m_fetchSize = 1;
    return;
  }
  // The packet size is at least 1 MB: only a row larger than that gives 0.
  const std::uint64_t rows = std::min<std::uint64_t>(connection().requests.packetSize() / rowSize,
                                                     std::numeric_limits<std::int32_t>::max());
  std::int64_t n = static_cast<std::int64_t>(rows);
  if (n == 0) n = 1;
  if (!connection().settings.sessionSettings().supports32BitFetchSize && n > DEFAULT_FETCH_SIZE) {
    n = DEFAULT_FETCH_SIZE;
  }
  m_fetchSize = n;
}

}  // namespace ORVEX
