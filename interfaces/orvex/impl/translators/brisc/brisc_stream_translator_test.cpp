// The BRISC stream and struct translators: the stream block as the value
// at execute (TABLE parameters too) and its refusals, the row space, the
// read procedure's round into a STREAM DATA part (row counts in either
// count field, the last-part attribute, overflow, failures, the room it is
// offered) and the write procedure's (no call without rows, failures, the
// received bytes only), and the struct's UCS-2 inputs sent as raw bytes.
#include "interfaces/orvex/impl/translators/brisc/brisc_stream_translator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "interfaces/orvex/impl/translators/brisc/brisc_struct_translator.h"
#include "interfaces/orvex/impl/translators/testing/translator_fixture.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {
namespace {

using testing::Bytes;
using testing::TranslatorFixture;
using testing::upperHex;
namespace P = Communication::Protocol;

// A stream block of `columns` columns, row size `rowSize`, table id 0x1234.
Bytes streamBlock(std::uint16_t columns, std::uint16_t rowSize) {
  Bytes b(STREAM_BLOCK_HEADER + STREAM_BLOCK_COLUMN * columns + 4, 0);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(0xA0 + i);
  b[8] = static_cast<std::uint8_t>(rowSize);
  b[9] = static_cast<std::uint8_t>(rowSize >> 8);
  b[10] = static_cast<std::uint8_t>(columns);
  b[11] = 0;
  b[16] = 0x34;
  b[17] = 0x12;
  b[18] = 0;
  b[19] = 0;
  return b;
}

// What the procedures of a test do and saw.
struct StreamScript {
  std::int32_t result = STREAM_OK;
  std::int32_t rows = 0;
  std::int32_t length = 0;
  std::int32_t offered = -1;
  std::int32_t askedRows = -1;
  const void* mask = nullptr;
  int calls = 0;
  Bytes received;
};
StreamScript* streamScript = nullptr;

std::int32_t readStreamRows(void*, void* rows, std::int32_t offered, std::int32_t* length,
                      std::int32_t* rowCount, const void* mask) {
  ++streamScript->calls;
  streamScript->offered = offered;
  streamScript->askedRows = *rowCount;
  streamScript->mask = mask;
  const std::int32_t n = std::max(0, std::min(streamScript->length, offered));
  std::memset(rows, 0x5A, static_cast<std::size_t>(n));
  *length = streamScript->length;
  *rowCount = streamScript->rows;
  return streamScript->result;
}

std::int32_t writeStreamRows(void*, const void* rows, std::int32_t rowCount, std::int32_t length,
                       const void* mask) {
  ++streamScript->calls;
  streamScript->rows = rowCount;
  streamScript->mask = mask;
  const auto* p = static_cast<const std::uint8_t*>(rows);
  streamScript->received.assign(p, p + length);
  return streamScript->result;
}

struct StreamParameter {
  explicit StreamParameter(std::uint8_t typeCode = ORVEX_SQLTYPE_BRISCSTREAM, std::size_t room = 1024)
      : f(room) {
    streamScript = &s;
    ParameterMetaData m;
    m.typeCode = typeCode;
    t = std::make_unique<BRISCStreamTranslator>(2, m, f.item);
    descriptor = {readStreamRows, writeStreamRows, block.data()};
    binding.hostType = ORVEX_HOSTTYPE_BRISC_STREAM;
    binding.data = &descriptor;
    binding.bufferLength = sizeof descriptor;
  }
  ~StreamParameter() { streamScript = nullptr; }
  ORVEX_Retcode execute() { return t->translateInput(f.part, binding, f.item, 0, 0); }

  StreamScript s;
  TranslatorFixture f;  // before the translator, which takes its item
  std::unique_ptr<BRISCStreamTranslator> t;
  Bytes block = streamBlock(3, 20);
  BRISCStreamDescriptor descriptor{};
  Parameter binding;
};

TEST(BRISCStreamTranslator, SendsTheStreamBlockAtExecute) {
  for (const std::uint8_t typeCode : {std::uint8_t{ORVEX_SQLTYPE_BRISCSTREAM}, std::uint8_t{45}}) {
    StreamParameter x(typeCode);
    ASSERT_EQ(x.execute(), ORVEX_OK) << x.f.lastErrorText();
    // Type code 48 (also for TABLE), length 44, the block's first 44 bytes.
    EXPECT_EQ(x.f.row(), "302C" + upperHex(x.block.data(), 44));
    EXPECT_EQ(x.t->getBRISCStreamRowSize(), 24);
  }
  // Under address binding the bound address holds the descriptor's.
  StreamParameter x;
  BRISCStreamDescriptor* address = &x.descriptor;
  x.binding.data = &address;
  x.binding.addressBinding = true;
  ASSERT_EQ(x.execute(), ORVEX_OK);
  EXPECT_EQ(x.f.row().substr(0, 4), "302C");
}

TEST(BRISCStreamTranslator, RefusesIncompleteDescriptors) {
  struct Case {
    const char* what;
    void (*spoil)(StreamParameter&);
    int error;
  };
  const Case cases[] = {
      {"null descriptor", [](StreamParameter& x) { x.binding.data = nullptr; }, 103},
      {"null block", [](StreamParameter& x) { x.descriptor.streamParameter = nullptr; }, 110},
      {"no procedure",
       [](StreamParameter& x) {
         x.descriptor.readProcedure = nullptr;
         x.descriptor.writeProcedure = nullptr;
       },
       113},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StreamParameter x;
    ASSERT_EQ(x.execute(), ORVEX_OK);  // a row size from an earlier execute
    x.f.resetPart();
    c.spoil(x);
    EXPECT_EQ(x.execute(), ORVEX_NOT_OK);
    EXPECT_EQ(x.f.lastRuntimeError(), c.error) << x.f.lastErrorText();
    EXPECT_EQ(x.f.part.usedLength, 0u);
    if (c.error == 103) {
      EXPECT_EQ(x.t->getBRISCStreamRowSize(), 8);
    }
  }
  StreamParameter full(ORVEX_SQLTYPE_BRISCSTREAM, 45);  // the 46-byte field does not fit
  EXPECT_EQ(full.execute(), ORVEX_BUFFER_FULL);
  EXPECT_EQ(full.f.error.getErrorCount(), 0u);
  StreamParameter open;
  open.f.part.addParameter(11, 3, false);  // a field still open
  EXPECT_EQ(open.execute(), ORVEX_NOT_OK);
  EXPECT_EQ(open.f.lastErrorText(),
            "Conversion of parameter/column (2) from data type BRISC STREAM to BRISCSTREAM failed");
}

TEST(BRISCStreamTranslator, RowSpaceIsTheNextMultipleOfEightAboveTheRowSize) {
  const std::uint32_t sizes[][2] = {{0, 8}, {7, 8}, {8, 16}, {20, 24}, {65535, 65536}};
  for (const auto& size : sizes) {
    StreamParameter x;
    x.block = streamBlock(1, static_cast<std::uint16_t>(size[0]));
    x.descriptor.streamParameter = x.block.data();
    ASSERT_EQ(x.execute(), ORVEX_OK);
    EXPECT_EQ(x.t->getBRISCStreamRowSize(), size[1]) << size[0];
  }
}

TEST(BRISCStreamTranslator, ReadProcedureFillsTheStreamDataPart) {
  struct Case {
    std::int32_t rows;
    std::int32_t result;
    std::int16_t shortCount;
    std::int32_t bigCount;
    bool last;
  };
  const Case cases[] = {
      {5, STREAM_NO_MORE_DATA, 5, 0, true},
      {32766, STREAM_OK, 32766, 0, false},
      {40000, STREAM_OK, -1, 40000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    StreamParameter x;
    P::testing::PartBuffer rows(1000);
    x.s.rows = c.rows;
    x.s.length = 120;
    x.s.result = c.result;
    const std::uint8_t mask[] = {1, 2};
    BRISCStreamRequest request{0x1234, 2, 77, mask};
    P::Part part = rows.part();
    ASSERT_EQ(x.t->putBRISCStream(part, x.binding, x.f.item, request, 100), ORVEX_OK);
    EXPECT_EQ(x.s.offered, 900);
    EXPECT_EQ(x.s.askedRows, 77);
    EXPECT_EQ(x.s.mask, mask);
    EXPECT_EQ(part.getBufferLength(), 120);
    EXPECT_EQ(part.getArgumentCount(), c.rows);
    EXPECT_EQ(P::loadInt16(rows.bytes.data() + P::PartHeader::ARGUMENT_COUNT), c.shortCount);
    EXPECT_EQ(P::loadInt32(rows.bytes.data() + P::PartHeader::BIG_ARGUMENT_COUNT), c.bigCount);
    EXPECT_EQ((part.getPartAttributes() & 1) != 0, c.last);
  }
}

TEST(BRISCStreamTranslator, ReadProcedureFailures) {
  struct Case {
    const char* what;
    std::int32_t length;
    std::int32_t result;
    const char* text;
  };
  const Case cases[] = {
      {"one byte more than offered", 901, STREAM_OK,
       "Input stream callback buffer overflow for table id 4660, allowed 900, written 901 "
       "bytes."},
      {"a negative length", -1, STREAM_OK,
       "Input stream callback buffer overflow for table id 4660, allowed 900, written -1 bytes."},
      {"an error", 10, STREAM_ERROR, "Stream parameter (2), error (-2) in read procedure"},
      {"an unknown result", 10, 7, "Stream parameter (2), error (7) in read procedure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StreamParameter x;
    P::testing::PartBuffer rows(1000);
    x.s.length = c.length;
    x.s.result = c.result;
    P::Part part = rows.part();
    EXPECT_EQ(x.t->putBRISCStream(part, x.binding, x.f.item, BRISCStreamRequest{}, 100),
              ORVEX_NOT_OK);
    EXPECT_EQ(x.f.lastErrorText(), c.text);
    EXPECT_EQ(part.getBufferLength(), 0);
    EXPECT_EQ(x.s.mask, nullptr);
  }
  // More kept free than the part holds: nothing is offered.
  StreamParameter x;
  P::testing::PartBuffer rows(64);
  P::Part part = rows.part();
  x.s.result = STREAM_NO_MORE_DATA;
  EXPECT_EQ(x.t->putBRISCStream(part, x.binding, x.f.item, BRISCStreamRequest{}, 100), ORVEX_OK);
  EXPECT_EQ(x.s.offered, 0);
  // No read procedure.
  x.descriptor.readProcedure = nullptr;
  EXPECT_EQ(x.t->putBRISCStream(part, x.binding, x.f.item, BRISCStreamRequest{}, 0), ORVEX_NOT_OK);
  EXPECT_EQ(x.f.lastRuntimeError(), 105);
}

TEST(BRISCStreamTranslator, WriteProcedureTakesTheReceivedRows) {
  StreamParameter x;
  const Bytes data = {1, 2, 3, 4, 5, 6};
  P::testing::PartBuffer rows(6, data, 3);
  rows.setLength(600);  // a length beyond the received bytes
  const P::Part part = rows.part();
  std::int32_t result = -9;
  ASSERT_EQ(x.t->getBRISCStream(&part, x.binding, x.f.item, BRISCStreamRequest{}, result),
            ORVEX_OK);
  EXPECT_EQ(result, STREAM_OK);
  EXPECT_EQ(x.s.rows, 3);
  EXPECT_EQ(x.s.received, data);

  struct Case {
    const char* what;
    std::int32_t count;
    std::int32_t procedure;
    ORVEX_Retcode rc;
    std::int32_t result;
    int calls;
  };
  const Case cases[] = {
      {"no rows", 0, STREAM_OK, ORVEX_OK, STREAM_NO_MORE_DATA, 0},
      {"a reset", -2, STREAM_OK, ORVEX_OK, STREAM_OK, 1},
      {"no more data is a failure here", 2, STREAM_NO_MORE_DATA, ORVEX_NOT_OK, STREAM_NO_MORE_DATA,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StreamParameter y;
    P::testing::PartBuffer b(6, data, c.count);
    const P::Part p = b.part();
    y.s.result = c.procedure;
    EXPECT_EQ(y.t->getBRISCStream(&p, y.binding, y.f.item, BRISCStreamRequest{}, result), c.rc);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(y.s.calls, c.calls);
    if (c.rc != ORVEX_OK) {
      EXPECT_EQ(y.f.lastRuntimeError(), 108);
    }
  }
  StreamParameter y;
  EXPECT_EQ(y.t->getBRISCStream(nullptr, y.binding, y.f.item, BRISCStreamRequest{}, result),
            ORVEX_OK);
  EXPECT_EQ(result, STREAM_NO_MORE_DATA);
  y.descriptor.writeProcedure = nullptr;
  EXPECT_EQ(y.t->getBRISCStream(&part, y.binding, y.f.item, BRISCStreamRequest{}, result),
            ORVEX_NOT_OK);
  EXPECT_EQ(y.f.lastRuntimeError(), 106);
}

TEST(BRISCStructTranslator, UCS2InputIsRawBytesOtherTextIsHex) {
  ParameterMetaData m;
  m.typeCode = ORVEX_SQLTYPE_BRISCSTRUCT;
  m.length = 100;
  struct Case {
    std::int32_t hostType;
    Bytes data;
    std::string row;
  };
  const Case cases[] = {
      {ORVEX_HOSTTYPE_UCS2_LE, {0x41, 0x00, 0x42, 0x00}, "310441004200"},
      {ORVEX_HOSTTYPE_UCS2_BE, {0x00, 0x41, 0x20, 0x20}, "310400412020"},
      {ORVEX_HOSTTYPE_ASCII, {'4', '1', '4', '2'}, "31024142"},
      {ORVEX_HOSTTYPE_BINARY, {0x00, 0xFF}, "310200FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostType);
    TranslatorFixture f;
    BRISCStructTranslator t(1, m, f.item);
    ASSERT_EQ(f.bindAndTranslate(t, c.hostType, c.data, static_cast<std::int64_t>(c.data.size()),
                                 64, true),
              ORVEX_OK)
        << f.lastErrorText();
    EXPECT_EQ(f.row(), c.row);
  }
}

}  // namespace
}  // namespace ORVEX::Conversion
