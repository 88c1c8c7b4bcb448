// Bench support: the FETCHSIZE a request asks for, as the in-process peers
// of the fetch benchmarks read it from the request's parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace ORVEX::testing {

// The FETCHSIZE of a request; 0 without one.
inline std::int64_t fetchSizeOf(const std::vector<std::uint8_t>& request) {
  namespace P = Communication::Protocol;
  if (request.size() < 56) return 0;
  const std::uint16_t parts = P::loadUInt16(request.data() + 32 + 8);
  std::size_t at = 56;
  for (std::uint16_t i = 0; i < parts && at + 16 <= request.size(); ++i) {
    const std::int32_t length = P::loadInt32(request.data() + at + 8);
    if (request[at] == static_cast<std::uint8_t>(P::PartKind::FETCHSIZE) &&
        at + 20 <= request.size())
      return P::loadInt32(request.data() + at + 16);
    at += 16 + ((static_cast<std::size_t>(length) + 7) & ~std::size_t{7});
  }
  return 0;
}

}  // namespace ORVEX::testing
