#include "crypto/shared/primitive/sys_rng.h"

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "platform/system_error_text.h"

namespace Crypto::Primitive {

SysRNG::~SysRNG() { source_ = nullptr; }

bool SysRNG::read(void* destination, std::size_t length) {
  if (source_ == nullptr) source_ = platform::current_system_random_source();
  const int error = source_(destination, length);
  if (error == 0) return true;
  if (TRACE_CRYPTO.isTraced(Diagnose::TraceTopic::Error)) {
    char text[256] = "unknown error";
    platform::system_error_text(error, text, sizeof text);
    Diagnose::TraceStream entry(TRACE_CRYPTO, Diagnose::TraceTopic::Error, __FILE__, __LINE__);
    entry << "Crypto::Primitive::SysRNG.read failed: system random source error " << error << " ("
          << text << ")";
  }
  return false;
}

bool SysRNG::seed(const void*, std::size_t) { return false; }

}  // namespace Crypto::Primitive
