// The host classes of the connection items that hand LOBs out:
//
// * ORVEX::LOBHost: the registry of the LOB handles an item has handed to
//   the application, to validate, count, close and invalidate them. A
//   virtual base, so that an item that reads and writes has one registry.
// * ORVEX::ReadLOBHost: the item's ReadLOBs, keyed by (row, column) in that
//   order, with a one-entry cache of the last lookup, the four read
//   operations the handles forward to, and the application of READLOB
//   reply entries.
// * ORVEX::WriteLOBHost: the WriteLOBs of a prepared statement's LOB
//   parameters, in insertion order, and the two putData operations.
//
// Ownership: the hosts own what they hold; handles and ReadLOBs live on the
// allocator given at construction (the connection's) and are freed through
// it. No host has a lock: every call runs under the connection's API mutex
// (keep-alive registration also takes the connection's internal mutex).
// Registry insertions raise zqtc::bad_alloc and leave the registry as it was.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/lob/lob_item.h"
#include "interfaces/orvex/retcode.h"
#include "interfaces/orvex/string_encoding_type.h"
#include "zqt/base/map.h"
#include "zqt/base/set.h"
#include "zqt/base/vector.h"

namespace ORVEX {

class LOB;
class LOBOwner;
class ReadLOB;
class ReplySegment;
namespace Conversion {
class WriteLOB;
}

class LOBHost {
 public:
  explicit LOBHost(zqtc::allocator& allocator) noexcept;
  LOBHost(const LOBHost&) = delete;
  LOBHost& operator=(const LOBHost&) = delete;
  // invalidateLOBs.
  virtual ~LOBHost();

  // Closes `lob` on the server side of the host (its ReadLOB or WriteLOB).
  virtual ORVEX_Retcode closeLOB(LOB* lob) = 0;

  // Registers a handle (null and registered ones ignored). Raises
  // zqtc::bad_alloc.
  void addLOB(LOB* lob);
  bool checkLOB(const LOB* lob) const noexcept;
  // Unregisters without freeing.
  void removeLOB(LOB* lob) noexcept;
  // Registered handles with status 0.
  std::size_t getOpenLOBCount() const noexcept;
  std::size_t getLOBCount() const noexcept { return lobs_.size(); }
  // Status 2 on every handle; they stay registered and allocated.
  void markLOBsInvalid() noexcept;
  // Status 2 on every handle, each freed through its own allocator; the
  // registry is empty afterwards. Without handles (every move of a result
  // set without LOB columns asks) it is one test.
  void invalidateLOBs() noexcept {
    if (!lobs_.empty()) invalidateEveryLOB();
  }

 private:
  struct AddressOrder {
    bool operator()(const LOB* a, const LOB* b) const noexcept {
      return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
    }
  };
  void invalidateEveryLOB() noexcept;

  zqtc::set<LOB*, AddressOrder> lobs_;
};

class ReadLOBHost : public virtual LOBHost {
 public:
  // The ReadLOBs come from and go back to `allocator`.
  explicit ReadLOBHost(zqtc::allocator& allocator) noexcept;
  // clearReadLOBs.
  ~ReadLOBHost() override;

  // ---- The read operations of the handles (the last flag: the call
  // comes from a handle, which is served by its own ReadLOB) ----

  virtual ORVEX_Retcode getDataWithPattern(LOB& lob, void* data, std::int64_t* lengthIndicator,
                                           std::int64_t size, std::int64_t* position,
                                           const void* pattern, std::int64_t patternLength,
                                           std::int64_t* foundPosition, bool terminate,
                                           bool fromHandle) = 0;
  virtual ORVEX_Retcode getData(LOB& lob, void* data, std::int64_t* lengthIndicator,
                                std::int64_t size, std::int64_t* position, bool terminate,
                                bool fromHandle) = 0;
  virtual std::int64_t getLength(LOB& lob) = 0;
  // Makes the handle in `*handleField` a keep-alive handle: both fields of
  // the application's LOB variable may be replaced.
  virtual ORVEX_Retcode setKeepAlive(bool keepAlive, LOBOwner** ownerField, LOB** handleField,
                                     bool quiet) = 0;

  // ---- The registry ----

  // Column 0: null. The cached ReadLOB when the column matches and the row
  // matches or is 0; else the exact key; else, for row 0, the first ReadLOB
  // of the column in key order (the walk stops at a greater column).
  ReadLOB* getReadLOB(std::int32_t column, std::int64_t row) noexcept;
  // Files it under its (row, column); a present key keeps its entry and the
  // new one is not stored (the caller still owns it then: false). Raises
  // zqtc::bad_alloc.
  bool addReadLOB(ReadLOB* readLOB);
  // Unfiles it (not destroyed).
  void removeReadLOB(ReadLOB* readLOB) noexcept;
  // Destroys and frees every ReadLOB. Without any (every move of a result
  // set without LOB columns asks) it is one test: the cache only ever
  // names a filed one.
  void clearReadLOBs() noexcept {
    if (!readLOBs_.empty() || cache_ != nullptr) destroyEveryReadLOB();
  }
  void releaseReadLOBs() noexcept { clearReadLOBs(); }
  std::size_t getReadLOBCount() const noexcept { return readLOBs_.size(); }
  // Destroys one ReadLOB made on this host's allocator (never filed, or
  // unfiled).
  void destroyReadLOB(ReadLOB* readLOB) noexcept;
  zqtc::allocator& readLOBAllocator() const noexcept { return *allocator_; }

  // ---- READLOB replies ----

  // Applies every entry of the READLOB REPLY part (kind 18) of `segment`
  // to the ReadLOB of this host with connection id `connectionId` and the
  // entry's locator: no part, 0 with count 0; an entry without ReadLOB or
  // one that does not lie inside the part, runtime error 79; the first
  // failing update is returned (the entries before it stay applied and
  // counted). The entries of `borrower` are borrowed from the reply
  // (ReadLOB::update), those of every other ReadLOB copied.
  ORVEX_Retcode updateReadLOBs(std::int32_t connectionId, const ReplySegment& segment,
                               const LOBItem& item, std::int32_t* count,
                               const ReadLOB* borrower = nullptr) noexcept;
  // The same with `readLOB` the only candidate (the connection id is not
  // compared).
  ORVEX_Retcode updateSingleReadLOB(ReadLOB& readLOB, const ReplySegment& segment,
                                    const LOBItem& item, std::int32_t* count,
                                    bool borrow = false) noexcept;

  // Calls `visit(ReadLOB&)` for each ReadLOB in key order.
  template <class Visit>
  void forEachReadLOB(Visit&& visit) {
    for (auto& entry : readLOBs_) visit(*entry.second);
  }

 private:
  struct Key {
    std::int64_t row;
    std::int32_t column;
  };
  struct KeyOrder {
    bool operator()(const Key& a, const Key& b) const noexcept {
      return a.row != b.row ? a.row < b.row : a.column < b.column;
    }
  };
  template <class Find>
  ORVEX_Retcode applyReply(const ReplySegment& segment, const LOBItem& item, std::int32_t* count,
                           const ReadLOB* borrower, Find&& find) noexcept;
  void destroyEveryReadLOB() noexcept;

  zqtc::map<Key, ReadLOB*, KeyOrder> readLOBs_;
  zqtc::allocator* allocator_;
  ReadLOB* cache_ = nullptr;
  std::int32_t cacheColumn_ = 0;
  std::int64_t cacheRow_ = 0;
};

class WriteLOBHost : public virtual LOBHost {
 public:
  explicit WriteLOBHost(zqtc::allocator& allocator) noexcept;
  // clearWriteLOBs.
  ~WriteLOBHost() override;

  virtual ORVEX_Retcode putData(LOB& lob, const void* data, const std::int64_t* lengthIndicator,
                                ORVEX_StringEncodingType::Encoding encoding) = 0;
  virtual ORVEX_Retcode putData(LOB& lob, const void* data,
                                const std::int64_t* lengthIndicator) = 0;

  // Appends (doubling the array). Raises zqtc::bad_alloc.
  void addWriteLOB(Conversion::WriteLOB* writeLOB);
  // The first WriteLOB of `column` and `row`, else null.
  Conversion::WriteLOB* getWriteLOB(std::int32_t column, std::int64_t row) const noexcept;
  // Destroys the WriteLOBs of `row`; the others keep their order.
  void removeWriteLOBs(std::int64_t row) noexcept;
  void clearWriteLOBs() noexcept;
  std::size_t getWriteLOBCount() const noexcept { return writeLOBs_.size(); }
  Conversion::WriteLOB* writeLOBAt(std::size_t i) const noexcept { return writeLOBs_[i]; }

 private:
  void destroy(Conversion::WriteLOB* writeLOB) noexcept;

  zqtc::vector<Conversion::WriteLOB*> writeLOBs_;
  zqtc::allocator* allocator_;
};

}  // namespace ORVEX
