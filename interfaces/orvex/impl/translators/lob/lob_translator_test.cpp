#include "interfaces/orvex/impl/translators/lob/lob_translator.h"

#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/lob/lob.h"
#include "interfaces/orvex/impl/lob/lob_hosts.h"
#include "interfaces/orvex/impl/lob/read_lob.h"
#include "interfaces/orvex/impl/lob/write_lob.h"
#include "interfaces/orvex/impl/translators/testing/translator_fixture.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {
namespace {

namespace PT = Communication::Protocol::testing;
using testing::TranslatorFixture;

LOBItem lobItemOf(TranslatorFixture& f) { return LOBItem(f.connection, f.error); }

ParameterMetaData lobMetadata(std::uint8_t typeCode) {
  ParameterMetaData m;
  m.typeCode = typeCode;
  return m;
}

// The bytes of a LOB descriptor (docs/wire-protocol.md).
std::string descriptor(std::uint8_t options, std::int64_t characters, std::int64_t bytes,
                       const std::string& chunk) {
  std::string out{2, static_cast<char>(options), 0, 0};
  const auto put = [&](std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(static_cast<std::uint64_t>(characters), 8);
  put(static_cast<std::uint64_t>(bytes), 8);
  put(0x0807060504030201ULL, 8);
  put(chunk.size(), 4);
  return out + chunk;
}

class Hosts final : public ReadLOBHost, public WriteLOBHost, public LOBOwner {
 public:
  explicit Hosts(TranslatorFixture& f)
      : LOBHost(f.allocator), ReadLOBHost(f.allocator), WriteLOBHost(f.allocator), f_(f) {}
  ORVEX_Retcode getDataWithPattern(LOB&, void*, std::int64_t*, std::int64_t, std::int64_t*,
                                   const void*, std::int64_t, std::int64_t*, bool, bool) override {
    return ORVEX_NOT_OK;
  }
  ORVEX_Retcode getData(LOB&, void*, std::int64_t*, std::int64_t, std::int64_t*, bool,
                        bool) override {
    return ORVEX_NOT_OK;
  }
  std::int64_t getLength(LOB&) override { return -1; }
  ORVEX_Retcode setKeepAlive(bool, LOBOwner**, LOB**, bool) override {
    ++keepAlives;
    return ORVEX_OK;
  }
  ORVEX_Retcode putData(LOB&, const void*, const std::int64_t*,
                        ORVEX_StringEncodingType::Encoding) override {
    return ORVEX_OK;
  }
  ORVEX_Retcode putData(LOB&, const void*, const std::int64_t*) override { return ORVEX_OK; }
  ORVEX_Retcode closeLOB(LOB*) override { return ORVEX_OK; }
  ReadLOBHost* lobReadHost() noexcept override { return this; }
  WriteLOBHost* lobWriteHost() noexcept override { return this; }
  Error& lobErrors() noexcept override { return f_.error; }
  const ConnectionItem& lobErrorItem() const noexcept override { return f_.connection; }
  zqtc::allocator& lobAllocator() noexcept override { return f_.allocator; }
  Session::ItemHome* lobConnection() noexcept override { return nullptr; }

  int keepAlives = 0;

 private:
  TranslatorFixture& f_;
};

TEST(LOBTranslator, ReadsThroughTheReadLOBAndKeepsTheOffset) {
  TranslatorFixture f;
  LOBTranslator t(2, lobMetadata(ORVEX_SQLTYPE_NCLOB), f.item);
  const std::string field = descriptor(6, 12, 12, "hello world!");
  const ColumnData row{reinterpret_cast<const std::uint8_t*>(field.data()), field.size()};
  std::int64_t indicator = 0;
  EXPECT_EQ(t.isNull(row, indicator, f.item), ORVEX_OK);
  EXPECT_EQ(indicator, 0);
  ReadLOB* lob = t.createReadLOB(row, f.item, 3, 0, 0);
  ASSERT_NE(lob, nullptr);
  EXPECT_EQ(lob->getRow(), 3);
  EXPECT_EQ(lob->getColumn(), 2);
  char buffer[10];
  std::int64_t filled = 0;
  std::int64_t offset = 0;
  OutputBuffer host;
  host.data = buffer;
  host.lengthIndicator = &indicator;
  host.byteLength = sizeof buffer;
  host.dataOffset = &offset;
  host.terminate = true;
  host.readLOB = lob;
  host.filled = &filled;
  EXPECT_EQ(t.getData(row, host, ORVEX_HOSTTYPE_ASCII, f.item), ORVEX_DATA_TRUNC);
  EXPECT_EQ(std::string(buffer), "hello wor");
  EXPECT_EQ(indicator, 12);
  EXPECT_EQ(offset, 10);
  filled = 0;
  indicator = 0;
  EXPECT_EQ(t.getData(row, host, ORVEX_HOSTTYPE_ASCII, f.item), ORVEX_OK);
  EXPECT_EQ(std::string(buffer), "ld!");
  // An explicit offset, then a failing read (a chunk request unanswered),
  // which starts over at 1.
  filled = 0;
  offset = 2;
  EXPECT_EQ(t.getData(row, host, ORVEX_HOSTTYPE_ASCII_7BIT, f.item), ORVEX_DATA_TRUNC);
  EXPECT_EQ(std::string(buffer), "ello worl");
  EXPECT_EQ(offset, 11);
  lob->requestLOBChunk(11, 10, 1);
  filled = 0;
  EXPECT_EQ(t.getData(row, host, ORVEX_HOSTTYPE_ASCII, f.item), ORVEX_NOT_OK);
  EXPECT_EQ(f.lastRuntimeError(), 128);
  EXPECT_EQ(offset, 1);
  lob->~ReadLOB();
  zqtc::allocator::deallocate(f.allocator, lob);
  // NULL and a field that is no descriptor.
  const std::string null("\x00\x01", 2);
  EXPECT_EQ(t.isNull({reinterpret_cast<const std::uint8_t*>(null.data()), 2}, indicator, f.item),
            ORVEX_OK);
  EXPECT_EQ(indicator, -1);
  EXPECT_EQ(
      t.createReadLOB({reinterpret_cast<const std::uint8_t*>(field.data()), 20}, f.item, 1, 0, 0),
      nullptr);
  EXPECT_EQ(f.lastRuntimeError(), 59);
}

TEST(LOBTranslator, HandsOutHandlesRegisteredWithTheItem) {
  TranslatorFixture f;
  Hosts hosts(f);
  f.item.setLOBOwner(&hosts, 4);
  LOBTranslator t(2, lobMetadata(ORVEX_SQLTYPE_NCLOB), f.item);
  const std::string field = descriptor(6, 5, 5, "hello");
  const ColumnData row{reinterpret_cast<const std::uint8_t*>(field.data()), field.size()};
  ReadLOB* lob = t.createReadLOB(row, f.item, 3, 0, 0);
  ASSERT_NE(lob, nullptr);
  EXPECT_EQ(lob->getLocator().connectionId, 4);
  hosts.addReadLOB(lob);
  LOBVariable variable;
  std::int64_t indicator = -7;
  OutputBuffer host;
  host.data = &variable;
  host.lengthIndicator = &indicator;
  host.readLOB = lob;
  EXPECT_EQ(t.getData(row, host, ORVEX_HOSTTYPE_UCS2_LE_CLOB, f.item), ORVEX_OK);
  ASSERT_NE(variable.handle, nullptr);
  EXPECT_EQ(variable.owner, &hosts);
  EXPECT_EQ(variable.handle->getHostType(), ORVEX_HOSTTYPE_UCS2_LE_CLOB);
  EXPECT_EQ(variable.handle->getRow(), 3);
  EXPECT_TRUE(hosts.checkLOB(variable.handle));
  EXPECT_EQ(hosts.keepAlives, 1);
  // On input: LOB COPY leaves the variable; else a write handle of row + 1.
  LOBVariable input;
  std::int64_t copy = -8;
  Parameter p;
  p.hostType = ORVEX_HOSTTYPE_BLOB;
  p.data = &input;
  p.lengthIndicator = &copy;
  EXPECT_EQ(t.translateInput(f.part, p, f.item, 0, 0), ORVEX_OK);
  EXPECT_EQ(input.handle, nullptr);
  p.lengthIndicator = nullptr;
  EXPECT_EQ(t.translateInput(f.part, p, f.item, 0, 0), ORVEX_OK);
  ASSERT_NE(input.handle, nullptr);
  EXPECT_EQ(input.handle->getRow(), 1);
  EXPECT_NE(input.handle->getWriteHost(), nullptr);
}

TEST(LOBTranslator, DescriptorTypeCodesOfParameters) {
  TranslatorFixture f;
  struct Case {
    std::uint8_t typeCode;
    std::int32_t hostType;
    std::uint8_t code;
  };
  const Case cases[] = {
      {ORVEX_SQLTYPE_NCLOB, ORVEX_HOSTTYPE_BINARY, 26},
      {ORVEX_SQLTYPE_BLOB, 2, 27},
      {31, ORVEX_HOSTTYPE_BINARY, 27},
      {31, ORVEX_HOSTTYPE_ASCII, 25},
      {31, ORVEX_HOSTTYPE_BLOB, 27},
      {32, ORVEX_HOSTTYPE_BINARY, 26},
      {51, ORVEX_HOSTTYPE_ASCII, 26},
      {53, ORVEX_HOSTTYPE_BINARY, 26},
  };
  for (const Case& c : cases) {
    LOBTranslator t(1, lobMetadata(c.typeCode), f.item);
    EXPECT_EQ(t.lobTypeCode(c.hostType), c.code) << int{c.typeCode} << " " << c.hostType;
  }
}

TEST(LOBTranslator, WriteLOBsOfParameters) {
  TranslatorFixture tiny(9);
  LOBTranslator t(3, lobMetadata(ORVEX_SQLTYPE_BLOB), tiny.item);
  std::int64_t length = 4;
  Parameter p;
  p.hostType = ORVEX_HOSTTYPE_BINARY;
  p.data = const_cast<char*>("abcd");
  p.lengthIndicator = &length;
  p.bufferLength = 4;
  bool full = false;
  EXPECT_EQ(t.createWriteLOB(tiny.part, p, tiny.item, 0, full), nullptr);
  EXPECT_TRUE(full);
  EXPECT_EQ(tiny.allocator.live_blocks(), 0);

  TranslatorFixture f;
  WriteLOB* lob = t.createWriteLOB(f.part, p, f.item, 0, full);
  ASSERT_NE(lob, nullptr);
  EXPECT_FALSE(full);
  EXPECT_EQ(lob->getRow(), 1);
  EXPECT_EQ(f.part.usedLength, 10U);
  EXPECT_EQ(f.row().substr(0, 2), "1B");
  WriteLOB::destroy(lob, f.allocator);
  // A LOB COPY binding makes a copy, also numbered from 1.
  LOBVariable source;
  std::int64_t copy = -8;
  p.hostType = ORVEX_HOSTTYPE_BLOB;
  p.data = &source;
  p.lengthIndicator = &copy;
  lob = t.createWriteLOB(p, f.item, 0);
  ASSERT_NE(dynamic_cast<WriteLOBCopy*>(lob), nullptr);
  EXPECT_EQ(lob->getRow(), 1);
  WriteLOB::destroy(lob, f.allocator);
  // An INT4 host variable is no LOB value.
  std::int32_t four = 4;
  Parameter number;
  number.hostType = ORVEX_HOSTTYPE_INT4;
  number.data = &four;
  EXPECT_EQ(t.translateInput(f.part, number, f.item, 0, 0), ORVEX_NOT_OK);
  EXPECT_EQ(f.lastRuntimeError(), 14);
}

// The entries of a WRITELOB REQUEST part as "options:data" (hex).
std::string entriesOf(const WriteLOBRequestPart& part) {
  std::string out;
  const std::uint8_t* at = part.getData();
  const std::uint8_t* end = at + part.getBufferLength();
  while (end - at >= 21) {
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= std::uint32_t{at[17 + i]} << (8 * i);
    out += (out.empty() ? "" : " ") + std::to_string(at[8]) + ":" +
           testing::upperHex(at + 21, length);
    at += 21 + length;
  }
  return out;
}

// Pieces supplied at execute go to the item's WriteLOB, each as the value's
// data in CESU-8 (bytes for the binary host types), through the append
// operation of the bound host type; none of them ends the value.
TEST(LOBTranslator, PiecesSuppliedAtExecuteGoToTheWriteLOB) {
  struct Case {
    std::int32_t hostType;
    const char* piece;  // hex
    std::uint8_t sqlType;
    const char* sent;  // hex
  };
  // U+00E9 and U+1F600: CESU-8 C3A9 and the surrogates ED A0 BD, ED B8 80.
  const Case cases[] = {
      {ORVEX_HOSTTYPE_BINARY, "00FF41", 27, "00FF41"},
      {ORVEX_HOSTTYPE_BLOB, "616263", 27, "616263"},
      {ORVEX_HOSTTYPE_ASCII, "616263", 25, "616263"},
      {ORVEX_HOSTTYPE_UTF8, "C3A9F09F9880", 26, "C3A9EDA0BDEDB880"},
      {ORVEX_HOSTTYPE_UTF8_CLOB, "C3A9F09F9880", 26, "C3A9EDA0BDEDB880"},
      {ORVEX_HOSTTYPE_UCS2_BE, "00E9D83DDE00", 26, "C3A9EDA0BDEDB880"},
      {ORVEX_HOSTTYPE_UCS2_LE, "E9003DD800DE", 26, "C3A9EDA0BDEDB880"},
      {ORVEX_HOSTTYPE_CESU8, "C3A9EDA0BDEDB880", 26, "C3A9EDA0BDEDB880"},
  };
  const std::uint8_t locator[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostType);
    TranslatorFixture f;
    LOBTranslator t(2, lobMetadata(c.sqlType), f.item);
    WriteLOB lob(2, 1, c.sqlType, c.hostType, nullptr, 0, nullptr, false, false);
    lob.assignLocator(locator, 1);
    f.item.setWriteLOB(&lob);
    const testing::Bytes piece = testing::unhex(c.piece);
    std::int64_t length = static_cast<std::int64_t>(piece.size());
    std::int64_t consumed = -1;
    PT::PartBuffer buffer(100);
    WriteLOBRequestPart request(buffer.part());
    EXPECT_EQ(t.putData(request, f.item, c.hostType, piece.data(), &length, length, &consumed),
              ORVEX_OK)
        << f.lastErrorText();
    EXPECT_EQ(consumed, length);
    EXPECT_EQ(entriesOf(request), std::string("2:") + c.sent);
    EXPECT_EQ(testing::upperHex(request.getData(), 8), "0102030405060708");
    EXPECT_FALSE(lob.isFinished());
  }
}

// A request that takes only part of a piece says how much it took; the
// rest goes in the next request. In the PARAMETERS part a piece goes behind
// the rows, the value left open. Without a WriteLOB, or for a value that
// ended, a piece is refused (runtime error 118).
TEST(LOBTranslator, PiecesThatDoNotFitAndPiecesWithoutAValue) {
  TranslatorFixture f;
  LOBTranslator t(1, lobMetadata(ORVEX_SQLTYPE_BLOB), f.item);
  const std::uint8_t locator[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  WriteLOB lob(1, 1, 27, ORVEX_HOSTTYPE_BINARY, nullptr, 0, nullptr, false, false);
  lob.assignLocator(locator, 1);
  std::int64_t five = 5;
  std::int64_t consumed = 0;
  PT::PartBuffer small(21 + 2);
  WriteLOBRequestPart first(small.part());
  EXPECT_EQ(t.putData(first, f.item, ORVEX_HOSTTYPE_BINARY, "abcde", &five, 5, &consumed),
            ORVEX_NOT_OK);
  EXPECT_EQ(f.lastRuntimeError(), 118);
  f.item.setWriteLOB(&lob);
  EXPECT_EQ(t.putData(first, f.item, ORVEX_HOSTTYPE_BINARY, "abcde", &five, 5, &consumed),
            ORVEX_DATA_TRUNC);
  EXPECT_EQ(consumed, 2);
  EXPECT_EQ(entriesOf(first), "2:6162");
  PT::PartBuffer large(100);
  WriteLOBRequestPart second(large.part());
  std::int64_t three = 3;
  lob.resetRequestOffset();
  EXPECT_EQ(t.putData(second, f.item, ORVEX_HOSTTYPE_BINARY, "cde", &three, 3, &consumed),
            ORVEX_OK);
  EXPECT_EQ(consumed, 3);
  EXPECT_EQ(entriesOf(second), "2:636465");
  ASSERT_EQ(lob.setDataEnd(second, lobItemOf(f)), ORVEX_OK);
  EXPECT_TRUE(lob.isFinished());
  EXPECT_EQ(t.putData(second, f.item, ORVEX_HOSTTYPE_BINARY, "f", &three, 1, &consumed),
            ORVEX_NOT_OK);
  EXPECT_EQ(f.lastRuntimeError(), 118);

  // Into the PARAMETERS part, behind the finished row.
  WriteLOB open(1, 1, 27, ORVEX_HOSTTYPE_BINARY, nullptr, 0, nullptr, false, false);
  ASSERT_EQ(open.putExecuteDescriptor(f.part, lobItemOf(f)), ORVEX_OK);
  ASSERT_EQ(f.part.extendLength(f.part.usedLength), 0);
  f.part.usedLength = 0;
  f.item.setWriteLOB(&open);
  EXPECT_EQ(t.putData(f.part, f.item, ORVEX_HOSTTYPE_BLOB, "xyz", &three, false, &consumed),
            ORVEX_OK);
  EXPECT_EQ(testing::upperHex(f.part.getData(), f.part.getBufferLength()),
            "1B02030000000A000000" "78797A");
  EXPECT_FALSE(open.isFinished());
}

}  // namespace
}  // namespace ORVEX::Conversion
