// The XID record of the XA calls: the wire bytes of an XID (the branch
// qualifier right after the global transaction id, zeros after both), read
// back into the application's layout (the branch qualifier at data byte
// 64), a record whose lengths claim more than an id holds read without a
// byte past either id or the record, the flags each call takes and the
// trace form.
#include "interfaces/orvex/impl/connection/xa_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "testing_support/hex_text.h"
#include "zqt/base/sstream.h"

namespace ORVEX {
namespace {

ORVEX_Xid xidOf(std::int32_t format, const std::string& gtrid, const std::string& bqual) {
  ORVEX_Xid xid;
  xid.formatID = format;
  xid.gtrid_length = static_cast<std::int32_t>(gtrid.size());
  xid.bqual_length = static_cast<std::int32_t>(bqual.size());
  std::memcpy(xid.data, gtrid.data(), gtrid.size());
  std::memcpy(xid.data + ORVEX_Xid::BRANCH_QUALIFIER_OFFSET, bqual.data(), bqual.size());
  return xid;
}

TEST(XaRecords, TheRecordAndItsReadingBack) {
  std::uint8_t record[XID_RECORD_SIZE];
  writeXidRecord(xidOf(0x01020304, "ab", "c"), record);
  // As Python's struct.pack("<iii", 0x01020304, 2, 1) + b"abc" + bytes(125).
  EXPECT_EQ(testing_support::upperHex(record, 15),
            "04030201"
            "02000000"
            "01000000"
            "616263");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record) + 15, 125), std::string(125, '\0'));
  const ORVEX_Xid back = readXidRecord(record);
  EXPECT_EQ(back.formatID, 0x01020304);
  EXPECT_EQ(std::string(back.data, 2), "ab");
  EXPECT_EQ(back.data[2], 0);
  EXPECT_EQ(std::string(back.data + ORVEX_Xid::BRANCH_QUALIFIER_OFFSET, 1), "c");
  // Both ids at their limit fill the 128 bytes.
  const ORVEX_Xid full = xidOf(7, std::string(64, 'g'), std::string(64, 'b'));
  writeXidRecord(full, record);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record) + 12, 128),
            std::string(64, 'g') + std::string(64, 'b'));
  EXPECT_TRUE(hasValidXidLengths(full));
  EXPECT_FALSE(hasValidXidLengths(xidOf(7, std::string(65, 'g'), "")));
}

TEST(XaRecords, ARecordThatClaimsTooMuchIsReadWithinItself) {
  // The record at the very end of its block: lengths of 100 and 200.
  auto block = std::make_unique<std::uint8_t[]>(XID_RECORD_SIZE);
  std::memset(block.get(), 'x', XID_RECORD_SIZE);
  const std::uint8_t header[12] = {1, 0, 0, 0, 100, 0, 0, 0, 200, 0, 0, 0};
  std::memcpy(block.get(), header, sizeof header);
  const ORVEX_Xid xid = readXidRecord(block.get());
  EXPECT_EQ(xid.gtrid_length, 100);  // kept as it came
  EXPECT_EQ(xid.bqual_length, 200);
  EXPECT_EQ(std::string(xid.data, 128), std::string(128, 'x'));
}

TEST(XaRecords, FlagsAndTraceForm) {
  EXPECT_TRUE(isXaStartFlag(0) && isXaStartFlag(0x200000) && isXaStartFlag(0x8000000));
  EXPECT_FALSE(isXaStartFlag(0x4000000));
  EXPECT_TRUE(isXaEndFlag(0x4000000) && isXaEndFlag(0x20000000) && isXaEndFlag(0x2000000));
  EXPECT_FALSE(isXaEndFlag(0));
  EXPECT_TRUE(isXaRecoverFlag(0) && isXaRecoverFlag(0x800000) && isXaRecoverFlag(0x1000000));
  EXPECT_FALSE(isXaRecoverFlag(0x200000));
  zqtc::ostringstream out(zqtc::allocator::get_default());
  printXid(out, nullptr) << '|';
  const ORVEX_Xid xid = xidOf(3, "\x01\xAB", "\xFF");
  printXid(out, &xid);
  EXPECT_EQ(std::string(out.str().c_str()),
            "XID: NULL|XID: FORMAT ID=3\n"
            "     GLOBAL TRANSACTION ID LENGTH=2\n"
            "     BRANCH QUALIFIER LENGTH=1\n"
            "     GLOBAL TRANSACTION ID=01AB\n"
            "     BRANCH QUALIFIER=FF");
}

}  // namespace
}  // namespace ORVEX
