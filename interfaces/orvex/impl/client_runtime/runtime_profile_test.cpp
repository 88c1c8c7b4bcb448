// The runtime's operation counters: collection adds each registered
// connection's counts once (they are reset as they are taken over),
// counters 0 and 1 start again from 0 at each collection that finds a
// connection, reset clears everything, and connections can be taken out.
#include "interfaces/orvex/impl/client_runtime/runtime_profile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ORVEX {
namespace {

// Counters 0, 1, 2 and 40 of the profile, as "c0 c1 c2 c40".
std::string someCounters(const Profile& profile) {
  std::string text;
  for (std::size_t i : {0, 1, 2, 40}) {
    text += (text.empty() ? "" : " ") + std::to_string(profile.getCounter(i));
  }
  return text;
}

Profile::Counters counts(std::uint64_t c0, std::uint64_t c1, std::uint64_t c2, std::uint64_t c40) {
  Profile::Counters counters{};
  counters[0] = c0;
  counters[1] = c1;
  counters[2] = c2;
  counters[40] = c40;
  return counters;
}

TEST(RuntimeProfileTest, CountersOfTheRegisteredConnections) {
  Profile profile;
  Profile::Counters first{};
  Profile::Counters second{};
  struct CounterStep {
    const char* action;
    std::function<void()> run;
    std::string profileCounters;
  };
  const std::vector<CounterStep> steps = {
      {"new", [] {}, "0 0 0 0"},
      {"collected without connections", [&] { profile.collectCounters(); }, "0 0 0 0"},
      {"two connections collected",
       [&] {
         profile.addConnection(first);
         profile.addConnection(second);
         first = counts(1, 2, 3, 4);
         second = counts(10, 20, 30, 40);
         profile.collectCounters();
       },
       "11 22 33 44"},
      {"collected again: each count taken over once, 0 and 1 anew",
       [&] {
         first[2] = 5;
         profile.collectCounters();
       },
       "0 0 38 44"},
      {"the second taken out",
       [&] {
         profile.removeConnection(second);
         profile.removeConnection(second);
         second = counts(100, 100, 100, 100);
         first = counts(1, 1, 1, 1);
         profile.collectCounters();
       },
       "1 1 39 45"},
      {"reset takes the counts over, then clears",
       [&] {
         first = counts(7, 7, 7, 7);
         profile.resetCounters();
       },
       "0 0 0 0"},
  };
  for (const CounterStep& step : steps) {
    step.run();
    EXPECT_EQ(someCounters(profile), step.profileCounters) << step.action;
  }
  EXPECT_EQ(first, Profile::Counters{});
  EXPECT_EQ(second, counts(100, 100, 100, 100));
  for (std::size_t i = 0; i <= Profile::COUNTER_COUNT; ++i) EXPECT_EQ(profile.getCounter(i), 0u);
}

}  // namespace
}  // namespace ORVEX
