#include "interfaces/orvex/impl/partitioning/key_dispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/partitioning/key_hash.h"
#include "interfaces/orvex/impl/partitioning/key_writers.h"
#include "testing_support/hex_text.h"

namespace ORVEX {
namespace {

struct KeyRow {
  const char* group;
  const char* id;
  std::int32_t hostType;
  std::uint8_t letter;
  bool chop;
  std::int32_t precision;
  std::int32_t scale;
  std::int32_t granularity;
  const char* value;
  bool hasIndicator;
  std::int64_t indicator;
  bool terminate;
  bool hashOk;
  std::uint32_t hash;
  bool rangeOk;
  const char* rangeText;
};

const KeyRow kKeyRows[] = {
#include "interfaces/orvex/impl/partitioning/testing/partition_key_rows.inc"
};

struct DispatchRow {
  const char* group;
  const char* id;
  std::uint32_t key;
  const char* family;
};

const DispatchRow kDispatchRows[] = {
#include "interfaces/orvex/impl/partitioning/testing/key_dispatch_rows.inc"
};

std::string text(const zqtc::string& s) { return std::string(s.data(), s.size()); }

// The row's value in an 8-byte aligned buffer of its own length.
struct BoundValue {
  explicit BoundValue(const KeyRow& row) : bytes(testing_support::unhex(row.value)) {
    storage.resize(bytes.size() / 8 + 2);
    if (!bytes.empty()) std::memcpy(storage.data(), bytes.data(), bytes.size());
    indicator = row.indicator;
    binding.hostType = row.hostType;
    binding.data = storage.data();
    binding.indicators = row.hasIndicator ? &indicator : nullptr;
    binding.bufferLength = static_cast<std::int64_t>(bytes.size());
    binding.elementSize = binding.bufferLength;
    binding.terminate = row.terminate;
  }
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint64_t> storage;
  std::int64_t indicator = 0;
  KeyBinding binding;
};

void ignoreLine(const char*) {}

TEST(PartitionKeyDispatch, EveryHostTypeAndLetterMatchesTheReferenceInBothModes) {
  setDecimalKeyMessageSink(&ignoreLine);
  for (const KeyRow& row : kKeyRows) {
    SCOPED_TRACE(row.id);
    BoundValue bound(row);
    const KeyColumn column{row.precision, row.scale};
    std::uint32_t hash = 0x5EED;
    zqtc::string key("untouched");
    const bool hashed = normalizePartitionKey(hash, row.letter, bound.binding, row.chop, 0, 0,
                                              column, row.granularity, key, true);
    EXPECT_EQ(hashed, row.hashOk);
    EXPECT_EQ(hash, row.hashOk ? row.hash : 0x5EEDu) << std::hex << hash;
    key.assign("untouched");
    const bool ranged = normalizePartitionKey(hash, row.letter, bound.binding, row.chop, 0, 0,
                                              column, row.granularity, key, false);
    EXPECT_EQ(ranged, row.rangeOk);
    if (row.rangeOk) {
      EXPECT_EQ(testing_support::upperHex(text(key)), row.rangeText);
    }
  }
  setDecimalKeyMessageSink(nullptr);
}

TEST(PartitionKeyDispatch, TheTableHoldsExactlyTheReferenceKeysWithTheirFamilies) {
  std::map<std::uint32_t, std::string> expected;
  for (const DispatchRow& row : kDispatchRows) expected[row.key] = row.family;
  ASSERT_EQ(expected.size(), 176u);
  std::size_t found = 0;
  for (int chop = 0; chop <= 1; ++chop) {
    for (std::int32_t host = 0; host < 256; ++host) {
      for (int letter = 0; letter < 256; ++letter) {
        const auto l = static_cast<std::uint8_t>(letter);
        const KeyFamily family = keyFamilyFor(host, l);
        const auto k = static_cast<std::uint32_t>(keyDispatchKey(chop != 0, host, l));
        const auto e = expected.find(k);
        if (family == KeyFamily::None) {
          EXPECT_TRUE(e == expected.end()) << std::hex << k;
          continue;
        }
        ++found;
        ASSERT_TRUE(e != expected.end()) << std::hex << k;
        EXPECT_EQ(keyFamilyName(family), e->second) << std::hex << k;
        EXPECT_NE(keyNormaliserMember(family, host, l, chop != 0), nullptr) << std::hex << k;
      }
    }
  }
  EXPECT_EQ(found, 176u);
  EXPECT_EQ(keyDispatchKey(false, ORVEX_HOSTTYPE_ASCII, 'S'), 0x0253);
  EXPECT_EQ(keyDispatchKey(true, ORVEX_HOSTTYPE_INT4, 'I'), 0x10A49);
}

TEST(PartitionKeyDispatch, RowsAreFoundColumnWiseRowWiseAndThroughAddresses) {
  // Three INT4 values and three ASCII texts, bound each way.
  const std::int32_t numbers[3] = {7, 42, -5};
  char texts[3][4] = {"a", "bc", "def"};
  std::int64_t lengths[3] = {1, 2, 3};
  struct Row {
    std::int32_t number;
    std::int64_t length;
    char text[4];
  };
  Row rows[3] = {{7, 1, "a"}, {42, 2, "bc"}, {-5, 3, "def"}};
  const void* numberAddresses[3] = {&numbers[0], &numbers[1], &numbers[2]};
  struct AddressRow {
    const void* number;
    std::int64_t length;
  };
  AddressRow addressRows[3] = {{&numbers[0], 0}, {&numbers[1], 0}, {&numbers[2], 0}};
  const KeyColumn column{};
  for (std::uint64_t r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    const std::string number = std::to_string(numbers[r]);
    zqtc::string key;
    std::uint32_t hash = 0;
    KeyBinding columnWise{ORVEX_HOSTTYPE_INT4, numbers, nullptr, 4, 4, false, false};
    ASSERT_TRUE(normalizePartitionKey(hash, 'I', columnWise, false, r, 0, column, 0, key, true));
    EXPECT_EQ(hash, hashPartitionKey(number.data(), number.size()));
    KeyBinding rowWise{ORVEX_HOSTTYPE_INT4, &rows[0].number, nullptr, 4, 4, false, false};
    ASSERT_TRUE(normalizePartitionKey(hash, 'I', rowWise, false, r, sizeof(Row), column, 0, key,
                                      true));
    EXPECT_EQ(hash, hashPartitionKey(number.data(), number.size()));
    KeyBinding byAddress{ORVEX_HOSTTYPE_INT4, numberAddresses, nullptr, 4, 4, true, false};
    ASSERT_TRUE(normalizePartitionKey(hash, 'I', byAddress, false, r, 0, column, 0, key, true));
    EXPECT_EQ(hash, hashPartitionKey(number.data(), number.size()));
    KeyBinding byAddressRowWise{ORVEX_HOSTTYPE_INT4, &addressRows[0].number, nullptr, 4, 4, true,
                                false};
    ASSERT_TRUE(normalizePartitionKey(hash, 'I', byAddressRowWise, false, r, sizeof(AddressRow),
                                      column, 0, key, true));
    EXPECT_EQ(hash, hashPartitionKey(number.data(), number.size()));

    KeyBinding textColumns{ORVEX_HOSTTYPE_ASCII, texts, lengths, 4, 4, false, false};
    ASSERT_TRUE(normalizePartitionKey(hash, 'S', textColumns, false, r, 0, column, 0, key, false));
    EXPECT_EQ(text(key), texts[r]);
    KeyBinding textRows{ORVEX_HOSTTYPE_ASCII, rows[0].text, &rows[0].length, 4, 4, false, false};
    ASSERT_TRUE(normalizePartitionKey(hash, 'S', textRows, false, r, sizeof(Row), column, 0, key,
                                      false));
    EXPECT_EQ(text(key), rows[r].text);
  }
}

TEST(PartitionKeyDispatch, NullHashesLikeAnEmptyTextAndDataAtExecuteIsNotComputable) {
  std::int64_t indicator = -1;
  const char value[4] = "abc";
  KeyBinding binding{ORVEX_HOSTTYPE_ASCII, value, &indicator, 3, 3, false, false};
  std::uint32_t hash = 0;
  zqtc::string key("kept");
  ASSERT_TRUE(normalizePartitionKey(hash, 'S', binding, false, 0, 0, {}, 0, key, true));
  EXPECT_EQ(hash, emptyKeyHash());
  EXPECT_EQ(text(key), "kept");
  indicator = 0;
  std::uint32_t empty = 1;
  ASSERT_TRUE(normalizePartitionKey(empty, 'S', binding, false, 0, 0, {}, 0, key, true));
  EXPECT_EQ(empty, hash);
  for (const std::int64_t later : {-2, -100, -150}) {
    indicator = later;
    EXPECT_FALSE(normalizePartitionKey(hash, 'S', binding, false, 0, 0, {}, 0, key, true)) << later;
  }
  // A default binding of a parameter beyond the bound ones: no host type.
  const KeyBinding unbound{};
  EXPECT_FALSE(normalizePartitionKey(hash, 'I', unbound, false, 0, 0, {}, 0, key, true));
}

}  // namespace
}  // namespace ORVEX
