#include "interfaces/orvex/impl/resultset/fetch_chunk.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/resultset/cursor_attributes.h"
#include "interfaces/orvex/impl/resultset/fetch_info.h"
#include "interfaces/orvex/impl/resultset/result_set_owner.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/allocator.h"

namespace ORVEX {

namespace P = Communication::Protocol;

namespace {

constexpr auto CHUNK_BLOCK = Session::ItemHome::ItemBlock::FETCH_CHUNK;

// Where a copy of the rows that lies in the chunk's block starts.
constexpr std::size_t COPY_AT = (sizeof(FetchChunk) + alignof(std::max_align_t) - 1) /
                                alignof(std::max_align_t) * alignof(std::max_align_t);

}  // namespace

FetchChunk::FetchChunk(ResultSetOwner& owner, std::int32_t kind, std::int64_t position,
                       std::int64_t maxRows, std::int64_t rowsInResultSet,
                       const FetchInfo* fetchInfo, std::int32_t resultSetType) noexcept
    : m_chunkType(kind),
      m_rowsInResultSet(rowsInResultSet),
      m_requestedPosition(position),
      m_maxRows(maxRows),
      m_closeOnLastPacket(resultSetType == RESULT_SET_FORWARD_ONLY && fetchInfo != nullptr &&
                          !fetchInfo->hasLOBColumns()),
      m_fetchInfo(fetchInfo),
      m_home(&owner.ownerConnection().home) {}

FetchChunk* FetchChunk::create(ResultSetOwner& owner, std::int32_t kind, std::int64_t position,
                               const P::Part& part, std::int32_t connectionId, std::int64_t maxRows,
                               std::int64_t rowsInResultSet, FetchChunk* previous,
                               const FetchInfo* fetchInfo, std::int32_t resultSetType,
                               ReplyPacket* reply) noexcept {
  const Session::ItemRoles& c = owner.ownerConnection();
  MethodTraceScope trace(c.home.traceRuntime(), "FetchChunk::FetchChunk");
  zqtc::allocator& allocator = c.home.getAllocator();
  const bool rows = part.getPartKind() == P::partKindCode(P::PartKind::RESULTSET);
  const std::size_t needed = P::PartHeader::SIZE + part.getReadableLength();
  // A lent buffer (the connection's packet-size request buffer, which its
  // cache keeps anyway) is taken however little of it the part fills: the
  // chunk holds one packet, as a chunk of a full FETCH does, and gives it
  // back to the cache when it ends; an owned one only when the part fills
  // half of it.
  const bool mayTakeReply =
      reply != nullptr && (reply->getBufferLender() != nullptr ||
                           2 * std::uint64_t{needed} >= reply->getBufferCapacity());
  const bool mayReuse = previous != nullptr && previous->m_resultData.getCopySize() >= needed;
  // The copy of the last rows of a result, which no later chunk will
  // want to take over, lies behind the chunk in its block, unless the
  // reply or the previous chunk's block takes it.
  const bool last = (part.getPartAttributes() & P::PartAttributes::LAST_PACKET) != 0;
  const std::size_t beside = rows && last && !mayTakeReply && !mayReuse ? needed : 0;
  const std::size_t blockSize = COPY_AT + beside;
  void* block = c.home.takeItemBlock(CHUNK_BLOCK, blockSize);
  if (block == nullptr) return nullptr;
  auto* chunk = new (block)
      FetchChunk(owner, kind, position, maxRows, rowsInResultSet, fetchInfo, resultSetType);
  chunk->m_blockSize = blockSize;
  if (part.isValid()) {
    owner.countInOwner(ResultSetOwner::FETCHED_ROWS_COUNTER,
                       static_cast<std::uint64_t>(std::max(part.getArgumentCount(), 0)));
    owner.countInOwner(ResultSetOwner::FETCHED_BYTES_COUNTER, part.getReadableLength());
  }
  if (rows) {
    const TranslatorArray* columns = fetchInfo != nullptr ? fetchInfo->getColumns() : nullptr;
    const std::int32_t* codes = columns != nullptr ? columns->typeCodes() : nullptr;
    const std::int32_t* codesEnd = codes != nullptr ? codes + columns->size() : nullptr;
    const std::int32_t format = c.settings.sessionSettings().dataFormatVersion;
    bool copied =
        beside != 0 && chunk->m_resultData.assignBeside(connectionId, part,
                                                        static_cast<std::uint8_t*>(block) + COPY_AT,
                                                        beside, format, codes, codesEnd);
    copied = copied || (mayTakeReply && chunk->m_resultData.takeReply(connectionId, part, *reply,
                                                                      format, codes, codesEnd));
    if (!copied && mayReuse) {
      std::size_t size = 0;
      zqtc::allocator* from = nullptr;
      std::uint8_t* reused = previous->m_resultData.releaseCopy(size, from);
      copied =
          from == &allocator && chunk->m_resultData.assignInto(connectionId, part, reused, size,
                                                               format, allocator, codes, codesEnd);
      if (!copied && reused != nullptr) zqtc::allocator::deallocate(*from, reused);
    }
    if (!copied &&
        !chunk->m_resultData.assign(connectionId, part, format, allocator, codes, codesEnd)) {
      destroy(chunk);
      return nullptr;
    }
  }
  chunk->initialize(part);
  return chunk;
}

void FetchChunk::destroy(FetchChunk* chunk) noexcept {
  if (chunk == nullptr) return;
  Session::ItemHome& home = *chunk->m_home;
  const std::size_t size = chunk->m_blockSize;
  chunk->~FetchChunk();
  home.giveItemBlock(CHUNK_BLOCK, chunk, size);
}

bool FetchChunk::isForward() const noexcept {
  return m_chunkType == FIRST_ROWS || m_chunkType == ABSOLUTE_FORWARD || m_chunkType == NEXT_ROWS;
}

void FetchChunk::initialize(const P::Part& part) noexcept {
  m_currentOffset = 0;
  m_rowCountInvalid = part.isValid() && part.getArgumentCount() < 0;
  m_chunkSize = part.isValid() ? std::max(part.getArgumentCount(), 0) : 0;
  if (m_rowCountInvalid) m_chunkSize = 1;
  const std::int64_t p = m_requestedPosition;
  m_startIndex = p < 0 && m_rowsInResultSet >= 0 ? m_rowsInResultSet + p + 1 : p;
  m_endIndex = m_startIndex + m_chunkSize - 1;
  const std::uint8_t attributes = part.getPartAttributes();
  const bool lastPacket = (attributes & P::PartAttributes::LAST_PACKET) != 0;
  const bool closed = (attributes & P::PartAttributes::RESULTSET_CLOSED) != 0;
  m_closedOnServer = (lastPacket && m_closeOnLastPacket) || closed;
  m_isLast = false;
  m_isFirst = false;
  if (lastPacket) {
    m_isLast = true;
    if (m_chunkType == FIRST_ROWS) m_isFirst = true;
  }
  if (m_startIndex == 1) m_isFirst = true;
  if (m_endIndex == -1) m_isLast = true;
  if (m_maxRows > 0 && isForward() && m_endIndex >= m_maxRows) {
    m_endIndex = m_maxRows;
    m_chunkSize = m_maxRows - m_startIndex + 1;
    m_isLast = true;
  }
  sqlTrace(*m_home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "FETCH BUFFER START: " << m_startIndex << "\nFETCH BUFFER END  : " << m_endIndex << '\n';
  });
}

bool FetchChunk::containsRow(std::int64_t p) const noexcept {
  if (m_startIndex <= p && p <= m_endIndex) return true;
  if (isForward() && m_isLast && p < 0) return p >= -m_chunkSize;
  const std::int64_t total = m_rowsInResultSet;
  if (total < 0) return false;
  if (m_startIndex < 0 && p > 0) {
    const std::int64_t q = p - total - 1;
    return m_startIndex <= q && q <= m_endIndex;
  }
  if (m_startIndex > 0 && p < 0) {
    const std::int64_t q = total + p + 1;
    return m_startIndex <= q && q <= m_endIndex;
  }
  return false;
}

bool FetchChunk::selectRow(std::int64_t offset, bool& protocolError) noexcept {
  m_currentOffset = offset;
  if (m_rowCountInvalid) {
    protocolError = true;
    return false;
  }
  return m_rowCursor.setRow(offset, protocolError);
}

bool FetchChunk::positionOn(std::int64_t p, bool& protocolError, int depth) noexcept {
  protocolError = false;
  if (m_startIndex <= p && p <= m_endIndex) return selectRow(p - m_startIndex, protocolError);
  if (isForward() && m_isLast && p < 0 && p >= -m_chunkSize) {
    return selectRow(m_chunkSize + p, protocolError);
  }
  const std::int64_t total = m_rowsInResultSet;
  if (total < 0 || depth > 0) return false;
  if (m_startIndex < 0 && p > 0) return positionOn(p - total - 1, protocolError, depth + 1);
  if (m_startIndex > 0 && p < 0) return positionOn(total + p + 1, protocolError, depth + 1);
  return false;
}

bool FetchChunk::setRow(std::int64_t position, bool& protocolError) noexcept {
  return positionOn(position, protocolError, 0);
}

bool FetchChunk::move(std::int64_t rows, bool& protocolError) noexcept {
  MethodTraceScope trace([this] { return m_home->traceRuntime(); }, "FetchChunk::move");
  trace.argument("relativepos", rows);
  protocolError = false;
  const std::int64_t n = m_currentOffset + rows;
  if (n < 0 || n >= m_chunkSize) return trace.returns(false);
  return trace.returns(selectRow(n, protocolError));
}

}  // namespace ORVEX
