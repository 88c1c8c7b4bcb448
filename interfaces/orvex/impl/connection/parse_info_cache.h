// ORVEX::Session::ParseInfoCache: the connection's cache of the parse
// informations of its prepared statements, so that preparing a text again
// takes what the server sent for it before (statement ids, parameter and
// column descriptions) instead of a PREPARE round trip.
//
// Rules this cache keeps:
// * Off unless STATEMENTCACHESIZE is above 0 (both sizes default to 0):
//   then find gives nothing and keep keeps nothing.
// * The key is the entry's own key bytes (the prepared statement's: the
//   text as sent, in the command encoding, and the cursor kind), compared
//   whole; a hash only speeds the search.
// * At most STATEMENTCACHESIZE entries, in the order of their last use;
//   keeping one more evicts the one used longest ago. The keys of up to
//   STATEMENTCACHETRACKSIZE evicted entries are tracked (their hash only,
//   also in order of eviction), so that printSize can tell how many
//   prepares a larger cache would have saved.
// * The cache holds one reference of each entry it keeps; an entry lives
//   while a statement or the cache holds it. Evicting, invalidateAll and
//   forgetAll give the cache's reference back (the last one drops the
//   server's statements, except when the session is gone: forgetAll, the
//   destructor).
//
// No lock: the owning connection serialises access (its API mutex).
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/iosfwd.h"
#include "zqt/base/vector.h"

namespace ORVEX::Session {

// What the cache needs of a parse information.
class CachedParseInfo {
 public:
  // The key bytes; they do not change while the entry is cached.
  virtual const std::uint8_t* cacheKey(std::size_t& length) const noexcept = 0;
  virtual void addReference() noexcept = 0;
  // Gives one reference back; the last destroys the entry, which drops its
  // server statements when `dropOnServer`.
  virtual void releaseReference(bool dropOnServer) noexcept = 0;
  // After a data definition: what the entry describes may be out of date.
  virtual void markStale() noexcept = 0;

 protected:
  CachedParseInfo() = default;
  CachedParseInfo(const CachedParseInfo&) = default;
  CachedParseInfo& operator=(const CachedParseInfo&) = default;
  ~CachedParseInfo() = default;
};

class ParseInfoCache {
 public:
  // A cache of at most `cacheSize` parse informations that tracks the keys
  // of `trackSize` evicted ones (STATEMENTCACHESIZE, STATEMENTCACHETRACKSIZE).
  ParseInfoCache(std::uint32_t cacheSize, std::uint32_t trackSize) noexcept
      : cacheSize_(cacheSize), trackSize_(trackSize) {}
  ParseInfoCache(const ParseInfoCache&) = delete;
  ParseInfoCache& operator=(const ParseInfoCache&) = delete;
  // Gives every reference back without dropping server statements (the
  // session ends with the connection).
  ~ParseInfoCache();

  // The entry of `key`, with a reference added for the caller and made the
  // most recently used; null when none (or the cache is off).
  CachedParseInfo* find(const std::uint8_t* key, std::size_t length) noexcept;
  // Keeps `info` (one reference added) as the most recently used entry,
  // replacing an entry of the same key and evicting beyond the size.
  // Nothing when the cache is off or memory runs out.
  void keep(CachedParseInfo& info) noexcept;

  // New sizes (a connect's STATEMENTCACHESIZE and STATEMENTCACHETRACKSIZE);
  // entries and tracked keys beyond them are evicted.
  void resize(std::uint32_t cacheSize, std::uint32_t trackSize) noexcept;
  // Marks every cached parse information stale and stops caching it.
  void invalidateAll() noexcept;
  // Drops every cached and tracked parse information (the session is gone:
  // no server statement is dropped).
  void forgetAll() noexcept;
  // One line: "PARSEINFO CACHE SIZE: <entries>/<size> TRACKED: <keys>/<track
  // size> HITS: <n> MISSES: <n> TRACKED MISSES: <n>".
  void printSize(zqtc::ostream& out) const;

  std::uint32_t cacheSize() const noexcept { return cacheSize_; }
  std::uint32_t trackSize() const noexcept { return trackSize_; }
  std::size_t entryCount() const noexcept { return entries_.size(); }
  std::size_t trackedCount() const noexcept { return tracked_.size(); }
  std::uint64_t hits() const noexcept { return hits_; }
  std::uint64_t misses() const noexcept { return misses_; }
  // Misses of keys that the cache had evicted and still tracked.
  std::uint64_t trackedMisses() const noexcept { return trackedMisses_; }

 private:
  struct Entry {
    std::uint64_t hash;
    CachedParseInfo* info;  // one reference is the cache's
  };
  static std::uint64_t hashOf(const std::uint8_t* key, std::size_t length) noexcept;
  // Takes the entries beyond `keep` out (most recently used first stay),
  // tracks their keys and gives their references back.
  void evictBeyond(std::size_t keep, bool dropOnServer) noexcept;
  void track(std::uint64_t hash) noexcept;

  std::uint32_t cacheSize_;
  std::uint32_t trackSize_;
  zqtc::vector<Entry> entries_;        // most recently used first
  zqtc::vector<std::uint64_t> tracked_;  // most recently evicted first
  std::uint64_t hits_ = 0;
  std::uint64_t misses_ = 0;
  std::uint64_t trackedMisses_ = 0;
};

}  // namespace ORVEX::Session
