#include "authentication/client/manager/method_scram_pbkdf2_sha256.h"

#include <cstdio>
#include <utility>

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"

namespace Authentication::Client::MethodSCRAMPBKDF2SHA256 {

Initiator::Initiator(zqtc::allocator& a, const void* logonName, std::size_t logonNameLength)
    : MethodSCRAM(a, MethodType::SCRAMPBKDF2SHA256, kName, logonName, logonNameLength) {}

bool Initiator::checkChallenge(const CodecParameterList& challenge) {
  const std::size_t saltLength = challenge[0].size();
  if (saltLength < kSaltSize) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
        << "Salt length is too small: " << saltLength;
    return false;
  }
  if (saltLength > kSaltSize) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
        << "Salt length is too big: " << saltLength;
    return false;
  }
  const CodecParameterReference& rounds = challenge[2];
  if (rounds.size() != 4) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
        << "Rounds are not in the correct size: " << rounds.size();
    return false;
  }
  const std::uint8_t* b = std::as_const(rounds).data();
  const std::uint32_t iterations = static_cast<std::uint32_t>(b[0]) << 24 |
                                   static_cast<std::uint32_t>(b[1]) << 16 |
                                   static_cast<std::uint32_t>(b[2]) << 8 | b[3];
  if (iterations < kMinIterations) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
        << "Number of iterations is too small: " << iterations;
    return false;
  }
  if (iterations > iterationLimit_) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
        << "Number of iterations is too large: " << iterations;
    refusedIterations_ = iterations;
    return false;
  }
  iterations_ = iterations;
  return true;
}

zqtc::allocated_ptr<Crypto::Primitive::SCRAM> Initiator::makeProofs() {
  zqtc::allocator& a = getAllocator();
  return zqtc::allocated_ptr<Crypto::Primitive::SCRAM>(
      zqtc::new_object<Crypto::Primitive::SCRAMPBKDF2SHA256>(a, iterations_, a), a);
}

void Initiator::getErrorText(zqtc::string& out) const {
  if (refusedIterations_ == 0) return;
  char text[96];
  const int n = std::snprintf(
      text, sizeof text, "Number of iterations is too large: %u (at most %u)",
      static_cast<unsigned>(refusedIterations_), static_cast<unsigned>(iterationLimit_));
  out.append(text, static_cast<std::size_t>(n));
}

const char* Initiator::proofMismatchText() const noexcept {
  return "m_clientNonceResp not equal m_clientNonce";
}

}  // namespace Authentication::Client::MethodSCRAMPBKDF2SHA256
