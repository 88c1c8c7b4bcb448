// ORVEX::WorkloadReplayContext: the figures the server reports for the
// capture and replay of a workload (the WORKLOAD REPLAY CONTEXT part of a
// reply), kept by every statement and result set for the last execution
// and its fetches, in this order: CPU time, wait time, memory used,
// network sending and receiving time, lock wait duration, compile time,
// statement dependency wait time, execution time, execution open, fetch
// and close time, request status. Reading them from a reply is not built
// yet: the record stays as a fresh one.
#pragma once

#include <cstdint>
#include <limits>

namespace ORVEX {

class ReplySegment;

class WorkloadReplayContext {
 public:
  static constexpr int FIGURE_COUNT = 13;
  static constexpr int REQUEST_STATUS = 12;
  // The request status of a fresh or cleared record: none reported.
  static constexpr std::int64_t NO_REQUEST_STATUS = std::numeric_limits<std::int64_t>::max();

  // The figures 0, the request status NO_REQUEST_STATUS.
  void clear() noexcept {
    for (std::int64_t& f : figures_) f = 0;
    figures_[REQUEST_STATUS] = NO_REQUEST_STATUS;
  }
  // Takes the figures of the segment's WORKLOAD REPLAY CONTEXT part:
  // replaces them, or with `accumulate` adds them.
  void updateFromReply(const ReplySegment& segment, bool accumulate) noexcept;

  std::int64_t figure(int index) const noexcept { return figures_[index]; }

 private:
  std::int64_t figures_[FIGURE_COUNT] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NO_REQUEST_STATUS};
};

}  // namespace ORVEX
