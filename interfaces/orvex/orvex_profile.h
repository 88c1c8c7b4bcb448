// ORVEX_Profile: the runtime's operation counters, 41 unsigned 64-bit
// counts indexed 0 to 40, collected from the connections that count into
// them. Obtained from ORVEX_Environment::getProfile; it lives as long as
// its environment handle. Collection takes the profile's own mutex and no
// connection lock.
#pragma once

#include <cstdint>

namespace ORVEX {
class Profile;
struct EnvironmentHolder;
}  // namespace ORVEX

// The index of a counter, 0 to 40.
enum ORVEX_ProfileCountValues : std::int32_t {
  ORVEX_PROFILE_FIRST_COUNTER = 0,
  ORVEX_PROFILE_LAST_COUNTER = 40,
};

class ORVEX_Profile {
 public:
  ORVEX_Profile(const ORVEX_Profile&) = default;
  ORVEX_Profile& operator=(const ORVEX_Profile&) = default;

  // Adds the counts of every connection into the profile's counters (the
  // connections' counts start again from 0).
  void collectCounters();
  // collectCounters, then every counter 0.
  void resetCounters();
  // The counter at `index`; 0 for an index outside 0 to 40.
  std::uint64_t getCounter(ORVEX_ProfileCountValues index);

 private:
  friend struct ORVEX::EnvironmentHolder;
  explicit ORVEX_Profile(ORVEX::Profile* profile) noexcept : m_profile(profile) {}

  ORVEX::Profile* m_profile;  // the runtime's; not owned
};
