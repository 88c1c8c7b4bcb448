// ORVEX::Profile: the operation counters of the process's runtime and the
// registry of the connections whose counters it collects.
//
// Each registered connection keeps its own COUNTER_COUNT counters
// (Profile::Counters) and counts into them; collectCounters adds them into
// the profile's counters and resets them, so that every count is taken over
// once. Counters 0 and 1 describe the connections as they are now rather
// than sums: they are set to 0 before the first connection's counts are
// added.
//
// Thread safety: registration and collection take the registry's mutex. A
// connection counts into its own counters under its own lock; the
// collection reads them without that lock (a count made during a
// collection may be taken over by the next one).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace ORVEX {

class Profile {
 public:
  static constexpr std::size_t COUNTER_COUNT = 41;
  using Counters = std::array<std::uint64_t, COUNTER_COUNT>;

  Profile() = default;
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;

  // What a registration may run, under the profile's mutex, right before
  // its counters are collected: it moves further counts into them (an
  // environment those of its live connections). It takes no lock that is
  // held anywhere while the profile's mutex is taken.
  using Gather = void (*)(void* context) noexcept;

  // Registers the counters of a connection, which stay registered (and
  // alive) until removeConnection; `gather`, when not null, is called with
  // `context` before each collection of them. Raises std::bad_alloc
  // without memory.
  void addConnection(Counters& counters, Gather gather = nullptr, void* context = nullptr);
  // Takes them out of the registry; nothing when they are not in it.
  void removeConnection(Counters& counters) noexcept;

  // Adds the counts of every registered connection into the profile's
  // counters and resets the connections' counters (see above).
  void collectCounters() noexcept;
  // collectCounters, then every counter of the profile 0.
  void resetCounters() noexcept;
  // The counter at `index`; 0 for an index of COUNTER_COUNT or more.
  std::uint64_t getCounter(std::size_t index) const noexcept;

 private:
  void collectLocked() noexcept;

  struct Registration {
    Counters* counters;  // not owned
    Gather gather;
    void* context;
  };

  mutable std::mutex mutex_;
  std::vector<Registration> connections_;
  Counters counters_{};
};

}  // namespace ORVEX
