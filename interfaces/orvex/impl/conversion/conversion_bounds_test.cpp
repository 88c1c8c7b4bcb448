// Random calls of the dispatcher (the fuzz target's input form) with host
// buffers inside guard bytes: every call returns one of the converters'
// result codes or raises one runtime error, and none writes outside its
// buffer.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "interfaces/orvex/impl/conversion/data_conversion.h"
#include "interfaces/orvex/impl/conversion/dispatch_matrix.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/conversion/testing/conversion_fuzz_input.h"
#include "interfaces/orvex/impl/conversion/testing/guarded_host_buffer.h"

namespace ORVEX::Conversion {
namespace {

using testing::FuzzCall;
using testing::GuardedHostBuffer;

// Texts that reach the number, date and decimal parsers, and CESU-8 with
// surrogates, blanks and malformed sequences for the text converters.
const char* const SAMPLES[] = {"12.5",     " -42 ",
                               "1e39",     "2020-02-29 10:00:00.5",
                               "24:00:00", "\xED\xA0\xBD\xED\xB8\x80",
                               "ab  ",     "\xC3\xA9\xE2\x82\xAC",
                               "\x80",     "9999999999999999999999999999999999",
                               "0.000",    "\x85\x34\x32"};

std::vector<std::uint8_t> randomInput(std::mt19937_64& random) {
  std::vector<std::uint8_t> input(10 + random() % 40);
  for (auto& b : input) b = static_cast<std::uint8_t>(random());
  // Mostly pairs the matrix accepts.
  for (int tries = 0; tries < 20; ++tries) {
    input[0] = static_cast<std::uint8_t>(random() % 90);
    input[1] = static_cast<std::uint8_t>(random() % 46);
    if (findOutputConverter(input[0], input[1] - 1) != nullptr) break;
  }
  input[4] = static_cast<std::uint8_t>(random() % 48);
  input[5] = 0;
  input[6] = static_cast<std::uint8_t>(random() % 8);
  input[7] = static_cast<std::uint8_t>(random() % 6);
  input[8] = static_cast<std::uint8_t>(random() % 40);
  input[9] = static_cast<std::uint8_t>(random() % 12);
  if (random() % 2 == 0) {
    const char* sample = SAMPLES[random() % std::size(SAMPLES)];
    input.resize(10);
    while (*sample != 0) input.push_back(static_cast<std::uint8_t>(*sample++));
  }
  return input;
}

TEST(ConversionBounds, RandomCallsStayInsideTheirBuffers) {
  std::mt19937_64 random(20240611);
  int converted = 0;
  int raised = 0;
  for (int i = 0; i < 40000; ++i) {
    const std::vector<std::uint8_t> input = randomInput(random);
    FuzzCall call = testing::decodeFuzzInput(input.data(), input.size());
    GuardedHostBuffer buffer(call.allocated);
    HostVariable host =
        call.withIndicator ? buffer.variable(call.indicator) : buffer.variableWithoutIndicator();
    host.bufferLength = call.bufferLength;
    const DatabaseValue value{call.value.data(), call.valueLength};
    try {
      const std::int64_t result =
          convertDatabaseToHostValue(call.typeCode, value, call.hostType, host, call.options);
      EXPECT_TRUE(result == ORVEX_OK || result == ORVEX_DATA_TRUNC || result == ORVEX_NO_DATA_FOUND)
          << result;
      ++converted;
    } catch (const OutputConversionException& e) {
      e.caught();
      EXPECT_TRUE(e.returnCode() == ORVEX_NOT_OK || e.returnCode() == ORVEX_OVERFLOW);
      EXPECT_EQ(e.error().getErrorCount(), 1u);
      ++raised;
    }
    ASSERT_TRUE(buffer.guardsIntact())
        << "type code " << call.typeCode << " host type " << call.hostType << " buffer "
        << call.bufferLength << " input " << i;
  }
  EXPECT_GT(converted, 5000);
  EXPECT_GT(raised, 1000);
}

}  // namespace
}  // namespace ORVEX::Conversion
