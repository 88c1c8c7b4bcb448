// Bench support: a benchmark's threads bound to chosen processors, so that
// a figure that depends on where the client and its in-process peer run
// (how often the kernel's send wakes a peer on another core, and what that
// wake-up costs on a virtual machine) comes out the same way in every run.
// The cores are the lowest of the processors the process may run on, read
// once, before any thread of the benchmark is bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/processor_clock.h"

namespace ORVEX::testing {

// The processors the calling thread may run on, lowest first (never empty:
// processor 0 when they cannot be read).
inline std::vector<std::uint32_t> allowedCores() {
  std::vector<std::uint32_t> ids(1024);
  std::size_t count = 0;
  if (platform::allowed_processors(ids.data(), ids.size(), &count) != 0 || count == 0) {
    return {0};
  }
  ids.resize(count);
  return ids;
}

// The calling thread bound to processor `core` while the object lives, then
// given back the processors it had.
class PinnedThread {
 public:
  explicit PinnedThread(std::uint32_t core) {
    saved_ = platform::save_processor_set(&set_) == 0;
    bound_ = platform::bind_to_processor(core) == 0;
  }
  ~PinnedThread() {
    if (saved_) platform::restore_processor_set(set_);
  }
  PinnedThread(const PinnedThread&) = delete;
  PinnedThread& operator=(const PinnedThread&) = delete;
  // False when the binding failed (the thread runs where it may).
  bool bound() const { return bound_; }

 private:
  platform::processor_set set_{};
  bool saved_ = false;
  bool bound_ = false;
};

}  // namespace ORVEX::testing
