// The parse-information cache: off at size 0, hits by whole key, eviction of
// the entry used longest ago, tracked keys of evicted entries, and the
// references it holds and gives back (with or without a server drop).
#include "interfaces/orvex/impl/connection/parse_info_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zqt/base/sstream.h"

namespace ORVEX::Session {
namespace {

struct Info final : CachedParseInfo {
  explicit Info(std::string k) : key(std::move(k)) {}
  const std::uint8_t* cacheKey(std::size_t& length) const noexcept override {
    length = key.size();
    return reinterpret_cast<const std::uint8_t*>(key.data());
  }
  void addReference() noexcept override { ++references; }
  void releaseReference(bool drop) noexcept override {
    --references;
    if (references == 0) dropped = drop ? "dropped" : "forgotten";
  }
  void markStale() noexcept override { stale = true; }

  std::string key;
  int references = 1;  // the statement's
  std::string dropped;
  bool stale = false;
};

const std::uint8_t* bytes(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

TEST(ParseInfoCache, OffBySizeZeroKeepsNothing) {
  Info a("SELECT 1");
  ParseInfoCache cache(0, 5);
  cache.keep(a);
  EXPECT_EQ(cache.entryCount(), 0u);
  EXPECT_EQ(cache.find(bytes(a.key), a.key.size()), nullptr);
  EXPECT_EQ(a.references, 1);
}

TEST(ParseInfoCache, FindsByWholeKeyAndAddsAReference) {
  Info a("SELECT ?"), b("SELECT ? ");  // one byte apart
  ParseInfoCache cache(4, 0);
  cache.keep(a);
  cache.keep(b);
  EXPECT_EQ(a.references, 2);
  EXPECT_EQ(cache.find(bytes(a.key), a.key.size()), &a);
  EXPECT_EQ(a.references, 3);
  EXPECT_EQ(cache.find(bytes(b.key), b.key.size()), &b);
  EXPECT_EQ(cache.find(bytes("SELECT"), 6), nullptr);
  EXPECT_EQ(cache.hits(), 2u);
  EXPECT_EQ(cache.misses(), 1u);
  // Keeping the same entry again holds one reference, not two.
  cache.keep(a);
  EXPECT_EQ(a.references, 3);
  EXPECT_EQ(cache.entryCount(), 2u);
}

TEST(ParseInfoCache, EvictsTheLeastRecentlyUsedAndTracksItsKey) {
  Info a("A"), b("B"), c("C");
  ParseInfoCache cache(2, 1);
  cache.keep(a);
  cache.keep(b);
  ASSERT_EQ(cache.find(bytes("A"), 1), &a);  // B is now the oldest
  a.releaseReference(true);
  cache.keep(c);
  EXPECT_EQ(cache.entryCount(), 2u);
  EXPECT_EQ(b.references, 1);  // the cache gave B's reference back
  EXPECT_EQ(cache.find(bytes("B"), 1), nullptr);
  EXPECT_EQ(cache.trackedMisses(), 1u);
  EXPECT_EQ(cache.find(bytes("B"), 1), nullptr);  // no longer tracked
  EXPECT_EQ(cache.trackedMisses(), 1u);
  zqtc::ostringstream out(zqtc::allocator::get_default());
  cache.printSize(out);
  EXPECT_EQ(std::string(out.str().c_str()),
            "PARSEINFO CACHE SIZE: 2/2 TRACKED: 0/1 HITS: 1 MISSES: 2 TRACKED MISSES: 1\n");
}

TEST(ParseInfoCache, ReleasesItsReferencesAsEachOperationSays) {
  struct Case {
    const char* operation;
    bool stale;
    const char* lastRelease;
  };
  for (const Case& k : std::vector<Case>{{"invalidateAll", true, "dropped"},
                                         {"forgetAll", false, "forgotten"},
                                         {"resize", false, "dropped"},
                                         {"destructor", false, "forgotten"}}) {
    Info a("A");
    {
      ParseInfoCache cache(3, 3);
      cache.keep(a);
      a.releaseReference(true);  // the statement is gone; the cache holds the last reference
      const std::string op = k.operation;
      if (op == "invalidateAll") cache.invalidateAll();
      if (op == "forgetAll") cache.forgetAll();
      if (op == "resize") cache.resize(0, 0);
      if (op != "destructor") {
        EXPECT_EQ(cache.entryCount(), 0u) << op;
      }
    }
    EXPECT_EQ(a.references, 0) << k.operation;
    EXPECT_EQ(a.stale, k.stale) << k.operation;
    EXPECT_EQ(a.dropped, k.lastRelease) << k.operation;
  }
}

}  // namespace
}  // namespace ORVEX::Session
