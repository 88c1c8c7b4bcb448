// Test helper: the server's side of a SCRAM exchange, its proofs from the
// crypto layer's primitive (whose own tests compare it with independent
// references): the challenge reply and the proofs for a client challenge.
#pragma once

#include <memory>
#include <string>

#include "authentication/client/manager/method_scram_pbkdf2_sha256.h"
#include "authentication/client/manager/method_scram_sha256.h"
#include "authentication/client/manager/testing/server_tokens.h"
#include "crypto/shared/primitive/mac.h"
#include "crypto/shared/scram/scram.h"

namespace Authentication::Client::testing {

// 20,000 iterations for the PBKDF2 method.
struct ScramServer {
  explicit ScramServer(bool usePbkdf2) : pbkdf2(usePbkdf2) {}
  bool pbkdf2;
  std::string salt = std::string(16, '\x11');
  std::string challenge = std::string(48, '\x22');
  std::string clientProof, serverProof;

  const char* name() const {
    return pbkdf2 ? MethodSCRAMPBKDF2SHA256::kName : MethodSCRAMSHA256::kName;
  }
  std::string challengeReply() const {
    if (!pbkdf2) return replyOf(name(), {salt, challenge});
    return replyOf(name(), {salt, challenge, std::string("\x00\x00\x4E\x20", 4)});  // 20,000
  }
  void prove(const std::string& clientChallenge, const std::string& password) {
    zqtc::allocator& a = zqtc::allocator::get_default();
    std::unique_ptr<Crypto::Primitive::SCRAM> primitive;
    if (pbkdf2) {
      primitive = std::make_unique<Crypto::Primitive::SCRAMPBKDF2SHA256>(20000, a);
    } else {
      primitive =
          std::make_unique<Crypto::Primitive::SCRAM>(Crypto::Primitive::Algorithm::SHA256, a);
    }
    clientProof.assign(32, '\0');
    serverProof.assign(32, '\0');
    primitive->generateClient(reinterpret_cast<std::uint8_t*>(clientProof.data()),
                              reinterpret_cast<std::uint8_t*>(serverProof.data()),
                              clientChallenge.data(), clientChallenge.size(), salt.data(),
                              salt.size(), challenge.data(), challenge.size(), password.data(),
                              password.size());
  }
};

}  // namespace Authentication::Client::testing
