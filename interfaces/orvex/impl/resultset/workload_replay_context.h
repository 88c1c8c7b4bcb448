// ORVEX::WorkloadReplayContext: the figures the server reports for the
// capture and replay of a workload (the WORKLOAD REPLAY CONTEXT part of a
// reply), kept by every statement and result set for the last execution
// and its fetches. Reading them from a reply is not built yet: the record
// stays empty.
#pragma once

#include <cstdint>

namespace ORVEX {

class ReplySegment;

class WorkloadReplayContext {
 public:
  static constexpr int FIGURE_COUNT = 13;

  // All figures 0.
  void clear() noexcept {
    for (std::int64_t& f : figures_) f = 0;
  }
  // Takes the figures of the segment's WORKLOAD REPLAY CONTEXT part:
  // replaces them, or with `accumulate` adds them.
  void updateFromReply(const ReplySegment& segment, bool accumulate) noexcept;

  std::int64_t figure(int index) const noexcept { return figures_[index]; }

 private:
  std::int64_t figures_[FIGURE_COUNT] = {};
};

}  // namespace ORVEX
