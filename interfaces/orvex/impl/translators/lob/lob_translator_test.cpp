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

using testing::TranslatorFixture;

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
  Session::StatementConnection* lobConnection() noexcept override { return nullptr; }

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
  p.hostType = ORVEX_HOSTTYPE_INT4;
  p.data = &four;
  p.lengthIndicator = nullptr;
  EXPECT_EQ(t.translateInput(f.part, p, f.item, 0, 0), ORVEX_NOT_OK);
  EXPECT_EQ(f.lastRuntimeError(), 14);
}

}  // namespace
}  // namespace ORVEX::Conversion
