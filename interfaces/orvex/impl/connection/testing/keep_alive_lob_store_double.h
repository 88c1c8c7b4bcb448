// Test double of the LOB layer's store of kept-alive LOBs: LOB handles are
// addresses of `KeptAliveLOB` records the test owns, each with its index
// and, unless removed, a read LOB of a cursor and a locator.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "interfaces/orvex/impl/connection/server_object_release.h"

namespace ORVEX::Session::testing {

struct KeptAliveLOB {
  std::int64_t index = 0;
};

class KeepAliveLOBStoreDouble final : public KeepAliveLOBStore {
 public:
  struct ReadLOB {
    ResultSetId cursor;
    std::int64_t locator = 0;
  };

  // Files `lob` as a handle with a read LOB of `cursor`.
  void keep(const KeptAliveLOB& lob, const ResultSetId& cursor, std::int64_t locator) {
    handles.insert(&lob);
    readLOBs[lob.index] = ReadLOB{cursor, locator};
  }

  bool checkLOB(const void* lob) const noexcept override { return handles.count(lob) != 0; }
  std::int64_t lobIndex(const void* lob) const noexcept override {
    return static_cast<const KeptAliveLOB*>(lob)->index;
  }
  bool findReadLOB(std::int64_t index, ResultSetId& cursor,
                   std::int64_t& locator) const noexcept override {
    const auto found = readLOBs.find(index);
    if (found == readLOBs.end()) return false;
    cursor = found->second.cursor;
    locator = found->second.locator;
    return true;
  }
  void removeReadLOB(std::int64_t index) noexcept override { readLOBs.erase(index); }
  void removeLOB(const void* lob) noexcept override { handles.erase(lob); }
  void invalidateLOBs() noexcept override {
    handles.clear();
    readLOBs.clear();
  }

  std::set<const void*> handles;
  std::map<std::int64_t, ReadLOB> readLOBs;
};

}  // namespace ORVEX::Session::testing
