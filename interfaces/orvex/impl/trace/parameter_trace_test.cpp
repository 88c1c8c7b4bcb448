#include "interfaces/orvex/impl/trace/parameter_trace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "interfaces/orvex/impl/trace/code_printers.h"
#include "interfaces/orvex/impl/trace/testing/encoded_texts.h"
#include "interfaces/orvex/impl/trace/testing/method_trace_doubles.h"
#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

using testing::CapturedStream;
using testing::Enc;
using testing::encodeText;
using testing::FakeTraceRuntime;
using testing::StringTraceContext;

// A bound parameter as the prepared statement would describe it. The data
// length follows the indicator: a byte count, -3 up to the first zero byte
// within the buffer, a DECIMAL's definition word (precision + 2) / 2 bytes,
// and otherwise the byte length.
class FakeParameter : public TracedParameter {
 public:
  FakeParameter(std::int32_t type, const void* data, std::int64_t bytes,
                const std::int64_t* indicators = nullptr)
      : type_(type), data_(data), bytes_(bytes), indicators_(indicators) {}

  std::int32_t hostType() const noexcept override { return type_; }
  const void* data() const noexcept override { return data_; }
  const std::int64_t* indicators() const noexcept override { return indicators_; }
  bool isAddressBound() const noexcept override { return addressBound; }
  bool isTerminated() const noexcept override { return terminated; }
  const void* position() const noexcept override { return position_; }
  std::int64_t getBytesLength() const noexcept override { return bytes_; }
  std::int64_t getDataLength(std::int64_t, std::int64_t, const std::int64_t* indicator,
                             const void* value) const noexcept override {
    if (indicator == nullptr) return bytes_;
    if (type_ == ORVEX_HOSTTYPE_DECIMAL) return (((*indicator >> 8) & 0xFF) + 2) / 2;
    if (*indicator >= 0) return *indicator;
    if (*indicator == -3)
      return static_cast<std::int64_t>(strnlen(static_cast<const char*>(value), bytes_));
    return bytes_;
  }

  bool addressBound = false;
  bool terminated = false;
  const void* position_ = nullptr;

 private:
  std::int32_t type_;
  const void* data_;
  std::int64_t bytes_;
  const std::int64_t* indicators_;
};

std::string pad(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The columns up to the indicator of a value row.
std::string head(int index, const char* type, std::int64_t bytes, const char* flags = "   ") {
  return pad(std::to_string(index), 5) + " " + pad(type, 10) + " " + flags +
         pad(std::to_string(bytes), 13) + " ";
}

ParameterTraceRecord recordOf(const TracedParameter& parameter, bool input,
                              const std::int64_t* indicator = nullptr, std::int32_t status = 0) {
  return {nullptr, 1, &parameter, status, input, indicator, nullptr, 0, 0, false};
}

std::string row(const ParameterTraceRecord& record) {
  CapturedStream out;
  traceParameterBindingOutput(out.out(), record);
  return out.text();
}

TEST(ParameterValueRow, EdgeCasesOfTheIndicator) {
  const char text[] = "0123456789";
  FakeParameter ascii(ORVEX_HOSTTYPE_ASCII, text, 10);
  const std::int64_t ten = 10;
  // An output with overflow still shows its value.
  EXPECT_EQ(row(recordOf(ascii, false, &ten, 3)),
            head(1, "ASCII", 10) + pad("10", 13) + " '0123456789' *** OVERFLOW ***\n");
  EXPECT_EQ(row(recordOf(ascii, false, &ten, 2)),
            head(1, "ASCII", 10) + pad("10", 13) + " '0123456789' *** TRUNCATED ***\n");
  // A data-at-execute length below -100, and no value.
  const std::int64_t atExec = -105;
  EXPECT_EQ(row(recordOf(ascii, true, &atExec)), head(1, "ASCII", 10) + pad("5", 13) + "\n");

  struct Case {
    bool input;
    std::int64_t indicator;
    std::int32_t status;
    std::string rest;
  };
  const Case cases[] = {
      {true, -1, 0, "NULL\n"},
      {true, -2, 0, "DATA AT EXEC\n"},
      {true, -5, 0, "DEFAULT\n"},
      {true, -6, 0, "IGNORE\n"},
      {true, -3, 0, pad("NTS", 13) + " '0123456789'\n"},
      {true, -8, 0, "LOB COPY '0123456789'\n"},
      {true, -9, 0, pad("-9", 13) + " ***INVALID INDICATOR***\n"},
      {true, 4, 0, pad("4", 13) + " '0123'\n"},
      {false, -1, 0, "NULL\n"},
      {false, -7, 0, pad("KEEPALIVE", 13) + " '0123456789'\n"},
      {false, -4, 0, pad("NO TOTAL", 13) + " '0123456789'\n"},
      {false, -2, 0, pad("-2", 13) + " ***INVALID INDICATOR***\n"},
      {false, 3, 5, pad("N/A", 13) + "\n"},
      {false, 3, -1, pad("N/A", 13) + "\n"},
      // Cut output: the whole buffer, whatever the indicator says.
      {false, 25, 2, pad("25", 13) + " '0123456789' *** TRUNCATED ***\n"},
      // An indicator beyond the buffer never makes the trace read past it.
      {false, 25, 0, pad("25", 13) + " '0123456789'\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(row(recordOf(ascii, c.input, &c.indicator, c.status)), head(1, "ASCII", 10) + c.rest)
        << c.indicator << (c.input ? " input" : " output") << " status " << c.status;
  }
}

TEST(ParameterValueRow, WithoutIndicator) {
  const char text[] = "abc";
  FakeParameter ascii(ORVEX_HOSTTYPE_ASCII, text, 3);
  EXPECT_EQ(row(recordOf(ascii, true)), head(1, "ASCII", 3) + pad("NULL POINTER", 13) + " 'abc'\n");
  EXPECT_EQ(row(recordOf(ascii, false, nullptr, 2)),
            head(1, "ASCII", 3) + pad("NULL POINTER", 13) +
                " *** TRUNCATED *** *** NO DATA TRACE (NO INDICATOR FOR LENGTH CHECK) ***\n");
  EXPECT_EQ(row(recordOf(ascii, false, nullptr, 0)),
            head(1, "ASCII", 3) + pad("NULL POINTER", 13) +
                " *** NO DATA TRACE (NO INDICATOR FOR LENGTH CHECK) ***\n");
}

TEST(ParameterValueRow, DecimalDefinitionWord) {
  const std::uint8_t packed[6] = {0x01, 0x23, 0x45, 0x67, 0x89, 0x0C};
  FakeParameter decimal(ORVEX_HOSTTYPE_DECIMAL, packed, 6);
  const std::int64_t word = 0x40000A02;
  EXPECT_EQ(row(recordOf(decimal, true, &word)),
            head(1, "DECIMAL", 6) + pad("(10, 2)", 13) + " PDEC(length=6,val=01234567890C)\n");
  const std::int64_t undefined = 0x40010A02;  // bit 30, but the upper half is not 0x4000
  EXPECT_EQ(row(recordOf(decimal, true, &undefined)).substr(head(1, "DECIMAL", 6).size(), 13),
            pad("(-1, -1)", 13));
  const std::int64_t noBit30 = 0x0A02;
  EXPECT_EQ(row(recordOf(decimal, true, &noBit30)),
            head(1, "DECIMAL", 6) + pad(std::to_string(noBit30), 13) +
                " ***INVALID INDICATOR*** PDEC(length=6,val=01234567890C)\n");
  const std::int64_t nts = -3;  // no NTS for DECIMAL
  EXPECT_EQ(row(recordOf(decimal, true, &nts)),
            head(1, "DECIMAL", 6) + pad("-3", 13) + " ***INVALID INDICATOR***\n");
}

TEST(ParameterValueRow, ValuesOfEveryHostType) {
  const std::int64_t zero = 0;
  // The value text of an input row, after checking the columns before it.
  auto value = [&](std::int32_t type, const void* data, std::int64_t bytes,
                   const std::int64_t* indicator = nullptr) -> std::string {
    if (indicator == nullptr) indicator = &zero;
    FakeParameter parameter(type, data, bytes);
    const std::string text = row(recordOf(parameter, true, indicator));
    const std::string prefix =
        head(1, printHostTypeName(type), bytes) + pad(std::to_string(*indicator), 13) + " ";
    if (text.compare(0, prefix.size(), prefix) != 0 || text.back() != '\n') {
      ADD_FAILURE() << "row: " << text;
      return "";
    }
    return text.substr(prefix.size(), text.size() - prefix.size() - 1);
  };
  const std::uint8_t ff = 0xFF;
  EXPECT_EQ(value(ORVEX_HOSTTYPE_INT1, &ff, 1), "255");
  EXPECT_EQ(value(ORVEX_HOSTTYPE_UINT1, &ff, 1), "255");
  const std::int16_t i2 = -2;
  EXPECT_EQ(value(ORVEX_HOSTTYPE_INT2, &i2, 2), "-2");
  const std::uint16_t u2 = 65535;
  EXPECT_EQ(value(ORVEX_HOSTTYPE_UINT2, &u2, 2), "65535");
  const std::int32_t i4 = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(value(ORVEX_HOSTTYPE_INT4, &i4, 4), "-2147483648");
  const std::uint32_t u4 = 4294967295u;
  EXPECT_EQ(value(ORVEX_HOSTTYPE_UINT4, &u4, 4), "4294967295");
  const std::int64_t i8 = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(value(ORVEX_HOSTTYPE_INT8, &i8, 8), "-9223372036854775808");
  const std::uint64_t u8 = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(value(ORVEX_HOSTTYPE_UINT8, &u8, 8), "18446744073709551615");
  const double d = 2.5;
  EXPECT_EQ(value(ORVEX_HOSTTYPE_DOUBLE, &d, 8), "2.5");
  const float f = -0.25f;
  EXPECT_EQ(value(ORVEX_HOSTTYPE_FLOAT, &f, 4), "-0.25");
  const OdbcDate date{2024, 2, 9};
  EXPECT_EQ(value(ORVEX_HOSTTYPE_DATE, &date, 6), "2024-02-09");
  const OdbcTime time{7, 5, 3};
  EXPECT_EQ(value(ORVEX_HOSTTYPE_TIME, &time, 6), "07:05:03");
  const OdbcTimestamp stamp{1999, 12, 31, 23, 59, 58, 5};
  EXPECT_EQ(value(ORVEX_HOSTTYPE_TIMESTAMP, &stamp, 16), "1999-12-31 23:59:58.000000005");
  const OdbcNumeric numeric{5, 2, 1, {0x39, 0x30}};
  EXPECT_EQ(value(ORVEX_HOSTTYPE_NUMERIC, &numeric, 19),
            "SQL_NUMERIC_STRUCT(precision=5(ignored for input), scale=2, sign=1, "
            "val=39300000000000000000000000000000)");
  const std::uint8_t decfloat[8] = {1, 2, 3, 4, 5, 6, 7, 0x22};
  const std::int64_t eight = 8;
  EXPECT_EQ(value(ORVEX_HOSTTYPE_DECFLOAT_INTEL, decfloat, 8, &eight),
            "DECFLOAT(length=8,val=0102030405060722)");
  EXPECT_EQ(value(ORVEX_HOSTTYPE_DECFLOAT_IBM, decfloat, 8, &eight),
            "DECFLOAT(length=8,val=0102030405060722)");
  std::uint8_t binary[80];
  for (int i = 0; i < 80; ++i) binary[i] = static_cast<std::uint8_t>(i);
  const std::int64_t eighty = 80;
  const std::string binaryText = value(ORVEX_HOSTTYPE_BINARY, binary, 80, &eighty);
  EXPECT_EQ(binaryText.size(), 128u);  // at most 64 bytes
  EXPECT_EQ(binaryText.substr(120), "3C3D3E3F");
  EXPECT_EQ(value(ORVEX_HOSTTYPE_GUID, binary, 16), "*** NOT IMPLEMENTED ***");
  EXPECT_EQ(value(ORVEX_HOSTTYPE_BLOB, binary, 16), "*** NOT IMPLEMENTED ***");
}

// A value row's value text: what follows the indicator column and its blank,
// without the line end.
std::string valueText(const std::string& rowText) {
  return rowText.substr(5 + 1 + 10 + 1 + 3 + 13 + 1 + 13 + 1,
                        rowText.size() - (5 + 1 + 10 + 1 + 3 + 13 + 1 + 13 + 1) - 1);
}

TEST(ParameterValueRow, TextsInTheirEncodingAndLimits) {
  const std::u32string hundred(100, U'x');
  const std::string ucs2 = encodeText(hundred, Enc::UCS2);
  const std::int64_t bytes200 = 200;
  FakeParameter wide(ORVEX_HOSTTYPE_UCS2_BE, ucs2.data(), 200);
  EXPECT_EQ(valueText(row(recordOf(wide, true, &bytes200))), "'" + std::string(64, 'x') + "...'");
  const std::string utf8(100, 'u');
  const std::int64_t bytes100 = 100;
  FakeParameter narrow(ORVEX_HOSTTYPE_UTF8, utf8.data(), 100);
  EXPECT_EQ(valueText(row(recordOf(narrow, true, &bytes100))), "'" + utf8 + "'");  // whole
  const std::string ucs4 = encodeText(U"a\u00e9\U0001F600", Enc::UCS4_LE);
  const std::int64_t bytes12 = 12;
  FakeParameter four(ORVEX_HOSTTYPE_UCS4_LE, ucs4.data(), 12);
  EXPECT_EQ(valueText(row(recordOf(four, true, &bytes12))), "'a\xC3\xA9\xF0\x9F\x98\x80'");
  const std::string cesu = encodeText(U"\U0001F600", Enc::CESU8);
  const std::int64_t bytes6 = 6;
  FakeParameter cesu8(ORVEX_HOSTTYPE_CESU8, cesu.data(), 6);
  EXPECT_EQ(valueText(row(recordOf(cesu8, true, &bytes6))), "'\xF0\x9F\x98\x80'");
  const char latin[] = "caf\xE9";
  const std::int64_t bytes4 = 4;
  FakeParameter ascii(ORVEX_HOSTTYPE_ASCII, latin, 4);
  EXPECT_EQ(valueText(row(recordOf(ascii, true, &bytes4))), "'caf\xE9'");  // as it stands
}

TEST(ParameterValueRow, RowsOfArrayExecutions) {
  // Column-wise: values and indicators in arrays of their own.
  const std::int32_t values[3] = {10, 20, 30};
  const std::int64_t indicators[3] = {4, 4, -1};
  FakeParameter column(ORVEX_HOSTTYPE_INT4, values, 4, indicators);
  ParameterTraceRecord record = recordOf(column, true);
  record.row = 1;
  EXPECT_EQ(row(record), head(1, "INT4", 4) + pad("4", 13) + " 20\n");
  record.row = 2;
  EXPECT_EQ(row(record), head(1, "INT4", 4) + "NULL\n");

  // Row-wise: one structure per row.
  struct Row {
    std::int64_t indicator;
    std::int32_t value;
  };
  const Row rows[2] = {{4, 111}, {4, 222}};
  FakeParameter rowWise(ORVEX_HOSTTYPE_INT4, &rows[0].value, 4, &rows[0].indicator);
  record = recordOf(rowWise, true);
  record.row = 1;
  record.rowSize = sizeof(Row);
  EXPECT_EQ(row(record), head(1, "INT4", 4) + pad("4", 13) + " 222\n");

  // Address binding: an array of one pointer per row.
  const std::int32_t a = 7;
  const std::int32_t b = 8;
  const void* pointers[2] = {&a, &b};
  FakeParameter byAddress(ORVEX_HOSTTYPE_INT4, pointers, 4, indicators);
  byAddress.addressBound = true;
  record = recordOf(byAddress, true);
  record.row = 1;
  EXPECT_EQ(row(record), head(1, "INT4", 4, "A  ") + pad("4", 13) + " 8\n");

  // The record's own indicator and value win.
  const std::int64_t own = 4;
  const std::int32_t shown = 99;
  record = recordOf(column, true, &own);
  record.data = &shown;
  record.row = 2;
  EXPECT_EQ(row(record), head(1, "INT4", 4) + pad("4", 13) + " 99\n");
}

TEST(ParameterValueRow, EncryptedUnboundAndFlags) {
  const std::int32_t secret = 1234;
  const std::int64_t four = 4;
  FakeParameter parameter(ORVEX_HOSTTYPE_INT4, &secret, 4);
  ParameterTraceRecord record = recordOf(parameter, true, &four);
  record.encrypted = true;
  EXPECT_EQ(row(record), pad("1", 5) + " " + pad("INT4", 10) + "  *** (encrypted)\n");
  {
    FakeTraceRuntime cse;
    cse.setLevelWord(traceLevelBits(TRACE_SHIFT_CSE, 1));
    EXPECT_EQ(row(record), head(1, "INT4", 4) + pad("4", 13) + " 1234\n");
  }
  FakeParameter unbound(ORVEX_HOSTTYPE_NOT_SET, nullptr, 0);
  EXPECT_EQ(row(recordOf(unbound, true)), "1     *** NOT SET *** ");
  const char text[] = "xyz";
  FakeParameter terminated(ORVEX_HOSTTYPE_UTF8, text, -1);
  terminated.terminated = true;
  const std::int64_t three = 3;
  EXPECT_EQ(row(recordOf(terminated, false, &three)), pad("1", 5) + " " + pad("UTF8", 10) + "  T " +
                                                          pad("-1", 13) + " " + pad("3", 13) +
                                                          " 'xyz'\n");
}

TEST(ParameterValueRow, TracesItsOwnCall) {
  StringTraceContext writer;
  FakeTraceRuntime runtime(&writer);
  runtime.setLevelWord(traceLevelBits(TRACE_SHIFT_APPLICATION, 4));
  const std::int32_t v = 5;
  const std::int64_t four = 4;
  FakeParameter parameter(ORVEX_HOSTTYPE_INT4, &v, 4);
  ParameterTraceRecord record = recordOf(parameter, true, &four);
  record.runtime = &runtime;
  EXPECT_EQ(row(record), head(1, "INT4", 4) + pad("4", 13) + " 5\n");
  EXPECT_EQ(writer.text(), ">Parameter::TraceParameterBindingOutput\n<\n");
}

std::string pointerText(const void* p) {
  CapturedStream out;
  out.out() << p;
  return out.text();
}

TEST(ParameterBindingRow, Columns) {
  const std::int32_t value = 1;
  const std::int64_t indicators[1] = {4};
  const int position = 0;
  FakeParameter parameter(ORVEX_HOSTTYPE_INT4, &value, 4, indicators);
  parameter.position_ = &position;
  CapturedStream out;
  printParameterBinding(out.out(), 12, parameter);
  EXPECT_EQ(out.text(), pad("12", 5) + " " + pad("INT4", 10) + " " + "   " + pad("4", 10) + " " +
                            pad(pointerText(indicators), 18) + " " + pad(pointerText(&value), 18) +
                            " " + pad(pointerText(&position), 18) + " ");
  // Address binding shows the first entry of the pointer array.
  const void* pointers[1] = {&value};
  FakeParameter byAddress(ORVEX_HOSTTYPE_ASCII, pointers, -5);
  byAddress.addressBound = true;
  byAddress.terminated = true;
  CapturedStream second;
  printParameterBinding(second.out(), 1, byAddress);
  EXPECT_EQ(second.text(), pad("1", 5) + " " + pad("ASCII", 10) + " " + "AT " + pad("-1", 10) +
                               " " + pad(pointerText(nullptr), 18) + " " +
                               pad(pointerText(&value), 18) + " " + pad(pointerText(nullptr), 18) +
                               " ");
  FakeParameter unbound(0, nullptr, 0);
  CapturedStream third;
  printParameterBinding(third.out(), 2, unbound);
  EXPECT_EQ(third.text(), "2     *** NOT SET *** ");
}

TEST(ParameterPrinters, DateAndTimeFormats) {
  CapturedStream out;
  printDate(out.out(), {-5, 1, 2});
  out.out() << "|";
  printTime(out.out(), {23, 0, 9});
  out.out() << "|";
  printTimestampNanos(out.out(), {2020, 6, 12, 16, 18, 34, 123456789});
  EXPECT_EQ(out.text(), "-0005-01-02|23:00:09|2020-06-12 16:18:34.123456789");
}

}  // namespace
}  // namespace ORVEX
