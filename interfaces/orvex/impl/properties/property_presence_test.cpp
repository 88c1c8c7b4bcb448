#include "interfaces/orvex/impl/properties/property_presence.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "zqt/base/bad_alloc.h"
#include "zqt/base/malloc_allocator.h"

namespace ORVEX {
namespace {

// A malloc allocator that refuses every block while `refuse` is set.
class RefusingAllocator : public zqtc_extern::ZqtMallocAllocator {
 public:
  RefusingAllocator() noexcept : ZqtMallocAllocator("RefusingAllocator", nullptr, 0) {}
  void* allocate(std::size_t size, const void* caller) noexcept override {
    return refuse ? nullptr : ZqtMallocAllocator::allocate(size, caller);
  }
  bool refuse = false;
};

struct Step {
  const char* what;
  std::function<void(ConnectProperties&, const ConnectProperties&)> change;
  bool present;
};

// Every kind of change of the map is seen by the next question, also when
// the question was answered from memory just before.
TEST(PropertyPresence, FollowsEveryChangeOfTheMap) {
  RefusingAllocator allocator;
  ConnectProperties map(allocator);
  ConnectProperties withIt(allocator);
  withIt.setProperty("ASSOCIATEDCONNECTIONID", "7");
  const ConnectProperties empty(allocator);
  const PropertyPresence presence("ASSOCIATEDCONNECTIONID");
  const std::vector<Step> steps = {
      {"nothing set", [](ConnectProperties&, const ConnectProperties&) {}, false},
      {"another name set",
       [](ConnectProperties& m, const ConnectProperties&) { m.setProperty("AUTOCOMMIT", "1"); },
       false},
      {"set in lower case",
       [](ConnectProperties& m, const ConnectProperties&) {
         m.setProperty("associatedConnectionId", "5");
       },
       true},
      {"value replaced",
       [](ConnectProperties& m, const ConnectProperties&) {
         m.setProperty("ASSOCIATEDCONNECTIONID", "6");
       },
       true},
      {"erased", [](ConnectProperties& m,
                    const ConnectProperties&) { m.eraseProperty("associatedconnectionid"); },
       false},
      {"erased again", [](ConnectProperties& m,
                          const ConnectProperties&) { m.eraseProperty("ASSOCIATEDCONNECTIONID"); },
       false},
      {"assigned from a map that has it",
       [&withIt](ConnectProperties& m, const ConnectProperties&) { m = withIt; }, true},
      {"assigned from an empty map",
       [](ConnectProperties& m, const ConnectProperties& e) { m = e; }, false},
      {"set with an empty value",
       [](ConnectProperties& m, const ConnectProperties&) {
         m.setProperty("ASSOCIATEDCONNECTIONID", "");
       },
       true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(map, empty);
    EXPECT_EQ(presence.in(map), step.present);
    EXPECT_EQ(presence.in(map), step.present);  // the remembered finding
  }
}

// Asking again about an unchanged map builds no key: with the allocator
// refusing every block, the map's own search would raise.
TEST(PropertyPresence, UnchangedMapIsNotSearchedAgain) {
  for (const bool present : {false, true}) {
    SCOPED_TRACE(present ? "present" : "absent");
    RefusingAllocator allocator;
    ConnectProperties map(allocator);
    if (present) map.setProperty("ASSOCIATEDCONNECTIONID", "5");
    const PropertyPresence presence("ASSOCIATEDCONNECTIONID");
    EXPECT_EQ(presence.in(map), present);
    allocator.refuse = true;
    EXPECT_THROW(map.containsProperty("ASSOCIATEDCONNECTIONID"), zqtc::bad_alloc);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(presence.in(map), present);
    allocator.refuse = false;
  }
}

}  // namespace
}  // namespace ORVEX
