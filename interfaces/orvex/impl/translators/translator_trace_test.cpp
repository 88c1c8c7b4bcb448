// The method trace of the parameter translators, written into a trace file:
// entry names, their nesting, the results after "<=", the "data" lines of
// character input, values of encrypted columns never in the clear, and
// nothing at all while the method trace is off.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "interfaces/orvex/impl/lob/locator_id.h"
#include "interfaces/orvex/impl/lob/write_lob.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/trace/testing/trace_writer_fixture.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "interfaces/orvex/impl/translators/binary/binary_translator.h"
#include "interfaces/orvex/impl/translators/lob/lob_translator.h"
#include "interfaces/orvex/impl/translators/numeric/numeric_translator.h"
#include "interfaces/orvex/impl/translators/string/string_translator.h"
#include "interfaces/orvex/impl/translators/testing/test_cipher.h"
#include "interfaces/orvex/impl/translators/testing/translator_fixture.h"
#include "interfaces/orvex/impl/translators/translator_factory.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {
namespace {

using ORVEX::testing::bodyOf;
using ORVEX::testing::readFile;
using ORVEX::testing::settingsWith;
using ORVEX::testing::TraceFileTest;
using ORVEX::testing::TraceFixture;
using testing::TestCipher;
using testing::TranslatorFixture;

// A connection item whose errors and translators trace through the test's
// runtime.
class TracedConnectionItem : public ConnectionItem {
 public:
  explicit TracedConnectionItem(ErrorTraceRuntime& runtime) : runtime_(&runtime) {}
  ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return runtime_; }

 private:
  ErrorTraceRuntime* runtime_;
};

// A translator's surroundings traced into the file `name` with `levelWord`.
struct TracedTranslation {
  TracedTranslation(const std::string& name, TraceLevelWord levelWord)
      : connection(trace.runtime), item(connection, f.error, f.allocator, f.settings) {
    trace.writer->setFileName(name.c_str());
    trace.runtime.apply(*trace.writer, settingsWith(levelWord));
    TraceSwitches::recompute(levelWord, false);
  }
  ~TracedTranslation() { TraceSwitches::recompute(0, false); }

  ParameterMetaData metadata(std::uint8_t typeCode, std::int32_t length, bool encrypted) {
    ParameterMetaData m;
    m.typeCode = typeCode;
    m.length = length;
    if (encrypted) m.cipher = std::make_shared<TestCipher>(2);
    return m;
  }
  StringTranslator string(bool encrypted = false, std::int32_t length = 100) {
    return StringTranslator(1, metadata(ORVEX_SQLTYPE_NVARCHAR, length, encrypted), item, false,
                            false, false);
  }
  BinaryTranslator binary(bool encrypted = false, std::int32_t length = 100) {
    return BinaryTranslator(1, metadata(ORVEX_SQLTYPE_VARBINARY, length, encrypted), item);
  }
  SmallIntTranslator smallInt(bool encrypted = false) {
    return SmallIntTranslator(1, metadata(ORVEX_SQLTYPE_SMALLINT, 5, encrypted), item);
  }
  IntTranslator integer() { return IntTranslator(1, metadata(ORVEX_SQLTYPE_INT, 10, false), item); }

  TraceFixture trace;
  TranslatorFixture f;
  TracedConnectionItem connection;
  TranslatorItem item;
};

const std::string TRANSLATOR_ENTRY = ">Translator::Translator(ParameterMetaData)\n<\n";
const std::string STRING_ENTRY =
    TRANSLATOR_ENTRY + ">StringTranslator::StringTranslator(ParameterMetaData)\n<\n";
const std::string BINARY_ENTRY =
    TRANSLATOR_ENTRY + ">BinaryTranslator::BinaryTranslator(ParameterMetaData)\n<\n";
const std::string SMALLINT_ENTRY =
    TRANSLATOR_ENTRY +
    ">GenericNumericTranslator::GenericNumericTranslator(ParameterMetaData)\n<\n" +
    ">SmallIntTranslator::SmallIntTranslator(ParameterMetaData)\n<\n";
const std::string INT_ENTRY =
    TRANSLATOR_ENTRY +
    ">GenericNumericTranslator::GenericNumericTranslator(ParameterMetaData)\n<\n" +
    ">IntTranslator::IntTranslator(ParameterMetaData)\n<\n";
const std::string ERROR_ENTRY =
    ">Error::setRuntimeError\n>Error::traceErrorAndEvaluateTraceStopping\n<\n<\n";
const std::string ENCRYPT_ENTRY = ">Translator::encryptAndAddData\n<=ORVEX_OK\n";

struct TranslatorTraceCase {
  const char* name;
  std::function<ORVEX_Retcode(TracedTranslation&)> run;
  ORVEX_Retcode result;
  std::string expected;  // the trace body
};

const TranslatorTraceCase TRANSLATOR_TRACE_CASES[] = {
    {"7-bit ASCII",
     [](TracedTranslation& x) {
       const std::int64_t n = 3;
       return x.string().translateAsciiInput(x.f.part, x.item, "abc", &n, 3, false, false);
     },
     ORVEX_OK,
     STRING_ENTRY +
         ">StringTranslator::translateAsciiInput\ndata=abc\n>GenericTranslator::fastAdd7BitData\n"
         ">GenericTranslator::fastAddCharacterData\n<=ORVEX_OK\n<=ORVEX_OK\n<=ORVEX_OK\n"},
    {"UTF-8 converted",
     [](TracedTranslation& x) {
       return x.string().translateUTF8Input(x.f.part, x.item, "\xC3\xA9", nullptr, 2, false);
     },
     ORVEX_OK,
     STRING_ENTRY + ">StringTranslator::translateUTF8Input\ndata=\xC3\xA9\n"
                    ">GenericTranslator::addCharacterData\n<=ORVEX_OK\n<=ORVEX_OK\n"},
    {"CESU-8 null data",
     [](TracedTranslation& x) {
       const std::int64_t n = 0;
       return x.string().translateCESU8Input(x.f.part, x.item, nullptr, &n, 0, false);
     },
     ORVEX_OK,
     STRING_ENTRY +
         ">StringTranslator::translateCESU8Input\ndata=NULL\n"
         ">GenericTranslator::fastAddCESU8Data\n>GenericTranslator::fastAddCharacterData\n"
         "<=ORVEX_OK\n<=ORVEX_OK\n<=ORVEX_OK\n"},
    {"CESU-8 encrypted",
     [](TracedTranslation& x) {
       return x.string(true).translateCESU8Input(x.f.part, x.item, "secret", nullptr, 6, false);
     },
     ORVEX_OK,
     STRING_ENTRY +
         ">StringTranslator::translateCESU8Input\ndata=*** (encrypted)\n"
         ">StringTranslator::addInputData(CESU8_STRING)\n"
         ">StringTranslator::addDataToParametersPart()\n" +
         ENCRYPT_ENTRY + "<=ORVEX_OK\n<=ORVEX_OK\n<=ORVEX_OK\n"},
    {"UCS-2 encrypted",
     [](TracedTranslation& x) {
       return x.string(true).translateUCS2LEInput(x.f.part, x.item, "s\0e\0c\0r\0e\0t\0", nullptr,
                                                  12, false);
     },
     ORVEX_OK,
     STRING_ENTRY +
         ">StringTranslator::translateUCS2LEInput\ndata=*** (encrypted)\n"
         ">StringTranslator::addInputData(STRING)\n"
         ">StringTranslator::addDataToParametersPart()\n" +
         ENCRYPT_ENTRY + "<=ORVEX_OK\n<=ORVEX_OK\n<=ORVEX_OK\n"},
    {"encrypted string too long",
     [](TracedTranslation& x) {
       return x.string(true, 3).translateUTF8Input(x.f.part, x.item, "secret", nullptr, 6, false);
     },
     ORVEX_NOT_OK,
     STRING_ENTRY +
         ">StringTranslator::translateUTF8Input\ndata=*** (encrypted)\n"
         ">StringTranslator::addInputData(STRING)\n"
         ">StringTranslator::addDataToParametersPart()\n"
         ">Translator::setParameterSizeTooLargeError\n" +
         ERROR_ENTRY + "<\n<=ORVEX_NOT_OK\n<=ORVEX_NOT_OK\n<=ORVEX_NOT_OK\n"},
    {"UTF-8 piece",
     [](TracedTranslation& x) {
       std::int64_t offset = 0;
       return x.string().appendUTF8Input(x.f.part, x.item, "ab", nullptr, 2, false, &offset, true);
     },
     ORVEX_OK,
     STRING_ENTRY + ">StringTranslator::appendUTF8Input\n>GenericTranslator::addCharacterData\n"
                    "<=ORVEX_OK\n<=ORVEX_OK\n"},
    {"invalid indicator",
     [](TracedTranslation& x) {
       const std::int64_t n = -7;
       return x.string().translateUTF8Input(x.f.part, x.item, "ab", &n, 2, false);
     },
     ORVEX_NOT_OK,
     STRING_ENTRY + ">StringTranslator::translateUTF8Input\ndata=<string could not be printed>\n" +
         ERROR_ENTRY + "<=ORVEX_NOT_OK\n"},
    {"BINARY",
     [](TracedTranslation& x) {
       return x.binary().translateBinaryInput(x.f.part, x.item, "\x01\x02", nullptr, 2);
     },
     ORVEX_OK,
     BINARY_ENTRY +
         ">BinaryTranslator::translateBinaryInput\n>BinaryTranslator::addInputData(BINARY)\n"
         ">BinaryTranslator::addDataToDataPart()\n<=ORVEX_OK\n<=ORVEX_OK\n<=ORVEX_OK\n"},
    {"hexadecimal text",
     [](TracedTranslation& x) {
       return x.binary().translateAsciiInput(x.f.part, x.item, "0A0b", nullptr, 4, false, false);
     },
     ORVEX_OK,
     BINARY_ENTRY + ">BinaryTranslator::translateAsciiInput\ndata=0A0b\n"
                    ">BinaryTranslator::addInputData(STRING)\n"
                    ">BinaryTranslator::convertDataToNaturalType(ASCII_STRING)\n<=ORVEX_OK\n"
                    ">BinaryTranslator::addDataToDataPart()\n<=ORVEX_OK\n<=ORVEX_OK\n<=ORVEX_OK\n"},
    {"no hexadecimal text",
     [](TracedTranslation& x) {
       return x.binary().translateUTF8Input(x.f.part, x.item, "zz", nullptr, 2, false);
     },
     ORVEX_NOT_OK,
     BINARY_ENTRY +
         ">BinaryTranslator::translateUTF8Input\ndata=zz\n"
         ">BinaryTranslator::addInputData(STRING)\n"
         ">BinaryTranslator::convertDataToNaturalType(ASCII_STRING)\n" +
         ERROR_ENTRY + "<=ORVEX_NOT_OK\n<=ORVEX_NOT_OK\n<=ORVEX_NOT_OK\n"},
    {"encrypted binary too long",
     [](TracedTranslation& x) {
       return x.binary(true, 2).translateAsciiInput(x.f.part, x.item, "5EC2E7", nullptr, 6, false,
                                                    false);
     },
     ORVEX_NOT_OK,
     BINARY_ENTRY +
         ">BinaryTranslator::translateAsciiInput\ndata=*** (encrypted)\n"
         ">BinaryTranslator::addInputData(STRING)\n"
         ">BinaryTranslator::convertDataToNaturalType(ASCII_STRING)\n<=ORVEX_OK\n"
         ">BinaryTranslator::addDataToDataPart()\n>Translator::setParameterSizeTooLargeError\n" +
         ERROR_ENTRY + "<\n<=ORVEX_NOT_OK\n<=ORVEX_NOT_OK\n<=ORVEX_NOT_OK\n"},
    {"binary piece",
     [](TracedTranslation& x) {
       std::int64_t offset = 0;
       return x.binary().appendBinaryInput(x.f.part, x.item, "\x01", nullptr, 1, false, &offset,
                                           true);
     },
     ORVEX_OK, BINARY_ENTRY + ">BinaryTranslator::appendBinaryInput\n<=ORVEX_OK\n"},
    {"INT4 into SMALLINT",
     [](TracedTranslation& x) { return x.smallInt().translateInput(x.f.part, x.item, 42); },
     ORVEX_OK,
     SMALLINT_ENTRY + ">GenericNumericTranslator::translateInput(const int&)\nvalue=42\n"
                      ">GenericNumericTranslator::addInputData\n"
                      ">GenericNumericTranslator::convertDataToNaturalType(NUMBER)\n"
                      "<=ORVEX_OK\n<=ORVEX_OK\n<=ORVEX_OK\n"},
    {"INT4 out of range for SMALLINT, encrypted",
     [](TracedTranslation& x) { return x.smallInt(true).translateInput(x.f.part, x.item, 40000); },
     ORVEX_NOT_OK,
     SMALLINT_ENTRY +
         ">GenericNumericTranslator::translateInput(const int&)\nvalue=*** (encrypted)\n"
         ">GenericNumericTranslator::addInputData\n"
         ">GenericNumericTranslator::convertDataToNaturalType(NUMBER)\n"
         ">Translator::setOutOfRangeError\n" +
         ERROR_ENTRY + "<\n<=ORVEX_NOT_OK\n<=ORVEX_NOT_OK\n<=ORVEX_NOT_OK\n"},
    {"bound INT2 into SMALLINT",
     [](TracedTranslation& x) {
       std::int16_t value = 42;
       Parameter p;
       p.hostType = ORVEX_HOSTTYPE_INT2;
       p.data = &value;
       return x.smallInt().translateInput(x.f.part, p, x.item, 0, 0);
     },
     ORVEX_OK,
     SMALLINT_ENTRY + ">GenericNumericTranslator::translateInput(const short&)\nvalue=42\n"
                      ">GenericNumericTranslator::addInputData\n"
                      ">GenericNumericTranslator::convertDataToNaturalType(NUMBER)\n"
                      "<=ORVEX_OK\n<=ORVEX_OK\n<=ORVEX_OK\n"},
    {"bound INT4 into INT",
     [](TracedTranslation& x) {
       std::int32_t value = -2147483647 - 1;
       Parameter p;
       p.hostType = ORVEX_HOSTTYPE_INT4;
       p.data = &value;
       return x.integer().translateInput(x.f.part, p, x.item, 0, 0);
     },
     ORVEX_OK,
     INT_ENTRY + ">GenericNumericTranslator::translateInput(const int&)\nvalue=-2147483648\n"
                 ">GenericNumericTranslator::addInputData\n"
                 ">GenericNumericTranslator::convertDataToNaturalType(NUMBER)\n"
                 "<=ORVEX_OK\n<=ORVEX_OK\n<=ORVEX_OK\n"},
    {"number text into SMALLINT",
     [](TracedTranslation& x) {
       return x.smallInt().translateCESU8Input(x.f.part, x.item, " 7", nullptr, 2, false);
     },
     ORVEX_OK,
     SMALLINT_ENTRY + ">GenericNumericTranslator::translateCESU8Input\ndata= 7\n"
                      ">GenericNumericTranslator::addInputData(STRING)\n"
                      ">GenericNumericTranslator::convertDataToNaturalType(ASCII)\n"
                      "<=ORVEX_OK\n<=ORVEX_OK\n<=ORVEX_OK\n"},
};

// Whether `text` holds a plaintext of the encrypted values of the cases,
// as text or as the hexadecimal it spells.
bool holdsEncryptedPlaintext(const std::string& text) {
  return text.find("secret") != std::string::npos ||
         text.find(std::string("s\0e\0c", 5)) != std::string::npos ||
         text.find("5EC2E7") != std::string::npos;
}

class TranslatorTraceTest : public TraceFileTest {};

TEST_F(TranslatorTraceTest, TracedCallsWriteTheirEntriesResultsAndDataLines) {
  for (const TranslatorTraceCase& c : TRANSLATOR_TRACE_CASES) {
    SCOPED_TRACE(c.name);
    internal::resetTraceFileEnvironmentCheck();
    const std::string file = dir_.file(std::string(c.name) + ".prt");
    {
      TracedTranslation x(file, traceLevelBits(TRACE_SHIFT_METHOD, TRACE_LEVEL_INFO));
      EXPECT_EQ(c.run(x), c.result) << x.f.lastErrorText();
    }
    const std::string body = bodyOf(readFile(file));
    EXPECT_EQ(body, c.expected);
    EXPECT_FALSE(holdsEncryptedPlaintext(body));
  }
}

// With the SQL trace on and the method trace off the translators write no
// line; the errors they report are traced, and never quote the value of an
// encrypted column (error 73).
TEST_F(TranslatorTraceTest, NothingIsWrittenWhileTheMethodTraceIsOff) {
  const std::string file = dir_.file("off.prt");
  {
    TracedTranslation x(file, ORVEX::testing::SQL_DEBUG);
    for (const TranslatorTraceCase& c : TRANSLATOR_TRACE_CASES) {
      x.f.resetPart();
      c.run(x);
    }
  }
  const std::string text = readFile(file);
  ASSERT_NE(text.find("Enabled Traces:"), std::string::npos) << text;
  const std::string body = bodyOf(text);
  EXPECT_NE(body.find("inserted value too large for column 1: *** (encrypted)\n"),
            std::string::npos)
      << body;
  for (const char* written : {"\n>", "\n<", "data="}) {
    EXPECT_EQ(("\n" + body).find(written), std::string::npos) << written << " in\n" << body;
  }
  EXPECT_FALSE(holdsEncryptedPlaintext(body)) << body;
}

// The LOB translator of a result column traces its own constructor; a
// failed read writes "SOURCE DATA: ***NOT IMPLEMENTED***" into the SQL
// trace, with or without the method trace; both overloads of an append
// operation trace under one name.
TEST_F(TranslatorTraceTest, TheLOBTranslatorsColumnsPiecesAndFailedReads) {
  const TraceLevelWord method = traceLevelBits(TRACE_SHIFT_METHOD, TRACE_LEVEL_INFO);
  const TraceLevelWord sql = traceLevelBits(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO);
  for (const TraceLevelWord word : {method | sql, sql}) {
    SCOPED_TRACE(word);
    const std::string file = dir_.file("lob" + std::to_string(word) + ".prt");
    {
      TracedTranslation x(file, word);
      TranslatorRef column =
          createColumnTranslator(1, x.metadata(ORVEX_SQLTYPE_NCLOB, 0, false), x.item);
      ASSERT_NE(column, nullptr);
      const std::uint8_t field[] = {ORVEX_SQLTYPE_NCLOB, 0};  // read without its ReadLOB
      char buffer[8];
      std::int64_t indicator = 0;
      OutputBuffer host;
      host.data = buffer;
      host.lengthIndicator = &indicator;
      host.byteLength = sizeof buffer;
      EXPECT_EQ(
          column->getData(ColumnData{field, sizeof field}, host, ORVEX_HOSTTYPE_ASCII, x.item),
          ORVEX_NOT_OK);

      LOBTranslator parameter(2, x.metadata(ORVEX_SQLTYPE_BLOB, 0, false), x.item);
      WriteLOB lob(2, 1, ORVEX_SQLTYPE_BLOB, ORVEX_HOSTTYPE_BINARY, nullptr, 0, nullptr, false,
                   false);
      const std::uint8_t id[8] = {1};
      lob.assignLocator(id, 1);
      x.item.setWriteLOB(&lob);
      Communication::Protocol::testing::PartBuffer part(64);
      WriteLOBRequestPart request(part.part());
      std::int64_t one = 1;
      EXPECT_EQ(parameter.putData(request, x.item, ORVEX_HOSTTYPE_BINARY, "x", &one, 1, nullptr),
                ORVEX_OK);
      EXPECT_EQ(
          parameter.putData(x.f.part, x.item, ORVEX_HOSTTYPE_BINARY, "y", &one, false, nullptr),
          ORVEX_OK);
    }
    const std::string body = bodyOf(readFile(file));
    EXPECT_NE(body.find("SOURCE DATA: ***NOT IMPLEMENTED***\n"), std::string::npos) << body;
    if (word == sql) continue;
    for (const char* entry :
         {">LOBTranslator::LOBTranslator(ResultSetMetaData)\n<\n",
          ">LOBTranslator::LOBTranslator(ParameterMetaData)\n<\n",
          ">LOBTranslator::traceReadData\nSOURCE DATA: ***NOT IMPLEMENTED***\n<\n",
          ">LOBTranslator::appendBinaryInput\n>WriteLOB::setData\n"}) {
      EXPECT_NE(body.find(entry), std::string::npos) << entry << " in\n" << body;
    }
    const std::size_t first = body.find(">LOBTranslator::appendBinaryInput\n");
    EXPECT_NE(body.find(">LOBTranslator::appendBinaryInput\n", first + 1), std::string::npos);
  }
}

}  // namespace
}  // namespace ORVEX::Conversion
