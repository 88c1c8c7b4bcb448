#include "crypto/shared/primitive/impl/primitive_trace.h"

namespace Crypto::Primitive::impl {

void traceNullInput(const void*, std::size_t) noexcept {}

void tracePBKDF2Refusal(const char*) noexcept {}

}  // namespace Crypto::Primitive::impl
