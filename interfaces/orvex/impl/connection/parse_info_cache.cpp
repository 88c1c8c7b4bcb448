#include "interfaces/orvex/impl/connection/parse_info_cache.h"

#include <cstring>

#include "zqt/base/exception.h"
#include "zqt/base/ostream.h"

namespace ORVEX::Session {

namespace {

bool sameKey(const CachedParseInfo& info, const std::uint8_t* key, std::size_t length) noexcept {
  std::size_t own = 0;
  const std::uint8_t* bytes = info.cacheKey(own);
  return own == length && (length == 0 || std::memcmp(bytes, key, length) == 0);
}

}  // namespace

ParseInfoCache::~ParseInfoCache() { evictBeyond(0, false); }

std::uint64_t ParseInfoCache::hashOf(const std::uint8_t* key, std::size_t length) noexcept {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (std::size_t i = 0; i < length; ++i) hash = (hash ^ key[i]) * 1099511628211ull;
  return hash;
}

CachedParseInfo* ParseInfoCache::find(const std::uint8_t* key, std::size_t length) noexcept {
  if (cacheSize_ == 0) return nullptr;
  const std::uint64_t hash = hashOf(key, length);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].hash != hash || !sameKey(*entries_[i].info, key, length)) continue;
    const Entry found = entries_[i];
    for (std::size_t j = i; j > 0; --j) entries_[j] = entries_[j - 1];
    entries_[0] = found;
    ++hits_;
    found.info->addReference();
    return found.info;
  }
  ++misses_;
  for (std::size_t i = 0; i < tracked_.size(); ++i) {
    if (tracked_[i] != hash) continue;
    tracked_.erase(tracked_.begin() + static_cast<std::ptrdiff_t>(i));
    ++trackedMisses_;
    break;
  }
  return nullptr;
}

void ParseInfoCache::keep(CachedParseInfo& info) noexcept {
  if (cacheSize_ == 0) return;
  std::size_t length = 0;
  const std::uint8_t* key = info.cacheKey(length);
  const std::uint64_t hash = hashOf(key, length);
  CachedParseInfo* replaced = nullptr;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].hash != hash || !sameKey(*entries_[i].info, key, length)) continue;
    replaced = entries_[i].info;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  try {
    entries_.insert(entries_.begin(), Entry{hash, &info});
    info.addReference();
  } catch (const zqtc::exception&) {
    // Not kept: the statement keeps its own reference.
  }
  if (replaced != nullptr && replaced != &info) replaced->releaseReference(true);
  if (replaced == &info) info.releaseReference(true);
  evictBeyond(cacheSize_, true);
}

void ParseInfoCache::resize(std::uint32_t cacheSize, std::uint32_t trackSize) noexcept {
  cacheSize_ = cacheSize;
  trackSize_ = trackSize;
  evictBeyond(cacheSize_, true);
  if (tracked_.size() > trackSize_) tracked_.resize(trackSize_);
}

void ParseInfoCache::invalidateAll() noexcept {
  for (const Entry& e : entries_) e.info->markStale();
  evictBeyond(0, true);
}

void ParseInfoCache::forgetAll() noexcept {
  evictBeyond(0, false);
  tracked_.clear();
}

void ParseInfoCache::evictBeyond(std::size_t keep, bool dropOnServer) noexcept {
  while (entries_.size() > keep) {
    const Entry last = entries_[entries_.size() - 1];
    entries_.pop_back();
    track(last.hash);
    last.info->releaseReference(dropOnServer);
  }
}

void ParseInfoCache::track(std::uint64_t hash) noexcept {
  if (trackSize_ == 0) return;
  try {
    tracked_.insert(tracked_.begin(), hash);
  } catch (const zqtc::exception&) {
    return;
  }
  if (tracked_.size() > trackSize_) tracked_.pop_back();
}

void ParseInfoCache::printSize(zqtc::ostream& out) const {
  out << "PARSEINFO CACHE SIZE: " << entries_.size() << '/' << cacheSize_
      << " TRACKED: " << tracked_.size() << '/' << trackSize_ << " HITS: " << hits_
      << " MISSES: " << misses_ << " TRACKED MISSES: " << trackedMisses_ << '\n';
}

}  // namespace ORVEX::Session
