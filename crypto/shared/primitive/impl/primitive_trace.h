// The trace lines of the in-house primitives, on TRACE_CRYPTO. Kept out of
// line so that the hash code does not include the trace streams.
#pragma once

#include <cstddef>

namespace Crypto::Primitive::impl {

// Debug level: "Null parameters! input=<pointer>, length=<length>" (a hash
// update with a null pointer or a length of 0).
void traceNullInput(const void* data, std::size_t length) noexcept;

// Error level: the text of a refused PBKDF2 call.
void tracePBKDF2Refusal(const char* text) noexcept;

}  // namespace Crypto::Primitive::impl
