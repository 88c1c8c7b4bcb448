// Authentication::GSS::DelegatedCredentialHandle: a credential made from a
// token the application gave, and the calling thread's slot that points at
// the handle made last on that thread. The slot does not keep the handle
// alive; destroying any handle clears the slot of the destroying thread.
#pragma once

#include "authentication/shared/gss/objects.h"
#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/smartptr_handle.h"

namespace Authentication::GSS {

class DelegatedCredentialHandle : public zqtc::allocated_refcounted {
 public:
  DelegatedCredentialHandle(zqtc::allocator& a, const CredentialHandle& credential)
      : zqtc::allocated_refcounted(a), credential_(credential) {}
  // Clears the calling thread's slot and releases the credential.
  ~DelegatedCredentialHandle() override;

  const CredentialHandle& getCredential() const noexcept { return credential_; }

 private:
  CredentialHandle credential_;
};

using DelegatedCredential = zqtc::smartptr_handle<DelegatedCredentialHandle>;

// The calling thread's slot.
DelegatedCredentialHandle* delegatedCredentialSlot() noexcept;
void setDelegatedCredentialSlot(DelegatedCredentialHandle* handle) noexcept;

}  // namespace Authentication::GSS
