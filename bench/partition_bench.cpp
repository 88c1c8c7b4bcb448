// The partition of a row of an array execution: 1,000,000 rows of an
// INTEGER key (INT4 host values) and a VARCHAR key (ASCII texts of 4-20
// characters), column-wise, through the partitioning tree of a hash table
// of 8 partitions, reported in ns per row, beside the bare lookup2 hashes
// of the same key texts in the same run.
//
//   PartitionOfRows            decidePartition of each row (both keys
//                              normalised and hashed, the partition looked
//                              up, its location chosen)
//   PartitionHashes_baseline   the integer text of the key and the lookup2
//                              hashes of both texts, summed modulo 8
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/partitioning/key_hash.h"
#include "interfaces/orvex/impl/partitioning/partitioning_tree.h"
#include "zqt/base/allocator.h"

namespace {

using namespace ORVEX;

constexpr std::size_t ROWS = 1000000;
constexpr std::size_t TEXT_SLOT = 24;
constexpr std::uint32_t PARTITIONS = 8;

void perRow(benchmark::State& state) {
  state.counters["ns_per_row"] = benchmark::Counter(
      static_cast<double>(ROWS), benchmark::Counter::kIsIterationInvariantRate |
                                     benchmark::Counter::kInvert);
}

struct Rows {
  std::vector<std::int32_t> keys;
  std::vector<char> texts;
  std::vector<std::int64_t> lengths;
};

const Rows& rows() {
  static const Rows r = [] {
    Rows v;
    std::mt19937 random(11);
    v.texts.resize(ROWS * TEXT_SLOT);
    for (std::size_t i = 0; i < ROWS; ++i) {
      v.keys.push_back(static_cast<std::int32_t>(random()));
      const std::size_t n = 4 + random() % 17;
      for (std::size_t j = 0; j < n; ++j) {
        v.texts[i * TEXT_SLOT + j] = static_cast<char>('a' + random() % 26);
      }
      v.lengths.push_back(static_cast<std::int64_t>(n));
    }
    return v;
  }();
  return r;
}

// A statement of the two parameters, bound column-wise to the rows.
class BoundRows final : public PartitioningStatement {
 public:
  explicit BoundRows(const Rows& r) noexcept : rows_(r) {}
  std::int32_t parameterCount() const noexcept override { return 2; }
  bool keyColumn(std::int32_t, KeyColumn& column) const noexcept override {
    column = {10, 0};
    return true;
  }
  SiteType siteTypeOf(std::uint8_t) const noexcept override { return SITE_TYPE_NONE; }
  KeyBinding keyBinding(std::int32_t index) const noexcept override {
    if (index == 1) return {ORVEX_HOSTTYPE_INT4, rows_.keys.data(), nullptr, 4, 4, false, false};
    return {ORVEX_HOSTTYPE_ASCII, rows_.texts.data(), rows_.lengths.data(), TEXT_SLOT, TEXT_SLOT,
            false, false};
  }

 private:
  const Rows& rows_;
};

void BM_PartitionOfRows(benchmark::State& state) {
  const Rows& r = rows();
  const BoundRows statement(r);
  zqtc::allocator& a = zqtc::allocator::get_default();
  PartitioningTree tree(a);
  PartingNode node(a);
  node.method = PARTITION_HASH;
  KeyParameter integer;
  integer.parameterIndex = 1;
  integer.letter = 'I';
  KeyParameter text;
  text.parameterIndex = 2;
  text.letter = 'S';
  node.keys.push_back(integer);
  node.keys.push_back(text);
  for (std::uint32_t p = 1; p <= PARTITIONS; ++p) {
    PartitionTarget target(a);
    target.locations.push_back({p, SITE_TYPE_NONE});
    target.locations.push_back({p + 100, SITE_TYPE_NONE});
    node.hash.try_emplace(p, std::move(target));
  }
  tree.appendNode(std::move(node), nullptr);
  zqtc::string scratch(a);
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < ROWS; ++i) {
      SiteTypeVolumeId site;
      bool localOnly = false;
      if (tree.decidePartition(site, statement, i, 0, scratch, localOnly, nullptr) == 0) {
        sum += site.volumeId;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  perRow(state);
}
BENCHMARK(BM_PartitionOfRows)->Unit(benchmark::kMillisecond);

void BM_PartitionHashes_baseline(benchmark::State& state) {
  const Rows& r = rows();
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < ROWS; ++i) {
      char digits[16];
      const auto end = std::to_chars(digits, digits + sizeof digits, r.keys[i]).ptr;
      const std::uint32_t h1 = hashPartitionKey(digits, static_cast<std::size_t>(end - digits));
      const std::uint32_t h2 = hashPartitionKey(r.texts.data() + i * TEXT_SLOT,
                                                static_cast<std::size_t>(r.lengths[i]));
      sum += (h1 % PARTITIONS + h2 % PARTITIONS) % PARTITIONS;
    }
    benchmark::DoNotOptimize(sum);
  }
  perRow(state);
}
BENCHMARK(BM_PartitionHashes_baseline)->Unit(benchmark::kMillisecond);

}  // namespace
