// The password method "SCRAMPBKDF2SHA256" (type 9): SCRAM over SHA-256 whose
// salted password is PBKDF2-HMAC-SHA256 with the server's iteration count.
// The server's challenge is {salt, server challenge, iterations}, the
// iterations four bytes, high byte first. See method_scram.h.
//
// Checks of the challenge, in this order, each an error of the logon:
// clang-format off
//   | value      | accepted                | trace when refused                        |
//   |------------|-------------------------|-------------------------------------------|
//   | salt       | at least 16 bytes       | "Salt length is too small: "              |
//   | iterations | a parameter of 4 bytes  | "Rounds are not in the correct size: "    |
//   | iterations | at least 15,000         | "Number of iterations is too small: "     |
//   | iterations | at most the limit       | "Number of iterations is too large: "     |
// clang-format on
// The primitive derives from 16-byte salts only: a longer one passes these
// checks, and the primitive raises zqtc::runtime_error "SaltLength must be
// 16 but is N" before it derives anything, which ends the logon with that
// text. The limit bounds the work a server can make the client do: the
// derivation takes about half a microsecond an iteration and cannot be
// interrupted, so a count of 2^31 - 1 would hold the logon for a quarter of
// an hour. It is kDefaultIterationLimit unless setIterationLimit gives
// another. Each refusal is also the method's error text (getErrorText),
// for the user.
#pragma once

#include <cstddef>
#include <cstdint>

#include "authentication/client/manager/method_scram.h"

namespace Authentication::Client::MethodSCRAMPBKDF2SHA256 {

inline constexpr const char* kName = "SCRAMPBKDF2SHA256";
inline constexpr std::size_t kSaltSize = 16;
inline constexpr std::uint32_t kMinIterations = 15000;
inline constexpr std::uint32_t kDefaultIterationLimit = 1000000;

class Initiator final : public MethodSCRAM {
 public:
  // The logon name is required (the factory creates none without it).
  Initiator(zqtc::allocator& a, const void* logonName, std::size_t logonNameLength);

  // The server's iteration count, once a challenge was accepted.
  std::uint32_t getIterations() const noexcept { return iterations_; }
  void setIterationLimit(std::uint32_t limit) noexcept override { iterationLimit_ = limit; }

 protected:
  std::size_t challengeParameterCount() const noexcept override { return 3; }
  bool checkChallenge(const CodecParameterList& challenge) override;
  zqtc::allocated_ptr<Crypto::Primitive::SCRAM> makeProofs() override;
  const char* proofMismatchText() const noexcept override;

 private:
  std::uint32_t iterations_ = 0;
  std::uint32_t iterationLimit_ = kDefaultIterationLimit;
};

}  // namespace Authentication::Client::MethodSCRAMPBKDF2SHA256
