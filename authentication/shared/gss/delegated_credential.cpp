#include "authentication/shared/gss/delegated_credential.h"

namespace Authentication::GSS {

namespace {

thread_local DelegatedCredentialHandle* slot = nullptr;

}  // namespace

DelegatedCredentialHandle::~DelegatedCredentialHandle() { slot = nullptr; }

DelegatedCredentialHandle* delegatedCredentialSlot() noexcept { return slot; }

void setDelegatedCredentialSlot(DelegatedCredentialHandle* handle) noexcept { slot = handle; }

}  // namespace Authentication::GSS
