#include "interfaces/orvex/impl/partitioning/partitioning_tree.h"

#include <utility>

#include "interfaces/orvex/impl/partitioning/key_comparison.h"
#include "interfaces/orvex/impl/partitioning/key_dispatch.h"
#include "interfaces/orvex/impl/protocol/part.h"
#include "interfaces/orvex/impl/routing/routing_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

namespace P = ::Communication::Protocol;

namespace {


template <class... Pieces>
void debugLine(TraceRuntime* trace, const Pieces&... pieces) {
  writeRoutingTraceLine(trace, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_DEBUG, pieces...);
}

bool isInvalidSite(const SiteTypeVolumeId& site) noexcept {
  return site.volumeId == NO_VOLUME_ID || site.volumeId == 0;
}

// A cursor over the part's data that refuses to read past its end.
class PartReader {
 public:
  explicit PartReader(const P::Part& part) noexcept
      : part_(part), length_(part.getReadableLength()) {}
  bool int32(std::int32_t& value) noexcept {
    if (length_ - at_ < 4 || at_ > length_) return false;
    value = part_.getInt4(at_);
    at_ += 4;
    return true;
  }
  bool int8(std::uint8_t& value) noexcept {
    if (at_ >= length_) return false;
    value = part_.getInt1(at_++);
    return true;
  }
  bool skip(std::uint32_t n) noexcept {
    if (length_ - at_ < n) return false;
    at_ += n;
    return true;
  }
  bool bytes(zqtc::string& out) noexcept {
    std::int32_t n = 0;
    if (!int32(n) || n < 0 || static_cast<std::uint32_t>(n) > length_ - at_) return false;
    out.assign(reinterpret_cast<const char*>(part_.getData() + at_), static_cast<std::size_t>(n));
    at_ += static_cast<std::uint32_t>(n);
    return true;
  }
  void seek(std::uint32_t at) noexcept { at_ = at; }

 private:
  const P::Part& part_;
  std::uint32_t length_;
  std::uint32_t at_ = 0;
};

enum class NodeFault { None, Parameter, RoundRobin, Hash, Range, Method };

const char* abortText(NodeFault fault) noexcept {
  switch (fault) {
    case NodeFault::Parameter:
      return "*** ABORT ADDING PARTING NODE WITH INVALID PARAMETER";
    case NodeFault::RoundRobin:
      return "*** ABORT ADDING PARTING NODE WITH INVALID ROUNDROBIN INFO";
    case NodeFault::Hash:
      return "*** ABORT ADDING PARTING NODE WITH INVALID HASH INFO";
    case NodeFault::Range:
      return "*** ABORT ADDING PARTING NODE WITH INVALID RANGE INFO";
    case NodeFault::Method:
      return "*** ABORT ADDING PARTING NODE WITH UNKNOWN PARTING METHOD";
    case NodeFault::None:
      break;
  }
  return "";
}

// The locations of one partition into `target`; none: the partition takes
// the next child index. False when the part ends early.
bool readLocations(PartReader& in, PartitionTarget& target, const PartitioningStatement& statement,
                   std::int64_t nextChild, bool& takesChild) {
  std::int32_t count = 0;
  if (!in.int32(count) || count < 0) return false;
  takesChild = count == 0;
  if (takesChild) {
    target.childIndex = nextChild;
    target.hasChild = true;
    return true;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t wire = 0;
    if (!in.int32(wire)) return false;
    const auto id = static_cast<SiteVolumeId>(wire);
    target.locations.push_back({volumeIdOf(id), statement.siteTypeOf(siteIdOf(id))});
  }
  return true;
}

// A decimal bound brought to `scale` fraction digits (digits beyond it
// cut, zeros added).
void alignDecimalBound(zqtc::string& bound, std::int32_t scale) {
  if (scale <= 0 || bound.size() == 0) return;
  std::size_t point = bound.size();
  for (std::size_t i = 0; i < bound.size(); ++i) {
    if (bound[i] == '.') point = i;
  }
  if (point == bound.size()) {
    bound.push_back('.');
  } else if (bound.size() - point - 1 > static_cast<std::size_t>(scale)) {
    bound.resize(point + 1 + static_cast<std::size_t>(scale));
    return;
  }
  bound.append(static_cast<std::size_t>(scale) - (bound.size() - point - 1), '0');
}

}  // namespace

std::int32_t KeyParameter::getStepOrScale() const noexcept {
  if (isDateKeyLetter(letter)) return granularity;
  if (!hasColumn || column.scale == KEY_FLOATING_SCALE) return 0;
  return column.scale;
}

SiteTypeVolumeId PartitionTarget::chooseLocation() noexcept {
  if (locations.empty()) return {};
  if (usesPerLocation != 0) {
    if (usesAtPosition == usesPerLocation) {
      usesAtPosition = 1;
      rotation = rotation + 1 >= locations.size() ? 0 : rotation + 1;
    } else {
      ++usesAtPosition;
    }
  }
  return locations[static_cast<std::size_t>(rotation)];
}

PartitioningTree::PartitioningTree(zqtc::allocator& a) noexcept
    : allocator_(&a), nodes_(a), locations_(a) {}

void PartitioningTree::clear() noexcept {
  nodes_.clear();
  announcedChildren_ = 0;
  excessive_ = false;
  locations_.clear();
}

void PartitioningTree::appendNode(PartingNode&& node, TraceRuntime* trace) {
  auto note = [this](const PartitionTarget& t) {
    for (const SiteTypeVolumeId& id : t.locations) locations_.insert(locationKey(id));
  };
  for (const auto& entry : node.hash) note(entry.second);
  for (const KeyRange& range : node.ranges) note(range.target);
  nodes_.push_back(std::move(node));
  debugLine(trace, "ADDED PARTING TREE NODE[", nodes_.size() - 1, "]");
  if (isComplete()) debugLine(trace, "PARTING TREE COMPLETED");
}

void PartitioningTree::addPartingNode(const P::Part& part, const PartitioningStatement& statement,
                                      TraceRuntime* trace) {
  if (!nodes_.empty() && isComplete()) {
    debugLine(trace, "IGNORING EXCESSIVE PARTITIONING INFORMATION");
    excessive_ = true;
    return;
  }
  PartingNode node(*allocator_);
  PartReader in(part);
  std::uint8_t method = 0;
  std::int32_t keyCount = 0;
  std::int32_t partitions = 0;
  NodeFault fault = NodeFault::None;
  const std::uint64_t childrenBefore = announcedChildren_;
  if (!in.int8(method) || !in.skip(7) || !in.int32(keyCount) || !in.int32(partitions) ||
      keyCount < 0 || partitions < 0) {
    fault = NodeFault::Parameter;
  }
  node.method = method;
  for (std::int32_t i = 0; fault == NodeFault::None && i < keyCount; ++i) {
    KeyParameter key;
    std::uint8_t spare = 0;
    if (!in.int32(key.parameterIndex) || !in.int8(key.granularity) || !in.int8(key.letter) ||
        !in.int8(key.comparison) || !in.int8(spare)) {
      fault = NodeFault::Parameter;
      break;
    }
    if (key.parameterIndex < 1 || key.parameterIndex > statement.parameterCount()) {
      debugLine(trace, "*** INVALID PARAMETER INDEX FOUND: ", key.parameterIndex);
      fault = NodeFault::Parameter;
      break;
    }
    key.hasColumn = statement.keyColumn(key.parameterIndex, key.column);
    if (key.letter == 'B' && node.decimalScale < 0) {
      node.decimalScale =
          key.hasColumn && key.column.scale != KEY_FLOATING_SCALE ? key.column.scale : 0;
    }
    node.keys.push_back(key);
  }
  if (fault == NodeFault::None) {
    switch (method) {
      case PARTITION_ROUND_ROBIN: {
        PartitionTarget target(*allocator_);
        bool child = false;
        if (partitions != 1 || !readLocations(in, target, statement, 0, child) || child) {
          fault = NodeFault::RoundRobin;
          break;
        }
        for (const SiteTypeVolumeId& id : target.locations) locations_.insert(locationKey(id));
        break;
      }
      case PARTITION_HASH:
      case PARTITION_HASH_UNSPLIT:
        for (std::int32_t i = 0; i < partitions; ++i) {
          std::int32_t number = 0;
          PartitionTarget target(*allocator_);
          bool child = false;
          if (!in.int32(number) || number < 1 || number > partitions ||
              !readLocations(in, target, statement,
                             static_cast<std::int64_t>(announcedChildren_ + 1), child) ||
              node.hash.find(static_cast<std::uint32_t>(number)) != node.hash.end()) {
            fault = NodeFault::Hash;
            break;
          }
          if (child) {
            ++announcedChildren_;
            target.usesPerLocation = 5;
          }
          node.hash.try_emplace(static_cast<std::uint32_t>(number), std::move(target));
        }
        break;
      case PARTITION_RANGE:
      case PARTITION_RANGE_UNSPLIT:
        for (std::int32_t i = 0; i < partitions; ++i) {
          KeyRange range(*allocator_);
          std::uint8_t flags = 0;
          bool child = false;
          if (!in.int8(flags) || !in.skip(3) ||
              !readLocations(in, range.target, statement,
                             static_cast<std::int64_t>(announcedChildren_ + 1), child) ||
              !in.bytes(range.lower) || !in.bytes(range.upper)) {
            fault = NodeFault::Range;
            break;
          }
          if (child) ++announcedChildren_;
          range.twoBounds = (flags & 1) != 0;
          range.rest = (flags & 2) != 0;
          if (node.decimalScale > 0) {
            alignDecimalBound(range.lower, node.decimalScale);
            alignDecimalBound(range.upper, node.decimalScale);
          }
          node.ranges.push_back(std::move(range));
        }
        break;
      default:
        fault = NodeFault::Method;
        break;
    }
  }
  if (fault != NodeFault::None) {
    announcedChildren_ = childrenBefore;
    debugLine(trace, abortText(fault));
    return;
  }
  appendNode(std::move(node), trace);
}

struct PartitioningTree::Evaluation {
  SiteTypeVolumeId& site;
  const PartitioningStatement& statement;
  std::uint64_t row;
  std::uint64_t rowSize;
  zqtc::string& text;
  bool& localOnly;
  TraceRuntime* trace;
};

std::uint32_t PartitioningTree::decidePartition(SiteTypeVolumeId& site,
                                                const PartitioningStatement& statement,
                                                std::uint64_t row, std::uint64_t rowSize,
                                                zqtc::string& text, bool& localOnly,
                                                TraceRuntime* trace) {
  std::uint32_t result = 1;
  if (!nodes_.empty() && isComplete()) {
    Evaluation e{site, statement, row, rowSize, text, localOnly, trace};
    result = parting(0, e);
  }
  decidedSite_ = site;
  decidedLocalOnly_ = localOnly;
  return result;
}

std::uint32_t PartitioningTree::parting(std::size_t index, Evaluation& e) {
  MethodTraceScope scope(e.trace, "PartingNode::parting");
  PartingNode& node = nodes_[index];
  if (!node.hash.empty()) return partingByHash(node, e);
  if (node.ranges.empty()) {
    e.site = {};
    return 1;
  }
  return partingByRange(node, e);
}

std::uint32_t PartitioningTree::partingByHash(PartingNode& node, Evaluation& e) {
  MethodTraceScope scope(e.trace, "PartingNode::partingByHash");
  if (node.keys.empty()) {
    e.site = {};
    return 1;
  }
  const auto partitions = static_cast<std::uint32_t>(node.hash.size());
  std::uint32_t sum = 0;
  for (const KeyParameter& key : node.keys) {
    const KeyBinding binding = e.statement.keyBinding(key.parameterIndex);
    std::uint32_t hash = 0;
    if (!normalizePartitionKey(hash, key.letter, binding, chopBlanks_, e.row, e.rowSize,
                               key.column, key.granularity, e.text, true)) {
      writeRoutingTraceLine(e.trace, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
                            "PARTITION NOT COMPUTABLE");
      e.site = {};
      return 1;
    }
    sum += hash % partitions;
    if (sum >= partitions) sum -= partitions;
  }
  const std::uint32_t number = sum + 1;
  const auto found = node.hash.find(number);
  if (found == node.hash.end()) {
    e.localOnly = false;
  } else {
    PartitionTarget& target = found->second;
    if (target.hasChild && target.childIndex > 0 &&
        static_cast<std::uint64_t>(target.childIndex) < nodes_.size()) {
      debugLine(e.trace, "SUB PARTING HASH PART[", number, "] TO TREE NODE[", target.childIndex,
                "]");
      return parting(static_cast<std::size_t>(target.childIndex), e);
    }
    e.site = target.chooseLocation();
    e.localOnly = target.locations.size() <= 1 && !excessive_;
  }
  debugLine(e.trace, "SITE TYPE/VOLUME ID(DECIDED):", e.site, ", LOCAL ONLY:",
            e.localOnly ? 1 : 0);
  return isInvalidSite(e.site) ? 1 : 0;
}

namespace {

struct RangeVoteTally {
  explicit RangeVoteTally(zqtc::allocator& a) noexcept : votes(a) {}
  zqtc::map<std::uint64_t, std::uint32_t> votes;
  std::uint32_t maximum = 0;
  std::uint64_t leader = 0;
  bool tie = true;

  void vote(std::uint64_t entry, TraceRuntime* trace) {
    debugLine(trace, "VOTING RANGE[", entry + 1, "]");
    auto found = votes.find(entry);
    if (found == votes.end()) {
      votes.try_emplace(entry, 1u);
      if (maximum == 0) {
        maximum = 1;
        leader = entry;
        tie = false;
      } else if (maximum == 1) {
        tie = true;
      }
      return;
    }
    const std::uint32_t count = ++found->second;
    if (count > maximum) {
      maximum = count;
      leader = entry;
      tie = false;
    } else if (count == maximum) {
      tie = true;
    }
  }
};

}  // namespace

std::uint32_t PartitioningTree::partingByRange(PartingNode& node, Evaluation& e) {
  MethodTraceScope scope(e.trace, "PartingNode::partingByRange");
  RangeVoteTally tally(*allocator_);
  if (node.keys.empty() || node.ranges.empty()) {
    e.site = {};
    return scope.returns(1u);
  }
  const std::size_t count = node.ranges.size();
  for (const KeyParameter& key : node.keys) {
    const KeyBinding binding = e.statement.keyBinding(key.parameterIndex);
    std::int64_t indicator = 0;
    if (binding.readIndicator(e.row, e.rowSize, indicator) && indicator == -1) {
      if (node.ranges[count - 1].rest) tally.vote(count - 1, nullptr);
      continue;
    }
    std::uint32_t unused = 0;
    if (!normalizePartitionKey(unused, key.letter, binding, chopBlanks_, e.row, e.rowSize,
                               key.column, key.granularity, e.text, false)) {
      return scope.returns(1u);
    }
    const zqtc::string& v = e.text;
    debugLine(e.trace, "NORMALIZED PARAMETER VALUE FOR RANGE SEARCHING:\"", v, "\"");
    const std::uint8_t letter = key.letter;
    const std::int32_t step = key.getStepOrScale();
    bool sweep = false;
    for (std::size_t j = 0; j < count; ++j) {
      const KeyRange& r = node.ranges[j];
      if (sweep) {
        tally.vote(j, e.trace);
        continue;
      }
      const zqtc::string& lower = r.lower;
      const zqtc::string& upper = r.upper;
      bool votes = false;
      bool stop = false;
      switch (static_cast<RangeComparison>(key.comparison)) {
        case RangeComparison::GT:
          votes = v.size() == 0 || (!r.twoBounds && keyGreater(lower, v, letter)) ||
                  (r.twoBounds && r.rest) ||
                  (r.twoBounds && keyExceedsSuccessor(upper, v, letter, step));
          sweep = votes;
          break;
        case RangeComparison::GE:
          votes = (!r.twoBounds && keyGreaterEqual(lower, v, letter)) ||
                  (r.twoBounds && r.rest) || (r.twoBounds && keyGreater(upper, v, letter));
          sweep = votes;
          break;
        case RangeComparison::EQ:
          votes = keyRangeContains(r.twoBounds, r.rest, lower, upper, v, letter);
          stop = votes;
          break;
        case RangeComparison::NE:
          votes = r.rest || keyLess(lower, v, letter) || v.size() == 0 ||
                  (!r.twoBounds && keyGreater(lower, v, letter)) ||
                  (r.twoBounds && keyExceedsSuccessor(upper, v, letter, step));
          sweep = !votes || keyRangeContains(r.twoBounds, r.rest, lower, upper, v, letter);
          break;
        case RangeComparison::LE:
        case RangeComparison::LT: {
          const bool le = static_cast<RangeComparison>(key.comparison) == RangeComparison::LE;
          votes = r.rest || (le ? keyLessEqual(lower, v, letter) : keyLess(lower, v, letter));
          if (!votes) {
            if (node.ranges[count - 1].rest) tally.vote(count - 1, e.trace);
            stop = true;
          }
          break;
        }
        default:
          break;
      }
      if (votes) tally.vote(j, e.trace);
      if (stop) break;
    }
  }
  if (tally.tie) e.localOnly = true;
  KeyRange& winner = node.ranges[static_cast<std::size_t>(tally.leader)];
  if (winner.target.hasChild && winner.target.childIndex > 0 &&
      static_cast<std::uint64_t>(winner.target.childIndex) < nodes_.size()) {
    debugLine(e.trace, "SUB PARTING RANGE PART[", tally.leader, "] TO TREE NODE[",
              winner.target.childIndex, "]");
    const std::uint32_t result = parting(static_cast<std::size_t>(winner.target.childIndex), e);
    if (e.localOnly && tally.tie) {
      e.localOnly = false;
      debugLine(e.trace, "UNSET LOCAL ONLY DUE TO RANGE TIE BREAK AT INTERNAL LEVEL");
    }
    return scope.returns(result);
  }
  e.site = winner.target.chooseLocation();
  e.localOnly = winner.target.locations.size() <= 1 && !excessive_;
  debugLine(e.trace, "SITE TYPE/VOLUME ID(DECIDED):", e.site, " CONTAINING RANGE[",
            tally.leader + 1, "], LOCAL ONLY:", e.localOnly ? 1 : 0);
  return scope.returns(isInvalidSite(e.site) ? 1u : 0u);
}

}  // namespace ORVEX
