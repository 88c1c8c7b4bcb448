// Test helper of the hash primitives: the digest of a message fed whole or
// in pieces of a given size, as hex text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "crypto/shared/primitive/mac.h"
#include "crypto/shared/primitive/testing/hex_and_openssl_references.h"
#include "testing_support/hex_text.h"

namespace Crypto::Primitive::testing {

// Starts `hash` afresh and feeds it `message` whole (piece 0) or in pieces
// of `piece` bytes; the digest as hex text.
inline std::string digestInPieces(MAC& hash, const Bytes& message, std::size_t piece = 0) {
  hash.init();
  if (piece == 0) {
    if (!message.empty()) hash.update(message.data(), message.size());
  } else {
    for (std::size_t at = 0; at < message.size(); at += piece) {
      hash.update(message.data() + at, std::min(piece, message.size() - at));
    }
  }
  std::uint8_t out[64];
  hash.final(out, sizeof out);
  return testing_support::lowerHex(out, hash.getLength());
}

}  // namespace Crypto::Primitive::testing
