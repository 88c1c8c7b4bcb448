// The password method "SCRAMSHA256" (type 1): SCRAM over SHA-256 with the
// salted password HMAC(password, salt). The server's challenge is {salt,
// server challenge}. See method_scram.h for the exchange.
#pragma once

#include <cstddef>

#include "authentication/client/manager/method_scram.h"

namespace Authentication::Client::MethodSCRAMSHA256 {

inline constexpr const char* kName = "SCRAMSHA256";

class Initiator final : public MethodSCRAM {
 public:
  // The logon name is required (the factory creates none without it).
  Initiator(zqtc::allocator& a, const void* logonName, std::size_t logonNameLength);

 protected:
  std::size_t challengeParameterCount() const noexcept override { return 2; }
  bool checkChallenge(const CodecParameterList& challenge) override;
  zqtc::allocated_ptr<Crypto::Primitive::SCRAM> makeProofs() override;
  const char* proofMismatchText() const noexcept override;
};

}  // namespace Authentication::Client::MethodSCRAMSHA256
