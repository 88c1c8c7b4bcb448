// The partitioning tree of a prepared statement: where the rows of its
// table live, as the PARTITION INFO parts of the prepare reply describe it
// (layout in docs/wire-protocol.md, "Partition information and table
// location"), and its evaluation for one row of bound parameters, which
// names the server (SiteTypeVolumeId) that holds the row.
//
// Nodes: element 0 is the root; a partition split further names its child
// by the child's index. Hash nodes sum the key hashes modulo the partition
// count; range nodes let every key parameter vote for the ranges its value
// satisfies under the parameter's comparison mode, and the first range to
// reach the highest count wins (entry 0 when nobody voted). A partition
// with several locations hands them out in turn, each for `usesPerLocation`
// decisions.
//
// decidePartition returns 0 when it decided a site (in `site`) and 1 when
// not: an incomplete tree, a round-robin node, a key that is not computable
// (no normaliser for its host type and letter, data at execute, a value the
// normaliser refuses), a partition without locations or a partition number
// the node does not hold. The caller then routes by its own default.
//
// Not thread safe: the rotation of the partitions and the decided site
// change with every decision; the owner (the parse information) runs it
// under its connection's API mutex.
//
// The library orvex_partitioning (interfaces/orvex/impl/partitioning/) holds client-side
// partitioning: the key hash of hash partitioning (lookup2), the canonical key texts of every host
// type and key type letter (the writers, the normalisers and their dispatch table, key_dispatch.h)
// and their orderings, successors and range membership (key_comparison.h); the partitioning tree of
// a prepared statement read from its PARTITION INFO parts and its decision of a row's server
// (partitioning_tree.h, over orvex_routing's site ids).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/partitioning/key_binding.h"
#include "interfaces/orvex/impl/routing/site_volume_id.h"
#include "zqt/base/map.h"
#include "zqt/base/set.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace Communication::Protocol {
class Part;
}

namespace ORVEX {

class TraceRuntime;

// The partition methods of a node.
inline constexpr std::int32_t PARTITION_ROUND_ROBIN = 1;
inline constexpr std::int32_t PARTITION_HASH = 2;
inline constexpr std::int32_t PARTITION_RANGE = 3;
inline constexpr std::int32_t PARTITION_HASH_UNSPLIT = 4;
inline constexpr std::int32_t PARTITION_RANGE_UNSPLIT = 5;

// The range comparison modes of a key parameter.
enum class RangeComparison : std::uint8_t { GT = 0, GE = 1, EQ = 2, NE = 3, LE = 4, LT = 5 };

// One key column of a node.
struct KeyParameter {
  std::int32_t parameterIndex = 0;  // 1-based
  std::uint8_t granularity = 0;     // dates: 0 day, 1 year, 2 month
  std::uint8_t letter = 0;          // the key type letter
  std::uint8_t comparison = 0;      // RangeComparison; other values vote for nothing
  bool hasColumn = false;           // the statement described the parameter
  KeyColumn column;                 // its precision and scale

  // The granularity for the date letters @, D and s, else the column's
  // scale (0 for a scale that is not fixed or no description).
  std::int32_t getStepOrScale() const noexcept;
};

// The servers of one partition and the rotation among them.
struct PartitionTarget {
  explicit PartitionTarget(zqtc::allocator& a) noexcept : locations(a) {}
  zqtc::vector<SiteTypeVolumeId> locations;
  std::uint64_t rotation = 0;
  std::uint64_t usesAtPosition = 0;
  std::uint64_t usesPerLocation = 5;  // 0: the position never moves
  std::int64_t childIndex = 0;
  bool hasChild = false;

  // The location for the next decision (invalid without locations).
  SiteTypeVolumeId chooseLocation() noexcept;
};

struct KeyRange {
  explicit KeyRange(zqtc::allocator& a) noexcept : target(a), lower(a), upper(a) {}
  PartitionTarget target;
  bool twoBounds = false;  // else a single value in `lower`
  bool rest = false;       // takes NULL and every value no other entry takes
  zqtc::string lower;
  zqtc::string upper;
};

struct PartingNode {
  explicit PartingNode(zqtc::allocator& a) noexcept : keys(a), hash(a), ranges(a) {}
  std::int32_t method = 0;
  zqtc::vector<KeyParameter> keys;
  zqtc::map<std::uint32_t, PartitionTarget> hash;
  zqtc::vector<KeyRange> ranges;
  std::int32_t decimalScale = -1;
};

// What building and evaluating the tree read of the statement.
class PartitioningStatement {
 public:
  virtual ~PartitioningStatement() = default;
  // The statement's parameter count.
  virtual std::int32_t parameterCount() const noexcept = 0;
  // The precision and scale of parameter `index` (1-based); false when it
  // has no description.
  virtual bool keyColumn(std::int32_t index, KeyColumn& column) const noexcept = 0;
  // The site type of a site id of the topology (SITE_TYPE_NONE when the
  // topology names no type).
  virtual SiteType siteTypeOf(std::uint8_t siteId) const noexcept = 0;
  // The binding of parameter `index` (1-based): host type 0 when it is not
  // bound or beyond the bound parameters.
  virtual KeyBinding keyBinding(std::int32_t index) const noexcept = 0;
};

class PartitioningTree {
 public:
  explicit PartitioningTree(zqtc::allocator& a) noexcept;
  PartitioningTree(const PartitioningTree&) = delete;
  PartitioningTree& operator=(const PartitioningTree&) = delete;

  // ---- Building ----

  // Takes one PARTITION INFO part: ignored (traced, the excessive flag set)
  // once the tree is complete; a node whose information does not read is
  // dropped with its trace line. Raises zqtc::bad_alloc.
  void addPartingNode(const ::Communication::Protocol::Part& part,
                      const PartitioningStatement& statement, TraceRuntime* trace);
  // Appends a node built by the caller (the node's partitions that have a
  // child took their child indexes through takeChildIndex).
  void appendNode(PartingNode&& node, TraceRuntime* trace);
  // The index of the next child node (the announced child count grows).
  std::int64_t takeChildIndex() noexcept { return static_cast<std::int64_t>(++announcedChildren_); }
  // Drops every node; the excessive flag and the child count too.
  void clear() noexcept;

  bool isComplete() const noexcept { return nodes_.size() > announcedChildren_; }
  bool empty() const noexcept { return nodes_.empty(); }
  // The method of the root (0 without nodes).
  std::int32_t rootMethod() const noexcept { return nodes_.empty() ? 0 : nodes_[0].method; }
  const zqtc::vector<PartingNode>& nodes() const noexcept { return nodes_; }
  bool hasExcessiveInformation() const noexcept { return excessive_; }
  // Every location a node names (the round-robin node's among them).
  const zqtc::set<std::uint64_t>& locationKeys() const noexcept { return locations_; }
  void setChopBlanks(bool on) noexcept { chopBlanks_ = on; }

  // ---- Evaluation ----

  // The site of row `row` (0-based; `rowSize` 0 column-wise, else the
  // stride of row-wise binding). The caller presets `site` invalid and
  // `localOnly` false. `text` is the caller's scratch. 0: decided; 1: not.
  std::uint32_t decidePartition(SiteTypeVolumeId& site, const PartitioningStatement& statement,
                                std::uint64_t row, std::uint64_t rowSize, zqtc::string& text,
                                bool& localOnly, TraceRuntime* trace);
  SiteTypeVolumeId decidedSite() const noexcept { return decidedSite_; }
  bool decidedLocalOnly() const noexcept { return decidedLocalOnly_; }

  // A location as a key of locationKeys (volume id, then site type).
  static std::uint64_t locationKey(const SiteTypeVolumeId& id) noexcept {
    return (std::uint64_t{id.volumeId} << 32) | static_cast<std::uint32_t>(id.siteType);
  }
  static SiteTypeVolumeId locationOfKey(std::uint64_t key) noexcept {
    return {static_cast<std::uint32_t>(key >> 32), static_cast<SiteType>(key & 0xFFFFFFFF)};
  }

 private:
  struct Evaluation;
  std::uint32_t parting(std::size_t node, Evaluation& e);
  std::uint32_t partingByHash(PartingNode& node, Evaluation& e);
  std::uint32_t partingByRange(PartingNode& node, Evaluation& e);

  zqtc::allocator* allocator_;
  zqtc::vector<PartingNode> nodes_;
  std::uint64_t announcedChildren_ = 0;
  bool excessive_ = false;
  bool chopBlanks_ = false;
  zqtc::set<std::uint64_t> locations_;
  SiteTypeVolumeId decidedSite_;
  bool decidedLocalOnly_ = false;
};

}  // namespace ORVEX
