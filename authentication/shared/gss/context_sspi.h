// Authentication::GSS::ContextSSPI: an initiator security context of the
// security package for Kerberos 5. It always works with the default
// credential of the logged-on user, acquired when the context is made
// (never with a credential of createCredential). The context handle is
// zero until the first step, which passes none; the context is established
// when a step answers ok, and its handle is deleted with the context.
//
// Request flags given to the package: 1 delegate, 2 mutual authentication,
// 4 replay detection, 8 sequence detection, 16 confidentiality (0x10),
// 32 integrity (0x10000), and always "connection" (0x800): the Kerberos
// method's flags 1, 2, 4, 16, 32 give 0x10817.
#pragma once

#include <cstdint>

#include "authentication/shared/gss/error.h"
#include "authentication/shared/gss/objects.h"
#include "authentication/shared/security_interface/security_interface.h"

namespace Authentication::GSS {

class ContextSSPI : public Context {
 public:
  // The lifetime is not used. Without a credential the context is still
  // made (the error says why), and its steps fail.
  ContextSSPI(zqtc::allocator& a, const NameHandle& name, const Oid& mechanism,
              std::uint32_t lifetime, Error& error);
  ~ContextSSPI() override;

  bool initSecContext(const void* input, std::uint64_t inputLength, Crypto::DynamicBuffer& output,
                      Error& error) override;
  bool isEstablished(Error& error) override;
  const void* getNativeHandle() const noexcept override { return &context_; }

  // The package's request flags of the context's flags.
  static std::uint32_t requestFlags(std::uint32_t flags) noexcept;

 private:
  CredentialHandle credential_;                               // empty when none could be acquired
  Security::Status credentialStatus_ = Security::status::ok;  // why there is none
  Security::Handle context_;
  bool established_ = false;
};

}  // namespace Authentication::GSS
