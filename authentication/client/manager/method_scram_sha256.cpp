#include "authentication/client/manager/method_scram_sha256.h"

#include "crypto/shared/primitive/mac.h"

namespace Authentication::Client::MethodSCRAMSHA256 {

Initiator::Initiator(zqtc::allocator& a, const void* logonName, std::size_t logonNameLength)
    : MethodSCRAM(a, MethodType::SCRAMSHA256, kName, logonName, logonNameLength) {}

bool Initiator::checkChallenge(const CodecParameterList&) { return true; }

zqtc::allocated_ptr<Crypto::Primitive::SCRAM> Initiator::makeProofs() {
  zqtc::allocator& a = getAllocator();
  return zqtc::allocated_ptr<Crypto::Primitive::SCRAM>(
      zqtc::new_object<Crypto::Primitive::SCRAM>(a, Crypto::Primitive::Algorithm::SHA256, a), a);
}

const char* Initiator::proofMismatchText() const noexcept {
  return "server proof not equal to the expected server proof";
}

}  // namespace Authentication::Client::MethodSCRAMSHA256
