// The crypto, authentication and outside-library trace topics follow the
// DEBUG level of the client runtime's trace, whichever way the level
// changes (the application's options, trace flags, the sources behind the
// shared memory, switching off, the single-thread runtime), and are set
// once per change: a level given to a topic by hand stays until DEBUG
// changes again.
#include "interfaces/orvex/impl/client_runtime/debug_trace_topics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "crypto/shared/common/crypto_trace.h"
#include "interfaces/orvex/impl/client_runtime/single_thread_client_runtime.h"
#include "interfaces/orvex/impl/client_runtime/testing/isolated_client_runtime.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"

namespace ORVEX {
namespace {

using Diagnose::TraceTopic;

// The levels of the three topics, as "crypto/authentication/vcx".
std::string topicLevels() {
  return std::to_string(TRACE_CRYPTO.getLevel()) + "/" +
         std::to_string(TRACE_AUTHENTICATION.getLevel()) + "/" +
         std::to_string(TRACE_VCX.getLevel());
}

class DebugTraceTopicsTest : public ::testing::Test {
 protected:
  DebugTraceTopicsTest() { setAll(TraceTopic::Fatal); }
  ~DebugTraceTopicsTest() override { setAll(TraceTopic::Fatal); }
  static void setAll(std::int8_t level) {
    TRACE_CRYPTO.setLevel(level);
    TRACE_AUTHENTICATION.setLevel(level);
    TRACE_VCX.setLevel(level);
  }
};

TEST_F(DebugTraceTopicsTest, TheTopicsFollowEachChangeOfTheDebugLevelOnce) {
  testing::IsolatedClientRuntime isolated;
  ClientRuntime& runtime = isolated.runtime;
  SingleThreadClientRuntime single(runtime);
  const auto options = [&](std::initializer_list<const char*> keys) {
    ConnectProperties map(zqtc::allocator::get_default());
    for (const char* key : keys) map.setProperty(key, "1");
    runtime.setTraceOptions(map);
  };
  const std::string on = "7/7/7";
  const std::string off = "-2/-2/-2";
  const std::string untouched = "0/0/0";
  struct TopicStep {
    const char* action;
    std::function<void()> run;
    std::string levels;  // of the three topics afterwards
  };
  const std::vector<TopicStep> steps = {
      {"construction with DEBUG off", [] {}, untouched},
      {"an option without DEBUG", [&] { options({"SQL"}); }, untouched},
      {"the option DEBUG", [&] { options({"DEBUG"}); }, on},
      {"crypto set by hand", [] { TRACE_CRYPTO.setLevel(TraceTopic::Info); }, "3/7/7"},
      {"DEBUG stays on with LONG and SQL",
       [&] {
         options({"LONG", "SQL"});
       },
       "3/7/7"},
      {"DEBUG stays on with flags d1", [&] { runtime.applyTraceFlags("d1"); }, "3/7/7"},
      {"switched off", [&] { runtime.switchTraceOff(); }, off},
      {"switched off again",
       [&] {
         TRACE_VCX.setLevel(TraceTopic::Error);
         runtime.switchTraceOff();
       },
       "-2/-2/1"},
      {"flags c3", [&] { runtime.applyTraceFlags("c3"); }, on},
      {"flags A", [&] { runtime.applyTraceFlags("A"); }, off},
      {"the store's flags through the shared memory",
       [&] {
         isolated.store.records["WYD/ORVEX/TRACEFLAGS"] = "d";
         isolated.moveCounter(1);
         runtime.refreshTraceSettings();
       },
       on},
      {"the store without record",
       [&] {
         isolated.store.records.erase("WYD/ORVEX/TRACEFLAGS");
         runtime.loadTraceFromEnvironment();
       },
       off},
      {"the store's flags read directly",
       [&] {
         isolated.store.records["WYD/ORVEX/TRACEFLAGS"] = "C:c2";
         runtime.loadTraceFromEnvironment();
       },
       on},
      {"through the single-thread runtime", [&] { single.switchTraceOff(); }, off},
  };
  for (const TopicStep& step : steps) {
    step.run();
    EXPECT_EQ(topicLevels(), step.levels) << step.action;
  }
}

}  // namespace
}  // namespace ORVEX
