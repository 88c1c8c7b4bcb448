// ORVEX::WorkloadReplayContext: the figures the server reports for the
// capture and replay of a workload (the WORKLOAD REPLAY CONTEXT part of a
// reply), kept by every statement and result set for the last execution
// and its fetches, in this order: CPU time, wait time, memory used,
// network sending and receiving time, lock wait duration, compile time,
// statement dependency wait time, execution time, execution open, fetch
// and close time, request status. The first twelve are counters; the
// request status is the last one a reply reported. The record owns nothing.
//
// The part (kind 72) is read as lines of options: option ids 4 to 16 are
// the figures, each an int64 two bytes after the option's start whatever
// its type byte says (0 when those 8 bytes do not lie in the part); option
// 1 is a result hash text. Nothing outside the part's readable data is
// read.
#pragma once

#include <cstdint>
#include <limits>

#include "zqt/base/string.h"

namespace Communication::Protocol {
class Part;
}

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
  // Takes the figures of the segment's WORKLOAD REPLAY CONTEXT parts (a
  // later option of an id replaces an earlier one): the counters are
  // replaced (absent ones become 0) or, with `accumulate`, added to; the
  // request status becomes the last one reported, NO_REQUEST_STATUS when
  // none was. An invalid segment changes nothing.
  void updateFromReply(const ReplySegment& segment, bool accumulate) noexcept;
  // updateFromReply in steps, for a reader that walks the segment's parts
  // itself: a fresh Reading, each WORKLOAD REPLAY CONTEXT part in order
  // to take, then store.
  class Reading {
   public:
    // Reads the figures of `part`, a WORKLOAD REPLAY CONTEXT part.
    void take(const Communication::Protocol::Part& part) noexcept;

   private:
    friend class WorkloadReplayContext;
    std::int64_t pending_[FIGURE_COUNT] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NO_REQUEST_STATUS};
  };
  void store(const Reading& reading, bool accumulate) noexcept;
  // Adds the other's counters to these and takes its request status.
  WorkloadReplayContext& add(const WorkloadReplayContext& other) noexcept;

  std::int64_t figure(int index) const noexcept { return figures_[index]; }

 private:
  std::int64_t figures_[FIGURE_COUNT] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NO_REQUEST_STATUS};
};

// Appends the result hash texts of a WORKLOAD REPLAY CONTEXT part to
// `text`: the first option 1 of each line, preceded by "," whenever `text`
// is not empty (an option whose text is cut or not positive adds the empty
// text). True when some line held an option 1. Raises zqtc::bad_alloc.
bool appendReplayResultHash(const Communication::Protocol::Part& part, zqtc::string& text);

}  // namespace ORVEX
