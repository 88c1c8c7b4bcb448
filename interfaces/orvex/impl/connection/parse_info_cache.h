// ORVEX::Session::ParseInfoCache: the connection's cache of the parse
// informations of its prepared statements, so that preparing a text again
// can take what the server sent for it before.
//
// Prepared statements are not built yet, so the cache holds nothing: what
// the connection and its statements ask of it (forget everything, mark
// everything stale) is already asked of it and has nothing to act on.
//
// No lock: the owning connection serialises access (its API mutex).
#pragma once

#include <cstdint>

namespace ORVEX::Session {

class ParseInfoCache {
 public:
  // A cache of at most `cacheSize` parse informations that tracks
  // `trackSize` more (STATEMENTCACHESIZE, STATEMENTCACHETRACKSIZE).
  ParseInfoCache(std::uint32_t cacheSize, std::uint32_t trackSize) noexcept
      : cacheSize_(cacheSize), trackSize_(trackSize) {}
  ParseInfoCache(const ParseInfoCache&) = delete;
  ParseInfoCache& operator=(const ParseInfoCache&) = delete;

  // New sizes (a connect's STATEMENTCACHESIZE and STATEMENTCACHETRACKSIZE).
  void resize(std::uint32_t cacheSize, std::uint32_t trackSize) noexcept {
    cacheSize_ = cacheSize;
    trackSize_ = trackSize;
  }
  // Marks every cached parse information stale and stops caching it.
  void invalidateAll() noexcept {}
  // Drops every cached and tracked parse information.
  void forgetAll() noexcept {}

  std::uint32_t cacheSize() const noexcept { return cacheSize_; }
  std::uint32_t trackSize() const noexcept { return trackSize_; }

 private:
  std::uint32_t cacheSize_;
  std::uint32_t trackSize_;
};

}  // namespace ORVEX::Session
