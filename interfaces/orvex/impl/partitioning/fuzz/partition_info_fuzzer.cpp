// libFuzzer target: the PARTITION INFO parts of a prepare reply, of any
// bytes. The first input byte picks how the statement's four parameters are
// bound (bit 0 per parameter: an INT4 or an ASCII text; bit 4: texts with
// a zero end in place of indicators); the parts follow, each as a 16-bit
// little-endian length and its data. The parts build the statement's
// partitioning tree as a prepare builds it, and the tree then decides the
// site of each of eight rows. No input may make the reader look past a
// part (the sanitizers report it), crash or loop without end; information
// that does not read is dropped by the tree.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/partitioning/partitioning_tree.h"
#include "interfaces/orvex/impl/partitioning/testing/partition_info_writer.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "zqt/base/allocator.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/string.h"

namespace {

constexpr std::int32_t kParameters = 4;
constexpr std::uint64_t kRows = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t bindings = data[0];
  ++data;
  --size;
  ORVEX::testing::FakePartitioningStatement statement(kParameters);
  std::int32_t numbers[kRows] = {0, 1, -1, 7, 1000, -2147483647 - 1, 2147483647, 42};
  char texts[kRows][8] = {"a", "", "abc", "zz", "0", "B", "  x ", "1234567"};
  std::int64_t numberLengths[kRows];
  std::int64_t textLengths[kRows];
  for (std::uint64_t r = 0; r < kRows; ++r) {
    numberLengths[r] = r == 3 ? -1 : 4;  // one NULL
    textLengths[r] = r == 5 ? -1 : static_cast<std::int64_t>(std::strlen(texts[r]));
  }
  const bool terminated = (bindings & 0x10) != 0;
  for (std::int32_t i = 1; i <= kParameters; ++i) {
    if ((bindings >> (i - 1) & 1) == 0) {
      statement.setBinding(
          i, ORVEX::KeyBinding{ORVEX_HOSTTYPE_INT4, numbers, numberLengths, 4, 4, false, false});
    } else {
      statement.setBinding(
          i, ORVEX::KeyBinding{ORVEX_HOSTTYPE_ASCII, texts, terminated ? nullptr : textLengths, 8,
                               8, false, terminated});
    }
    statement.setScale(i, i == 2 ? 2 : ORVEX::KEY_FLOATING_SCALE);
  }
  ORVEX::PartitioningTree tree(zqtc::allocator::get_default());
  try {
    while (size >= 2) {
      std::size_t length = static_cast<std::size_t>(data[0] | data[1] << 8);
      data += 2;
      size -= 2;
      if (length > size) length = size;
      Communication::Protocol::testing::PartBuffer buffer(
          length, Communication::Protocol::testing::Bytes(data, data + length), 1);
      buffer.bytes[0] = 40;  // PARTITION INFO
      tree.addPartingNode(buffer.part(), statement, nullptr);
      data += length;
      size -= length;
    }
    zqtc::string text;
    for (std::uint64_t row = 0; row < kRows; ++row) {
      ORVEX::SiteTypeVolumeId site;
      bool localOnly = false;
      (void)tree.decidePartition(site, statement, row, 0, text, localOnly, nullptr);
    }
  } catch (const zqtc::bad_alloc&) {
  }
  return 0;
}
