// Test helpers of partitioning: PARTITION INFO parts written from a node
// description in the layout of docs/wire-protocol.md ("Partition
// information and table location"), and a statement whose parameters are
// bound to caller-owned arrays.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/partitioning/partitioning_tree.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"

namespace ORVEX::testing {

struct KeyEntry {
  std::int32_t index;
  char letter;
  std::uint8_t comparison = 2;
  std::uint8_t granularity = 0;
};

// A hash partition or a range entry; no locations: split by a child node.
struct PartitionEntry {
  PartitionEntry(std::uint32_t n, std::vector<std::uint32_t> l, bool two = false, bool all = false,
                 std::string low = {}, std::string high = {})
      : number(n), locations(std::move(l)), twoBounds(two), rest(all), lower(std::move(low)),
        upper(std::move(high)) {}
  std::uint32_t number = 0;  // hash partitions
  std::vector<std::uint32_t> locations;
  bool twoBounds = false;  // range entries
  bool rest = false;
  std::string lower;
  std::string upper;
};

class PartitionInfoWriter {
 public:
  explicit PartitionInfoWriter(std::uint8_t method) { put8(method), pad(7); }

  // The whole part: header, keys, then the partitions of `entries`.
  Communication::Protocol::testing::PartBuffer part(const std::vector<KeyEntry>& keys,
                                                     const std::vector<PartitionEntry>& entries) {
    const std::vector<std::uint8_t> bytes = data(keys, entries);
    Communication::Protocol::testing::PartBuffer buffer(bytes.size() + 16, bytes, 1);
    buffer.bytes[0] = 40;
    return buffer;
  }
  // The part's data alone.
  std::vector<std::uint8_t> data(const std::vector<KeyEntry>& keys,
                                 const std::vector<PartitionEntry>& entries) {
    put32(static_cast<std::int32_t>(keys.size()));
    put32(static_cast<std::int32_t>(entries.size()));
    for (const KeyEntry& k : keys) {
      put32(k.index);
      put8(k.granularity);
      put8(static_cast<std::uint8_t>(k.letter));
      put8(k.comparison);
      put8(0);
    }
    const std::uint8_t method = bytes_[0];
    for (const PartitionEntry& e : entries) {
      if (method == 3 || method == 5) {
        put8(static_cast<std::uint8_t>((e.twoBounds ? 1 : 0) | (e.rest ? 2 : 0)));
        pad(3);
      } else if (method != 1) {
        put32(static_cast<std::int32_t>(e.number));
      }
      put32(static_cast<std::int32_t>(e.locations.size()));
      for (const std::uint32_t l : e.locations) put32(static_cast<std::int32_t>(l));
      if (method == 3 || method == 5) {
        putText(e.lower);
        putText(e.upper);
      }
    }
    return bytes_;
  }

 private:
  void put8(std::uint8_t v) { bytes_.push_back(v); }
  void pad(int n) {
    for (int i = 0; i < n; ++i) put8(0);
  }
  void put32(std::int32_t v) {
    for (int i = 0; i < 4; ++i) put8(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
  }
  void putText(const std::string& s) {
    put32(static_cast<std::int32_t>(s.size()));
    for (const char c : s) put8(static_cast<std::uint8_t>(c));
  }
  std::vector<std::uint8_t> bytes_;
};

// A statement of `count` parameters, each described with precision 38 and
// the scale given (32767 when none), bound by setBinding.
class FakePartitioningStatement : public PartitioningStatement {
 public:
  explicit FakePartitioningStatement(std::int32_t count) : count_(count) {}
  std::int32_t parameterCount() const noexcept override { return count_; }
  bool keyColumn(std::int32_t index, KeyColumn& column) const noexcept override {
    const auto found = scales_.find(index);
    column = {38, found == scales_.end() ? 32767 : found->second};
    return true;
  }
  SiteType siteTypeOf(std::uint8_t siteId) const noexcept override {
    return siteId == 1 ? SITE_TYPE_SECONDARY : SITE_TYPE_NONE;
  }
  KeyBinding keyBinding(std::int32_t index) const noexcept override {
    const auto found = bindings_.find(index);
    return found == bindings_.end() ? KeyBinding{} : found->second;
  }
  void setBinding(std::int32_t index, const KeyBinding& binding) { bindings_[index] = binding; }
  void setScale(std::int32_t index, std::int32_t scale) { scales_[index] = scale; }

 private:
  std::int32_t count_;
  std::map<std::int32_t, KeyBinding> bindings_;
  std::map<std::int32_t, std::int32_t> scales_;
};

}  // namespace ORVEX::testing
