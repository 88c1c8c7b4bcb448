#include "interfaces/orvex/impl/trace/trace_stop_counter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/impl/trace/trace_settings.h"

namespace ORVEX {
namespace {

TraceSettings rule(bool on, std::int32_t code, std::int32_t count) {
  TraceSettings s;
  s.stopOnError = on;
  s.stopCode = code;
  s.stopCount = count;
  return s;
}

// What count answers for each code of `codes`, as a text of 0 and 1.
std::string answers(TraceStopCounter& counter, const std::vector<std::int32_t>& codes) {
  std::string text;
  for (const std::int32_t code : codes) text += counter.count(code) ? '1' : '0';
  return text;
}

TEST(TraceStopCounter, StopsAtTheConfiguredOccurrenceOfTheStopCode) {
  const struct {
    const char* why;
    TraceSettings settings;
    std::vector<std::int32_t> codes;
    const char* expected;
  } cases[] = {
      {"off", rule(false, 100, 1), {100, 100}, "00"},
      {"never configured", TraceSettings(), {0, 0}, "00"},
      {"the third", rule(true, 100, 3), {100, 200, 100, 100, 100}, "00011"},
      {"0 acts like 1", rule(true, 100, 0), {100, 100}, "11"},
      {"a negative count acts like 1", rule(true, -10760, -5), {-10760}, "1"},
      {"only the stop code counts", rule(true, -2, 2), {-3, -3, -3, -2, -2}, "00001"},
  };
  for (const auto& c : cases) {
    TraceStopCounter counter;
    counter.configure(c.settings, true);
    EXPECT_EQ(answers(counter, c.codes), c.expected) << c.why;
  }
}

TEST(TraceStopCounter, ARestartForgetsTheTallyANewRuleAloneKeepsIt) {
  TraceStopCounter counter;
  counter.configure(rule(true, 100, 3), true);
  EXPECT_EQ(answers(counter, {100, 100}), "00");
  counter.configure(rule(true, 100, 4), false);  // the tally of 2 stays
  EXPECT_EQ(answers(counter, {100, 100}), "01");
  counter.configure(rule(true, 100, 2), true);
  EXPECT_EQ(answers(counter, {100, 100}), "01");
  counter.configure(rule(false, 100, 2), false);
  EXPECT_EQ(answers(counter, {100}), "0");
}

}  // namespace
}  // namespace ORVEX
