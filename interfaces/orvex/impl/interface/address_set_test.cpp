#include "interfaces/orvex/impl/interface/address_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_set>
#include <vector>

namespace ORVEX {
namespace {

const void* addressAt(std::uintptr_t value) { return reinterpret_cast<const void*>(value); }

TEST(AddressSetTest, RecordsForgetsAndRefusesNull) {
  AddressSet set;
  const void* a = addressAt(0x1000);
  const void* b = addressAt(0x1010);
  EXPECT_FALSE(set.contains(a));  // empty, no table yet
  set.erase(a);                   // nothing to forget
  EXPECT_FALSE(set.insert(nullptr));
  EXPECT_FALSE(set.contains(nullptr));
  EXPECT_TRUE(set.insert(a));
  EXPECT_TRUE(set.insert(a));  // already recorded: still one entry
  EXPECT_EQ(set.size(), 1u);
  EXPECT_TRUE(set.contains(a));
  EXPECT_FALSE(set.contains(b));
  set.erase(b);
  EXPECT_EQ(set.size(), 1u);
  set.erase(nullptr);
  set.erase(a);
  EXPECT_FALSE(set.contains(a));
  EXPECT_EQ(set.size(), 0u);
}

// Every removal pattern against an independent reference: addresses packed
// as handles are (neighbours, so runs form and wrap round the table's end),
// spread ones, and sets grown through several doublings and emptied again.
TEST(AddressSetTest, AgreesWithAReferenceSetThroughGrowthAndRemoval) {
  struct Case {
    const char* name;
    std::uintptr_t base;
    std::uintptr_t stride;
    std::size_t distinct;
    int operations;
  };
  const Case cases[] = {
      {"16-byte neighbours", 0x7f0000001000u, 16, 40, 20000},
      {"64-byte neighbours, many", 0x5500000000u, 64, 3000, 60000},
      {"page apart", 0x10000u, 4096, 500, 30000},
      {"one apart", 1, 1, 200, 20000},
  };
  for (const Case& c : cases) {
    std::mt19937_64 random(12345);
    AddressSet set;
    std::unordered_set<std::uintptr_t> reference;
    for (int op = 0; op < c.operations; ++op) {
      const std::uintptr_t value = c.base + c.stride * (random() % c.distinct);
      // Fill up first, then mostly remove, so the table grows and empties.
      const bool filling = op < c.operations / 2;
      if (random() % 3 != 0 ? filling : !filling) {
        ASSERT_TRUE(set.insert(addressAt(value))) << c.name;
        reference.insert(value);
      } else {
        set.erase(addressAt(value));
        reference.erase(value);
      }
      ASSERT_EQ(set.size(), reference.size()) << c.name << " after " << op;
      const std::uintptr_t probe = c.base + c.stride * (random() % c.distinct);
      ASSERT_EQ(set.contains(addressAt(probe)), reference.count(probe) == 1)
          << c.name << " after " << op;
    }
    for (std::size_t i = 0; i < c.distinct; ++i) {
      const std::uintptr_t value = c.base + c.stride * i;
      ASSERT_EQ(set.contains(addressAt(value)), reference.count(value) == 1) << c.name;
    }
  }
}

}  // namespace
}  // namespace ORVEX
