#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ORVEX::Conversion {
namespace {

struct Raised {
  ORVEX_Retcode returnCode;
  std::int32_t sqlCode;
  std::string message;
  std::string valueText;
  bool hasValueText;
  std::int32_t typeCode;
  std::int32_t hostType;
};

Raised raised(const std::function<void()>& raise) {
  try {
    raise();
  } catch (const OutputConversionException& e) {
    e.caught();
    EXPECT_TRUE(e.is(ORVEX_OUTPUT_CONVERSION_EXCEPTION()));
    EXPECT_EQ(e.error_code(), 200400);
    EXPECT_EQ(e.error().getErrorCount(), 1u);
    return {e.returnCode(), e.error().getErrorCode(0), e.error().getErrorText(0),
            e.valueText(),  e.hasValueText(),          e.typeCode(),
            e.hostType()};
  }
  ADD_FAILURE() << "nothing raised";
  return {};
}

ConversionOptions options(std::uint32_t typeCode, std::int32_t hostType) {
  ConversionOptions o;
  o.columnIndex = 3;
  o.typeCode = typeCode;
  o.hostType = hostType;
  return o;
}

TEST(OutputConversionException, EachFormFillsItsRow) {
  const ConversionOptions o = options(11, 10);  // NVARCHAR into INT4
  struct Case {
    std::function<void()> raise;
    ORVEX_Retcode returnCode;
    std::int32_t sqlCode;
    const char* message;
  };
  const Case cases[] = {
      {[&] { raiseInvalidHostType(__FILE__, __LINE__, o); }, ORVEX_NOT_OK, -10301,
       "Invalid host type (INT4) for parameter (3)"},
      {[&] {
         raiseConversionFailed(__FILE__, __LINE__, RuntimeError::CONVERSION_FROM_TYPE_FAILED, o);
       },
       ORVEX_NOT_OK, -10427,
       "Conversion of parameter/column (3) from data type NVARCHAR to INT4 failed"},
      {[&] { raiseColumnError(__FILE__, __LINE__, RuntimeError::DECIMAL_INVALID_INDICATOR, o); },
       ORVEX_NOT_OK, -10416,
       "Invalid indicator value for DECIMAL input value for  parameter/column (3)"},
      {[&] {
         raiseWithNumber(__FILE__, __LINE__, RuntimeError::DECFLOAT_UNSUPPORTED_LENGTH, 12, o);
       },
       ORVEX_NOT_OK, -10428, "Unsupported length 12 of decimal float parameter/column (3)"},
      {[&] {
         raiseWithValue(__FILE__, __LINE__, RuntimeError::NUMERIC_OVERFLOW_WITH_VALUE, "70000",
                        true, o);
       },
       ORVEX_OVERFLOW, -10811,
       "Numeric overflow for parameter/column (3) source type NVARCHAR, target type INT4, value "
       "'70000'"},
      {[&] {
         raiseWithValue(__FILE__, __LINE__, RuntimeError::NUMERIC_OVERFLOW_WITH_VALUE, nullptr,
                        true, o);
       },
       ORVEX_OVERFLOW, -10811,
       "Numeric overflow for parameter/column (3) source type NVARCHAR, target type INT4, value "
       "'unknown'"},
      {[&] {
         raiseWithValue(__FILE__, __LINE__, RuntimeError::CONVERSION_FROM_TYPE_FAILED_WITH_REASON,
                        "why", false, o);
       },
       ORVEX_NOT_OK, -10427,
       "Conversion of parameter/column (3) from data type NVARCHAR to INT4 failed (why)"},
      {[&] {
         raiseWithValuePrecision(__FILE__, __LINE__, RuntimeError::NUMERIC_OVERFLOW_WITH_PRECISION,
                                 ".1E15", 15, 2, true, o);
       },
       ORVEX_OVERFLOW, -10811,
       "Numeric overflow for parameter/column (3) source type NVARCHAR, target type INT4, value "
       "'.1E15', target precision 15, target scale 2"},
      {[&] {
         raiseWithSizes(__FILE__, __LINE__, RuntimeError::CONVERSION_WOULD_TRUNCATE, 9, 8, o);
       },
       ORVEX_NOT_OK, -10401,
       "Conversion of parameter/column (3) would truncate data (from NVARCHAR to INT4, needed 9, "
       "supplied 8 bytes)"},
      {[&] { raiseInvalidNullMarker(__FILE__, __LINE__, 7, o); }, ORVEX_NOT_OK, -10427,
       "Conversion of parameter/column (3) from data type NVARCHAR to INT4 failed (Unexpected "
       "byte at null marker position: 7)"},
  };
  for (const Case& c : cases) {
    const Raised r = raised(c.raise);
    EXPECT_EQ(r.returnCode, c.returnCode) << c.message;
    EXPECT_EQ(r.sqlCode, c.sqlCode) << c.message;
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.typeCode, 11);
    EXPECT_EQ(r.hostType, 10);
  }
  const Raised pending =
      raised([&] { raiseNotImplemented(__FILE__, __LINE__, "output conversion of X", o); });
  EXPECT_EQ(pending.sqlCode, -10808);
  EXPECT_EQ(pending.message.rfind("Feature (output conversion of X) not implemented yet in module: "
                                  "interfaces/orvex/impl/conversion/",
                                  0),
            0u)
      << pending.message;
}

TEST(OutputConversionException, TypeCodesPrintByWireNameHostTypesByDisplayName) {
  const struct {
    std::uint32_t typeCode;
    std::int32_t hostType;
    const char* message;
  } cases[] = {
      {5 | 0x80, 29,
       "Conversion of parameter/column (3) from data type DECIMAL_NULL to DECIMAL failed"},
      {200, 33, "Conversion of parameter/column (3) from data type INVALID(200) to UNKNOWN failed"},
      {300, 0,
       "Conversion of parameter/column (3) from data type INVALID(300) to *** NOT SET *** failed"},
      {74, 20, "Conversion of parameter/column (3) from data type GEOMETRY to UCS2 (BE) failed"},
  };
  for (const auto& c : cases) {
    const ConversionOptions o = options(c.typeCode, c.hostType);
    EXPECT_EQ(raised([&] {
                raiseConversionFailed(__FILE__, __LINE__, RuntimeError::CONVERSION_FROM_TYPE_FAILED,
                                      o);
              }).message,
              c.message);
  }
}

TEST(OutputConversionException, KeepsSixtyFourCharactersOfTheValueAndCopiesShareTheError) {
  const ConversionOptions o = options(11, 10);
  const std::string text(100, '7');
  const Raised r = raised([&] {
    raiseWithValue(__FILE__, __LINE__, RuntimeError::NUMERIC_OVERFLOW_WITH_VALUE, text.c_str(),
                   true, o);
  });
  EXPECT_TRUE(r.hasValueText);
  EXPECT_EQ(r.valueText, text.substr(0, 64));
  EXPECT_NE(r.message.find("'" + text.substr(0, 64) + "'"), std::string::npos);
  EXPECT_EQ(r.message.find(text.substr(0, 65)), std::string::npos);

  OutputConversionException original(__FILE__, __LINE__, o, false);
  original.error().addRuntimeError(RuntimeError::INVALID_HOST_TYPE, "X", 1);
  const OutputConversionException copy(original);
  EXPECT_EQ(copy.error().getErrorCount(), 1u);
  EXPECT_STREQ(copy.error().getErrorText(0), original.error().getErrorText(0));
  EXPECT_FALSE(copy.hasValueText());
  EXPECT_EQ(copy.returnCode(), ORVEX_NOT_OK);
  copy.set_handled();
  original.set_handled();
}

}  // namespace
}  // namespace ORVEX::Conversion
