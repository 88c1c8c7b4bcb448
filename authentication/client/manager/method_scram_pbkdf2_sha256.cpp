#include "authentication/client/manager/method_scram_pbkdf2_sha256.h"

#include <cstdio>
#include <utility>

namespace Authentication::Client::MethodSCRAMPBKDF2SHA256 {

Initiator::Initiator(zqtc::allocator& a, const void* logonName, std::size_t logonNameLength)
    : MethodSCRAM(a, MethodType::SCRAMPBKDF2SHA256, kName, logonName, logonNameLength) {}

bool Initiator::checkChallenge(const CodecParameterList& challenge) {
  const auto saltLength = static_cast<std::int64_t>(challenge[0].size());
  if (saltLength < static_cast<std::int64_t>(kSaltSize)) {
    return refuse("Salt length is too small: ", saltLength);
  }
  const CodecParameterReference& rounds = challenge[2];
  if (rounds.size() != 4) {
    return refuse("Rounds are not in the correct size: ", static_cast<std::int64_t>(rounds.size()));
  }
  const std::uint8_t* b = std::as_const(rounds).data();
  const std::uint32_t iterations = static_cast<std::uint32_t>(b[0]) << 24 |
                                   static_cast<std::uint32_t>(b[1]) << 16 |
                                   static_cast<std::uint32_t>(b[2]) << 8 | b[3];
  if (iterations < kMinIterations) return refuse("Number of iterations is too small: ", iterations);
  if (iterations > iterationLimit_) {
    char tail[32];
    std::snprintf(tail, sizeof tail, " (at most %u)", static_cast<unsigned>(iterationLimit_));
    return refuse("Number of iterations is too large: ", iterations, tail);
  }
  iterations_ = iterations;
  return true;
}

zqtc::allocated_ptr<Crypto::Primitive::SCRAM> Initiator::makeProofs() {
  zqtc::allocator& a = getAllocator();
  return zqtc::allocated_ptr<Crypto::Primitive::SCRAM>(
      zqtc::new_object<Crypto::Primitive::SCRAMPBKDF2SHA256>(a, iterations_, a), a);
}

const char* Initiator::proofMismatchText() const noexcept {
  return "m_clientNonceResp not equal m_clientNonce";
}

}  // namespace Authentication::Client::MethodSCRAMPBKDF2SHA256
