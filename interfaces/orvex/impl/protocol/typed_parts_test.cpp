// The fixed contents of particular parts: id lists, connect options, result
// set options, ERROR, LOB and internal-table entries, metadata extensions,
// the workload replay context and the option writers of request parts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/protocol/connect_options_part.h"
#include "interfaces/orvex/impl/protocol/context_option_parts.h"
#include "interfaces/orvex/impl/protocol/error_part.h"
#include "interfaces/orvex/impl/protocol/id_list_parts.h"
#include "interfaces/orvex/impl/protocol/itab_parts.h"
#include "interfaces/orvex/impl/protocol/lob_request_parts.h"
#include "interfaces/orvex/impl/protocol/metadata_parts.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {
namespace {

using testing::Bytes;
using testing::unhex;
using testing::upperHex;

using testing::PartBuffer;

TEST(IdListParts, WriteAndReadIdsIntoTheBigArgumentCount) {
  const std::size_t ids = 32770;
  PartBuffer b(8 * ids + 7);
  StatementIDPart writer(b.part());
  for (std::size_t i = 0; i < ids; ++i) {
    ASSERT_EQ(writer.addStatementID(static_cast<std::int64_t>(i) - 1), 0);
  }
  EXPECT_EQ(writer.addStatementID(1), 2);  // 7 bytes free
  EXPECT_EQ(loadInt16(b.bytes.data() + 2), -1);
  EXPECT_EQ(loadInt32(b.bytes.data() + 4), 32770);
  EXPECT_EQ(writer.getArgumentCount(), 32770);
  EXPECT_EQ(writer.getIndex(), 32770);

  StatementIDPart reader(b.part());
  std::int64_t id = 5;
  EXPECT_EQ(reader.getStatementID(id), 0);
  EXPECT_EQ(id, -1);
  WriteLOBReplyPart lobs(b.part());
  for (std::size_t i = 1; i < ids; ++i) ASSERT_EQ(lobs.nextLOBID(), 0);
  EXPECT_EQ(lobs.nextLOBID(), 100);
  EXPECT_EQ(lobs.getLOBID(id), 0);
  EXPECT_EQ(id, 32768);
  EXPECT_EQ(ResultSetIDPart().getResultSetID(id), 1);
  EXPECT_EQ(ResultSetIDPart().addResultSetID(1), 2);
}

TEST(IdListParts, ReadersNeedTheIdInsideTheData) {
  PartBuffer b(16, unhex("0102030405060708 0900"), 2);
  ResultSetIDPart part(b.part());
  std::int64_t id = 0;
  EXPECT_EQ(part.getResultSetID(id), 0);
  EXPECT_EQ(id, 0x0807060504030201);
  WriteLOBReplyPart lob(b.part());
  EXPECT_EQ(lob.nextLOBID(), 0);
  id = 3;
  EXPECT_EQ(lob.getLOBID(id), 100);  // the second id is cut short
  EXPECT_EQ(id, 3);
  PartBuffer none(8, {}, 0);
  EXPECT_EQ(WriteLOBReplyPart(none.part()).nextLOBID(), 100);
  EXPECT_EQ(WriteLOBReplyPart(none.part()).getLOBID(id), 100);
}

// A CONNECTOPTIONS part with the given options.
Bytes connectOptions(std::int32_t& count) {
  PartBuffer b(256);
  ConnectOptionsPart part(b.part());
  using CO = ConnectOptionsEnum;
  part.addIntOption(CO::ConnectionID, 4711);
  part.addIntOption(CO::DataFormatVersion, 4);
  part.addBooleanOption(CO::SplitBatchCommands, true);
  part.addStringOption(CO::DatabaseName, "DB1", 3);
  part.addIntOption(CO::DataFormatVersion2, 8);
  part.addIntOption(CO::FlagSet1, 0x401);
  part.addBooleanOption(CO::KtxEnabled, false);
  count = 7;
  return unhex(b.dataHex().c_str());
}

TEST(ConnectOptionsPart, GettersAndTheirDefaults) {
  std::int32_t count = 0;
  const Bytes data = connectOptions(count);
  PartBuffer b(data.size(), data, count);
  ConnectOptionsPart part(b.part());
  std::int32_t id = 0;
  EXPECT_EQ(part.getConnectionID(id), 0);
  EXPECT_EQ(id, 4711);
  EXPECT_EQ(part.getDataFormatVersion(), 8);
  EXPECT_TRUE(part.getSplitBatchCommands());
  EXPECT_FALSE(part.getKtxEnabled());
  EXPECT_FALSE(part.getScrollableResultSet());
  EXPECT_EQ(part.getFlagSet1(), 0x401);
  std::int16_t length = 0;
  const std::uint8_t* name = part.getDatabaseName(length);
  ASSERT_EQ(length, 3);
  EXPECT_EQ(std::memcmp(name, "DB1", 3), 0);
  EXPECT_EQ(part.getSystemID(length), nullptr);
  EXPECT_EQ(length, 0);
  // Absent options.
  EXPECT_EQ(part.getEndianness(), 1);
  EXPECT_EQ(part.getClientReconnectWaitTimeout(), -1);
  EXPECT_EQ(part.getIgnoreUnknownParts(), 0);
  EXPECT_EQ(part.getQUILMPingTime(), 0);

  // DataFormatVersion2 of 0 falls back to DataFormatVersion.
  PartBuffer v(32);
  ConnectOptionsPart versions(v.part());
  versions.addIntOption(ConnectOptionsEnum::DataFormatVersion2, 0);
  versions.addIntOption(ConnectOptionsEnum::DataFormatVersion, 6);
  versions.setArgumentCount(2);
  EXPECT_EQ(versions.getDataFormatVersion(), 6);
  PartBuffer e(8);
  ConnectOptionsPart empty(e.part());
  id = 9;
  EXPECT_EQ(empty.getConnectionID(id), 100);
  EXPECT_EQ(id, 9);
  EXPECT_EQ(empty.getDataFormatVersion(), 0);

  PartBuffer r(40);
  ConnectOptionsPart rowSlot(r.part());
  std::uint8_t image[32];
  for (int i = 0; i < 32; ++i) image[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(rowSlot.addRowSlotImageResultSet(image), 0);
  EXPECT_EQ(r.dataHex().substr(0, 8), "21212000");
  EXPECT_EQ(rowSlot.getBufferLength(), 36);
}

TEST(ResultSetOptionPart, MaxAgeAndLastRefreshTimestamp) {
  PartBuffer b(32);
  ResultSetOptionPart part(b.part());
  part.addBigIntOption(ResultSetOptionEnum::MaxAge, 0x123456789);
  part.addBigIntOption(ResultSetOptionEnum::LastRefreshTimestamp, -5);
  part.setArgumentCount(2);
  std::int32_t age = 0;
  std::int64_t stamp = 0;
  EXPECT_EQ(part.getMaxAge(age), 0);
  EXPECT_EQ(age, 0x23456789);
  EXPECT_EQ(part.getLastRefreshTimestamp(stamp), 0);
  EXPECT_EQ(stamp, -5);
  // An option shorter than 10 bytes reads 0; an absent one gives 100.
  PartBuffer s(8, unhex("0104 0102030405"), 1);
  ResultSetOptionPart cut(s.part());
  age = 7;
  EXPECT_EQ(cut.getMaxAge(age), 0);
  EXPECT_EQ(age, 0);
  stamp = 7;
  EXPECT_EQ(cut.getLastRefreshTimestamp(stamp), 100);
  EXPECT_EQ(stamp, 0);
}

TEST(ErrorPart, EntrySizesAndBytes) {
  EXPECT_EQ(errorEntrySize(6), 32u);
  EXPECT_EQ(errorEntrySize(5), 24u);
  EXPECT_EQ(errorEntrySize(0), 24u);
  EXPECT_EQ(errorEntrySize(14), 40u);
  PartBuffer b(56);
  ErrorPart part(b.part());
  ASSERT_EQ(part.addError(-10, 3, 6, 1, reinterpret_cast<const std::uint8_t*>("HY000"), "errors"),
            0);
  ASSERT_EQ(part.addError(7, 0, 5, 0, nullptr, "warn!"), 0);
  EXPECT_EQ(part.getArgumentCount(), 2);
  EXPECT_EQ(b.dataHex(),
            "F6FFFFFF"
            "03000000"
            "06000000"
            "01"
            "4859303030"
            "6572726F7273"
            "0000000000000000"
            "07000000"
            "00000000"
            "05000000"
            "00"
            "0000000000"
            "7761726E21"
            "00");
  EXPECT_EQ(part.addError(1, 0, 0, 0, nullptr, ""), 2);  // 0 free
  EXPECT_EQ(part.addError(1, 0, -1, 0, nullptr, ""), 1);

  ErrorEntry entry;
  std::uint64_t next = 0;
  ASSERT_TRUE(part.getError(0, entry, next));
  EXPECT_EQ(entry.code, -10);
  EXPECT_EQ(entry.position, 3);
  EXPECT_EQ(entry.level, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.text), 6), "errors");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.sqlState), 5), "HY000");
  EXPECT_EQ(next, 32u);
  ASSERT_TRUE(part.getError(32, entry, next));
  EXPECT_EQ(next, 56u);
  EXPECT_FALSE(part.getError(56, entry, next));
  // A text running past the data, and a negative text length.
  std::uint8_t* const data = part.getData();
  ASSERT_NE(data, nullptr);
  storeInt32(data + 32 + 8, 7);
  EXPECT_FALSE(part.getError(32, entry, next));
  storeInt32(data + 32 + 8, -1);
  EXPECT_FALSE(part.getError(32, entry, next));
}

TEST(LobRequestParts, EntriesOf24And280Bytes) {
  PartBuffer b(47);
  ReadLOBRequestPart read(b.part());
  EXPECT_EQ(read.addDescriptor(0x1122334455667788, 9, 1000), 0);
  EXPECT_EQ(b.dataHex(),
            "8877665544332211"
            "0900000000000000"
            "E8030000"
            "00000000");
  EXPECT_EQ(read.getArgumentCount(), 1);
  EXPECT_EQ(read.addDescriptor(1, 1, 1), 2);
  EXPECT_EQ(ReadLOBRequestPart().addDescriptor(1, 1, 1), 1);

  PartBuffer f(560);
  FindLOBRequestPart find(f.part());
  EXPECT_EQ(find.addFindRequest(5, 0, "abc", 3), 0);
  const std::string entry = f.dataHex();
  EXPECT_EQ(entry.size(), 2u * 280);
  EXPECT_EQ(entry.substr(0, 46),
            "0500000000000000"
            "0000000000000000"
            "03000000"
            "616263");
  EXPECT_EQ(entry.substr(46), std::string(2 * (280 - 23), '0'));
  EXPECT_EQ(find.getArgumentCount(), 0);  // the caller counts
  std::vector<std::uint8_t> pattern(257, 'p');
  EXPECT_EQ(find.addFindRequest(5, 0, pattern.data(), 257), 1);
  EXPECT_EQ(find.addFindRequest(5, 0, pattern.data(), 256), 0);
  EXPECT_EQ(find.addFindRequest(5, 0, pattern.data(), 0), 2);  // no room
  EXPECT_EQ(find.getBufferLength(), 560);
}

TEST(ItabParts, DescriptionAndChunkOperations) {
  std::uint8_t table[40], header[48], fields[32];
  std::memset(table, 0xAA, sizeof table);
  std::memset(header, 0xBB, sizeof header);
  std::memset(fields, 0xCC, sizeof fields);
  PartBuffer b(136);
  ItabParameterPart itab(b.part());
  EXPECT_EQ(itab.addDescription(table, header, fields, 3), 2);  // 152 needed
  EXPECT_EQ(itab.getBufferLength(), 0);
  ASSERT_EQ(itab.addDescription(table, header, fields, 2), 0);
  const std::string data = b.dataHex();
  EXPECT_EQ(data.substr(0, 32),
            "01000000"
            "00000000"
            "7800000000000000");
  EXPECT_EQ(data.substr(32, 80), std::string(80, 'A'));
  EXPECT_EQ(data.substr(112, 96), std::string(96, 'B'));
  EXPECT_EQ(data.substr(208), std::string(64, 'C'));

  PartBuffer c(20);
  ChunkPartItab chunk(c.part());
  EXPECT_EQ(chunk.getChunkData(), nullptr);
  EXPECT_EQ(chunk.addChunkHeader(1, 2, 3), 0);
  EXPECT_EQ(chunk.getChunkInt4(), 1);
  EXPECT_EQ(chunk.getChunkData(), chunk.getData());
  chunk.addChunkData("abcde", 5);  // does not fit: nothing
  chunk.addChunkData("abcd", 4);
  EXPECT_EQ(c.dataHex(),
            "01000000"
            "02000000"
            "0300000000000000"
            "61626364");
  char out[4];
  EXPECT_EQ(chunk.copyChunkData(out, 4, 4), 0);
  EXPECT_EQ(std::memcmp(out, "abcd", 4), 0);
  EXPECT_EQ(chunk.copyChunkData(out, 5, 4), 1);
  EXPECT_EQ(chunk.copyChunkData(out, 0xFFFFFFF8, 1), 1);
  PartBuffer d(12);
  EXPECT_EQ(ChunkPartItab(d.part()).addChunkHeader(1, 2, 3), 2);
  EXPECT_EQ(d.dataHex(),
            "01000000"
            "02000000");
}

TEST(MetadataParts, ExtensionAreaScan) {
  // Two 16-byte parameter descriptors, then flags 1 (16 bytes) and 0.
  Bytes data(32, 0x11);
  data.push_back(1);
  data.insert(data.end(), 16, 0x22);
  data.push_back(0);
  PartBuffer b(data.size(), data, 2);
  ParameterMetadataPart part(b.part());
  part.scanParameterEntries();
  EXPECT_EQ(part.getExtensionEnd(), 0u);  // not told that the area is there
  part.setExtensionPresent(true);
  part.scanParameterEntries();
  EXPECT_EQ(part.getExtensionEnd(), 50u);
  EXPECT_EQ(part.getExtendedEntryCount(), 1);
  // The walk stops when the next flag byte would lie beyond the data.
  data.resize(40);
  PartBuffer s(data.size(), data, 2);
  ParameterMetadataPart cut(s.part());
  cut.setExtensionPresent(true);
  cut.scanParameterEntries();
  EXPECT_EQ(cut.getExtensionEnd(), 49u);
  EXPECT_EQ(cut.getExtendedEntryCount(), 1);
  // Column descriptors are 24 bytes.
  PartBuffer r(25, Bytes(25, 0), 1);
  ResultSetMetaDataPart columns(r.part());
  columns.setExtensionPresent(true);
  columns.scanColumnEntries();
  EXPECT_EQ(columns.getExtensionEnd(), 25u);
  EXPECT_EQ(columns.getExtendedEntryCount(), 0);
}

TEST(WorkloadReplayContextPart, LinesOfAtMost32767Bytes) {
  PartBuffer e(16);
  WorkloadReplayContextPart empty(e.part());
  EXPECT_EQ(empty.addContext(nullptr, 0), 0);
  EXPECT_EQ(e.dataHex(),
            "0100"
            "021D0000");
  EXPECT_EQ(empty.getArgumentCount(), 1);

  std::vector<std::uint8_t> text(32768 + 10, 'x');
  PartBuffer b(2 * 6 + text.size());
  WorkloadReplayContextPart part(b.part());
  ASSERT_EQ(part.addContext(text.data(), static_cast<std::uint32_t>(text.size())), 0);
  EXPECT_EQ(part.getArgumentCount(), 2);
  EXPECT_EQ(part.getInt2(0), 1);
  EXPECT_EQ(part.getInt2(4), 32767);
  EXPECT_EQ(part.getInt2(6 + 32767), 1);
  EXPECT_EQ(part.getInt2(6 + 32767 + 4), 11);
  // Read back with the multi-line reader.
  WorkloadReplayContextPart reader(b.part());
  std::int16_t length = 0;
  EXPECT_EQ(reader.getOptionKey(), WorkloadReplayContextEnum::ReplayContext);
  EXPECT_NE(reader.getString(length), nullptr);
  EXPECT_EQ(length, 32767);
  EXPECT_EQ(reader.nextLine(), 0);
  EXPECT_NE(reader.getString(length), nullptr);
  EXPECT_EQ(length, 11);
  // Too small: the first line is begun and counted, then 2.
  PartBuffer small(5);
  WorkloadReplayContextPart full(small.part());
  EXPECT_EQ(full.addContext("ab", 2), 2);
  EXPECT_EQ(full.getArgumentCount(), 1);
  PartBuffer none(1);
  EXPECT_EQ(WorkloadReplayContextPart(none.part()).addContext("ab", 2), 2);
}

TEST(RequestOptionWriters, ClientContextCommandInfoAndDBConnectInfo) {
  PartBuffer b(64);
  ClientContextPart client(b.part());
  const std::string version = ClientContextPart::CLIENT_VERSION;
  const std::string type = ClientContextPart::CLIENT_TYPE;
  ASSERT_EQ(client.writeOptions(version.data(), static_cast<std::uint32_t>(version.size()),
                                type.data(), static_cast<std::uint32_t>(type.size()), "app", 3),
            0);
  EXPECT_EQ(client.getArgumentCount(), 3);
  EXPECT_EQ(b.dataHex(), "011D1100" + upperHex(version.data(), version.size()) + "021D0500" +
                             upperHex(type.data(), type.size()) + "031D0300617070");

  PartBuffer c(16);
  CommandInfoPart info(c.part());
  EXPECT_EQ(info.addCommandInfo(12, "mod", 3), 0);
  EXPECT_EQ(c.dataHex(),
            "01030C000000"
            "021D0300"
            "6D6F64");
  EXPECT_EQ(info.getArgumentCount(), 2);
  PartBuffer t(8);
  CommandInfoPart tight(t.part());
  EXPECT_EQ(tight.addCommandInfo(12, "mod", 3), 2);
  EXPECT_EQ(tight.getArgumentCount(), 1);  // the INT option was written

  PartBuffer d(16);
  DBConnectInfoPart db(d.part());
  EXPECT_EQ(db.addDatabaseName("H00", 3), 0);
  EXPECT_EQ(db.addNetworkGroup("g", 1), 0);
  EXPECT_EQ(d.dataHex(),
            "011D0300483030"
            "051D010067");
  EXPECT_EQ(db.getArgumentCount(), 2);
  std::vector<char> longName(32768, 'n');
  PartBuffer l(40000);
  EXPECT_EQ(DBConnectInfoPart(l.part()).addDatabaseName(longName.data(), 32768), 1);
}

TEST(ParametersParts, TableParametersSkipTheirLeadingField) {
  PartBuffer b(8, unhex("0102030405"), 1);
  std::int32_t length = 0;
  ParametersPart plain(b.part());
  EXPECT_EQ(plain.getParameterData(length), plain.getData());
  EXPECT_EQ(length, 5);
  TableParameterPart table(b.part());
  const ParametersPart& asBase = table;
  EXPECT_EQ(asBase.getParameterData(length), table.getData() + 4);
  EXPECT_EQ(length, 1);
  PartBuffer s(8, unhex("010203"), 1);
  EXPECT_EQ(TableParameterPart(s.part()).getParameterData(length), nullptr);
  EXPECT_EQ(length, 0);
}

}  // namespace
}  // namespace Communication::Protocol
