// libFuzzer target of the output conversion dispatcher: any type code, host
// type, options, buffer length and value bytes (the input layout of
// testing/conversion_fuzz_input.h). The host buffer is a heap block of
// exactly the bytes the host variable may use, so that the address
// sanitizer reports any write outside it; the value, too, is a block of
// exactly its bytes. Every call must return one of the converters' result
// codes or raise one runtime error with ORVEX_NOT_OK or ORVEX_OVERFLOW.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "interfaces/orvex/impl/conversion/data_conversion.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/conversion/testing/conversion_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ORVEX::Conversion;
  testing::FuzzCall call = testing::decodeFuzzInput(data, size);
  const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[call.allocated]);
  const std::unique_ptr<std::uint8_t[]> value(new std::uint8_t[call.value.size()]);
  for (std::size_t i = 0; i < call.value.size(); ++i) value[i] = call.value[i];
  std::int64_t indicator = call.indicator;
  HostVariable host{buffer.get(), call.bufferLength, call.withIndicator ? &indicator : nullptr};
  const DatabaseValue databaseValue{value.get(), call.valueLength};
  try {
    const std::int64_t result =
        convertDatabaseToHostValue(call.typeCode, databaseValue, call.hostType, host, call.options);
    // The fixed-point converters also return ORVEX_NOT_OK (a refused scale)
    // and ORVEX_OVERFLOW (a NUMERIC target) without an error text.
    const bool fixedPoint = call.typeCode == 76 || call.typeCode == 81 || call.typeCode == 82;
    const bool failedQuietly = result == ORVEX_NOT_OK || result == ORVEX_OVERFLOW;
    if (result != ORVEX_OK && result != ORVEX_DATA_TRUNC && result != ORVEX_NO_DATA_FOUND &&
        !(fixedPoint && failedQuietly)) {
      std::abort();
    }
  } catch (const OutputConversionException& e) {
    e.caught();
    const bool known = e.returnCode() == ORVEX_NOT_OK || e.returnCode() == ORVEX_OVERFLOW;
    if (!known || e.error().getErrorCount() != 1) std::abort();
  }
  return 0;
}
