// The method trace of the date and time translators: the three steps in
// order, the value line of each host value (an INT1 as its byte), and the
// value of an encrypted column never in the clear.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "interfaces/orvex/impl/trace/testing/trace_writer_fixture.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "interfaces/orvex/impl/translators/datetime/date_time_translator.h"
#include "interfaces/orvex/impl/translators/testing/test_cipher.h"
#include "interfaces/orvex/impl/translators/testing/translator_fixture.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {
namespace {

using ORVEX::testing::bodyOf;
using ORVEX::testing::readFile;
using ORVEX::testing::settingsWith;
using ORVEX::testing::TraceFileTest;
using ORVEX::testing::TraceFixture;

class DateTraceItem : public ConnectionItem {
 public:
  explicit DateTraceItem(ErrorTraceRuntime& runtime) : runtime_(&runtime) {}
  ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return runtime_; }

 private:
  ErrorTraceRuntime* runtime_;
};

struct DateTrace {
  DateTrace(const std::string& name, bool encrypted)
      : connection(trace.runtime), item(connection, f.error, f.allocator, f.settings) {
    trace.writer->setFileName(name.c_str());
    const TraceLevelWord level = traceLevelBits(TRACE_SHIFT_METHOD, TRACE_LEVEL_INFO);
    trace.runtime.apply(*trace.writer, settingsWith(level));
    TraceSwitches::recompute(level, false);
    metadata.typeCode = ORVEX_SQLTYPE_DAYDATE;
    if (encrypted) metadata.cipher = std::make_shared<testing::TestCipher>(2);
  }
  ~DateTrace() { TraceSwitches::recompute(0, false); }

  TraceFixture trace;
  testing::TranslatorFixture f;
  DateTraceItem connection;
  TranslatorItem item;
  ParameterMetaData metadata;
};

const std::string DAYDATE_ENTRY =
    ">Translator::Translator(ParameterMetaData)\n<\n"
    ">AbstractDateTimeTranslator::AbstractDateTimeTranslator(ParameterMetaData)\n<\n"
    ">DaydateTranslator::DaydateTranslator(ParameterMetaData)\n<\n";

struct DateTraceCase {
  const char* name;
  bool encrypted;
  std::function<ORVEX_Retcode(DaydateTranslator&, DateTrace&)> run;
  std::string expected;  // the body after the constructors
};

const DateTraceCase DATE_TRACE_CASES[] = {
    {"INT4", false,
     [](DaydateTranslator& t, DateTrace& x) {
       return t.translateInput(x.f.part, x.item, std::int32_t{737427});
     },
     ">IntegerDateTimeTranslator::translateInput(const int&)\nvalue=737427\n"
     ">BooleanTranslator::addInputData\n"
     ">IntegerDateTimeTranslator::convertDataToNaturalType(INTEGER)\n<=ORVEX_OK\n"
     "<=ORVEX_OK\n<=ORVEX_OK\n"},
    {"INT1 as its byte", false,
     [](DaydateTranslator& t, DateTrace& x) {
       return t.translateInput(x.f.part, x.item, std::int8_t{65});
     },
     ">IntegerDateTimeTranslator::translateInput(const signed char&)\nvalue=A\n"
     ">BooleanTranslator::addInputData\n"
     ">IntegerDateTimeTranslator::convertDataToNaturalType(INTEGER)\n<=ORVEX_OK\n"
     "<=ORVEX_OK\n<=ORVEX_OK\n"},
    {"date structure", false,
     [](DaydateTranslator& t, DateTrace& x) {
       return t.translateInput(x.f.part, x.item, OdbcDate{2024, 2, 9});
     },
     ">IntegerDateTimeTransaltor::translateInput(const SQL_DATE_STRUCT&)\nvalue=2024-02-09\n"
     ">BooleanTranslator::addInputData\n"
     ">IntegerDateTimeTranslator::convertDataToNaturalType(ODBCDATE)\n<=ORVEX_OK\n"
     "<=ORVEX_OK\n<=ORVEX_OK\n"},
    {"encrypted and refused", true,
     [](DaydateTranslator& t, DateTrace& x) {
       return t.translateInput(x.f.part, x.item, OdbcDate{2023, 2, 29});
     },
     ">IntegerDateTimeTransaltor::translateInput(const SQL_DATE_STRUCT&)\n"
     "value=*** (encrypted)\n>BooleanTranslator::addInputData\n"
     ">IntegerDateTimeTranslator::convertDataToNaturalType(ODBCDATE)\n"},
};

class DateTimeTraceTest : public TraceFileTest {};

TEST_F(DateTimeTraceTest, StepsInOrderWithTheirValueLines) {
  for (const DateTraceCase& c : DATE_TRACE_CASES) {
    SCOPED_TRACE(c.name);
    internal::resetTraceFileEnvironmentCheck();
    const std::string file = dir_.file(std::string(c.name) + ".prt");
    {
      DateTrace x(file, c.encrypted);
      DaydateTranslator t(1, x.metadata, x.item);
      c.run(t, x);
    }
    const std::string body = bodyOf(readFile(file));
    EXPECT_EQ(body.substr(0, DAYDATE_ENTRY.size() + c.expected.size()), DAYDATE_ENTRY + c.expected);
    EXPECT_EQ(body.find("2023-02-29'"), std::string::npos);
  }
}

}  // namespace
}  // namespace ORVEX::Conversion
