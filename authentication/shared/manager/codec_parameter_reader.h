// The token reader: splits a received authentication token
// (codec_parameter.h) into views of its parameters.
//
// The reader never raises and never looks outside [data, data + length).
// Its views point into the received bytes, which must outlive them; a
// nested token is read by a second call on its parameter's bytes. Failures
// are traced to TRACE_AUTHENTICATION; the codec topic gets the token's
// layout (offsets and lengths), never the parameters' bytes, which hold
// proofs, passwords and cookies.
//
// The library authentication_codec (authentication/shared/manager/) holds the authentication token:
// its reader (views into the received bytes, never tracing their content) and its writer of
// parameters, nested lists and one-byte values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "authentication/shared/manager/codec_parameter.h"

namespace Authentication {

class CodecParameterReader {
 public:
  // Clears `out` and fills it with one view per parameter of the `length`
  // bytes at `data`. True only when the whole token was consumed and held
  // as many parameters as its count says. After a failure `out` holds the
  // views read so far; callers discard it.
  static bool read(const void* data, std::size_t length, CodecParameterList& out);
  // The count of the two bytes at `data`: a zero first byte takes the
  // second, a zero second byte the first; both non-zero fail.
  static bool decodeParameterCount(const std::uint8_t* data, std::uint8_t& count);
};

}  // namespace Authentication
