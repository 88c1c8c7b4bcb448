// The return code an error list stands for, by its current entry.
#include "interfaces/orvex/impl/resultset/retcode_from_error.h"

#include <gtest/gtest.h>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/string_encoding_type.h"
#include "zqt/base/allocator.h"

namespace ORVEX {
namespace {

TEST(RetcodeFromError, ByTheCurrentEntry) {
  struct Case {
    std::int32_t code;  // 0: no entry
    std::int32_t level;
    ORVEX_Retcode result;
  };
  const Case cases[] = {
      {0, 0, ORVEX_OK},          {8, 0, ORVEX_SUCCESS_WITH_INFO},
      {314, 1, ORVEX_OVERFLOW},  {-10811, 1, ORVEX_OVERFLOW},
      {-10709, 2, ORVEX_NOT_OK}, {-708, 1, ORVEX_NOT_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Error error(zqtc::allocator::get_malloc_allocator());
    if (c.code != 0) {
      error.addError(c.code, c.level, 0, "HY000", "x", 1, ORVEX_StringEncodingType::UTF8);
    }
    EXPECT_EQ(retcodeFromError(error), c.result);
  }
  // The current entry decides, not the last one.
  Error error(zqtc::allocator::get_malloc_allocator());
  error.addError(8, 0, 0, "", "warning", 7, ORVEX_StringEncodingType::UTF8);
  error.addError(-708, 1, 0, "", "error", 5, ORVEX_StringEncodingType::UTF8);
  EXPECT_EQ(retcodeFromError(error), ORVEX_SUCCESS_WITH_INFO);
  error.setCurrentIndex(1);
  EXPECT_EQ(retcodeFromError(error), ORVEX_NOT_OK);
}

}  // namespace
}  // namespace ORVEX
