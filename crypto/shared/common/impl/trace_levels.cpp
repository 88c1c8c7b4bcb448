#include "crypto/shared/common/trace_levels.h"

#include "crypto/shared/common/crypto_trace.h"

namespace Crypto {

void setTraceLevels(bool on) noexcept {
  const std::int8_t level = on ? Diagnose::TraceTopic::DebugFull : Diagnose::TraceTopic::None;
  TRACE_CRYPTO.setLevel(level);
  TRACE_AUTHENTICATION.setLevel(level);
  TRACE_VCX.setLevel(level);
}

}  // namespace Crypto
