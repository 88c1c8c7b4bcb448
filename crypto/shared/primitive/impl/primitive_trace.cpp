#include "crypto/shared/primitive/impl/primitive_trace.h"

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"

namespace Crypto::Primitive::impl {

void traceNullInput(const void* data, std::size_t length) noexcept {
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "Null parameters! input=" << data << ", length=" << static_cast<std::uint64_t>(length);
}

void tracePBKDF2Refusal(const char* text) noexcept {
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << text;
}

}  // namespace Crypto::Primitive::impl
