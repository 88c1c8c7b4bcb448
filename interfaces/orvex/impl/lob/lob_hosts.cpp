// The registries of LOB handles, ReadLOBs and WriteLOBs, and the READLOB
// reply entries applied to ReadLOBs.
#include "interfaces/orvex/impl/lob/lob_hosts.h"

#include "interfaces/orvex/impl/lob/lob.h"
#include "interfaces/orvex/impl/lob/read_lob.h"
#include "interfaces/orvex/impl/lob/write_lob.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_segment.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/allocator.h"

namespace ORVEX {

namespace {

// A READLOB reply entry: locator (8), options (1), int32 length (4,
// unaligned), filler (3), then the bytes.
constexpr std::uint32_t kReplyEntryHeader = 16;

std::int32_t loadReplyInt32(const std::uint8_t* p) noexcept {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
      (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

}  // namespace

// ---- LOBHost ----

LOBHost::LOBHost(zqtc::allocator& allocator) noexcept : lobs_(allocator) {}

LOBHost::~LOBHost() { invalidateLOBs(); }

void LOBHost::addLOB(LOB* lob) {
  if (lob != nullptr) lobs_.insert(lob);
}

bool LOBHost::checkLOB(const LOB* lob) const noexcept {
  return lob != nullptr && lobs_.contains(const_cast<LOB*>(lob));
}

void LOBHost::removeLOB(LOB* lob) noexcept {
  if (lob != nullptr) lobs_.erase(lob);
}

std::size_t LOBHost::getOpenLOBCount() const noexcept {
  std::size_t n = 0;
  for (const LOB* lob : lobs_) {
    if (lob->getStatus() == LOB::OPEN) ++n;
  }
  return n;
}

void LOBHost::markLOBsInvalid() noexcept {
  for (LOB* lob : lobs_) lob->setStatus(LOB::INVALID);
}

void LOBHost::invalidateEveryLOB() noexcept {
  for (LOB* lob : lobs_) {
    lob->setStatus(LOB::INVALID);
    LOB::destroy(lob);
  }
  lobs_.clear();
}

// ---- ReadLOBHost ----

ReadLOBHost::ReadLOBHost(zqtc::allocator& allocator) noexcept
    : LOBHost(allocator), readLOBs_(allocator), allocator_(&allocator) {}

ReadLOBHost::~ReadLOBHost() { clearReadLOBs(); }

ReadLOB* ReadLOBHost::getReadLOB(std::int32_t column, std::int64_t row) noexcept {
  if (column == 0) return nullptr;
  if (cache_ != nullptr && column == cacheColumn_ && (row == cacheRow_ || row == 0)) return cache_;
  const auto found = readLOBs_.find(Key{row, column});
  if (found != readLOBs_.end()) {
    cache_ = found->second;
    cacheColumn_ = column;
    cacheRow_ = row;
    return cache_;
  }
  if (row != 0) return nullptr;
  for (auto& entry : readLOBs_) {
    if (entry.first.column == column) {
      cache_ = entry.second;
      cacheColumn_ = column;
      cacheRow_ = entry.first.row;
      return cache_;
    }
    if (entry.first.column > column) break;
  }
  return nullptr;
}

bool ReadLOBHost::addReadLOB(ReadLOB* readLOB) {
  if (readLOB == nullptr) return false;
  return readLOBs_.try_emplace(Key{readLOB->getRow(), readLOB->getColumn()}, readLOB).second;
}

void ReadLOBHost::removeReadLOB(ReadLOB* readLOB) noexcept {
  if (readLOB == nullptr) return;
  const auto found = readLOBs_.find(Key{readLOB->getRow(), readLOB->getColumn()});
  if (found != readLOBs_.end() && found->second == readLOB) readLOBs_.erase(found);
  if (cache_ == readLOB) {
    cache_ = nullptr;
    cacheColumn_ = 0;
    cacheRow_ = 0;
  }
}

void ReadLOBHost::destroyReadLOB(ReadLOB* readLOB) noexcept {
  if (readLOB == nullptr) return;
  readLOB->~ReadLOB();
  zqtc::allocator::deallocate(*allocator_, readLOB);
}

void ReadLOBHost::destroyEveryReadLOB() noexcept {
  for (auto& entry : readLOBs_) destroyReadLOB(entry.second);
  readLOBs_.clear();
  cache_ = nullptr;
  cacheColumn_ = 0;
  cacheRow_ = 0;
}

template <class Find>
ORVEX_Retcode ReadLOBHost::applyReply(const ReplySegment& segment, const LOBItem& item,
                                      std::int32_t* count, const ReadLOB* borrower,
                                      Find&& find) noexcept {
  namespace P = Communication::Protocol;
  if (count != nullptr) *count = 0;
  const P::Part part = segment.findPart(P::partKindCode(P::PartKind::READLOB_REPLY));
  if (!part.isValid()) return ORVEX_OK;
  const std::uint8_t* data = part.getData();
  const std::uint32_t readable = part.getReadableLength();
  const std::int32_t entries = part.getArgumentCount();
  std::uint32_t at = 0;
  for (std::int32_t i = 0; i < entries; ++i) {
    // Every entry is checked against the bytes the part holds before any
    // of it is used.
    if (readable - at < kReplyEntryHeader) {
      item.setRuntimeError(RuntimeError::INVALID_REPLY_PACKET);
      return ORVEX_NOT_OK;
    }
    const std::uint8_t* entry = data + at;
    const std::int32_t n = loadReplyInt32(entry + 9);
    if (n < 0 || static_cast<std::uint32_t>(n) > readable - at - kReplyEntryHeader) {
      item.setRuntimeError(RuntimeError::INVALID_REPLY_PACKET);
      return ORVEX_NOT_OK;
    }
    ReadLOB* target = find(entry);
    if (target == nullptr) {
      item.setRuntimeError(RuntimeError::INVALID_REPLY_PACKET);
      return ORVEX_NOT_OK;
    }
    const ORVEX_Retcode rc =
        target->update(entry[8], n, entry + kReplyEntryHeader, item, target == borrower);
    if (rc != ORVEX_OK) return rc;
    if (count != nullptr) ++*count;
    at += kReplyEntryHeader + static_cast<std::uint32_t>(n);
  }
  return ORVEX_OK;
}

ORVEX_Retcode ReadLOBHost::updateReadLOBs(std::int32_t connectionId, const ReplySegment& segment,
                                          const LOBItem& item, std::int32_t* count,
                                          const ReadLOB* borrower) noexcept {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "ReadLOBHost::updateReadLOBs");
  return trace.returns(applyReply(segment, item, count, borrower, [&](const std::uint8_t* entry) {
    for (auto& e : readLOBs_) {
      const LocatorID& locator = e.second->getLocator();
      if (locator.connectionId == connectionId && locator.hasId(entry)) return e.second;
    }
    return static_cast<ReadLOB*>(nullptr);
  }));
}

ORVEX_Retcode ReadLOBHost::updateSingleReadLOB(ReadLOB& readLOB, const ReplySegment& segment,
                                               const LOBItem& item, std::int32_t* count,
                                               bool borrow) noexcept {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "ReadLOBHost::updateSingleReadLOB");
  return trace.returns(applyReply(segment, item, count, borrow ? &readLOB : nullptr,
                                  [&](const std::uint8_t* entry) {
    return readLOB.getLocator().hasId(entry) ? &readLOB : nullptr;
  }));
}

// ---- WriteLOBHost ----

WriteLOBHost::WriteLOBHost(zqtc::allocator& allocator) noexcept
    : LOBHost(allocator), writeLOBs_(allocator), allocator_(&allocator) {}

WriteLOBHost::~WriteLOBHost() { clearWriteLOBs(); }

void WriteLOBHost::addWriteLOB(Conversion::WriteLOB* writeLOB) {
  if (writeLOB == nullptr) return;
  if (writeLOBs_.size() == writeLOBs_.capacity()) {
    writeLOBs_.reserve(writeLOBs_.size() + std::max<std::size_t>(writeLOBs_.size(), 1));
  }
  writeLOBs_.push_back(writeLOB);
}

Conversion::WriteLOB* WriteLOBHost::getWriteLOB(std::int32_t column,
                                                std::int64_t row) const noexcept {
  for (Conversion::WriteLOB* w : writeLOBs_) {
    if (w->getColumn() == column && w->getRow() == row) return w;
  }
  return nullptr;
}

void WriteLOBHost::destroy(Conversion::WriteLOB* writeLOB) noexcept {
  Conversion::WriteLOB::destroy(writeLOB, *allocator_);
}

void WriteLOBHost::removeWriteLOBs(std::int64_t row) noexcept {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < writeLOBs_.size(); ++i) {
    Conversion::WriteLOB* w = writeLOBs_[i];
    if (w->getRow() == row) {
      destroy(w);
    } else {
      writeLOBs_[kept++] = w;
    }
  }
  writeLOBs_.resize(kept);
}

void WriteLOBHost::clearWriteLOBs() noexcept {
  for (Conversion::WriteLOB* w : writeLOBs_) destroy(w);
  writeLOBs_.clear();
}

}  // namespace ORVEX
