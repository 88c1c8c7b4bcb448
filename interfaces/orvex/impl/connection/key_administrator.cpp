// The installed key administrator; see key_administrator.h.
#include "interfaces/orvex/impl/connection/key_administrator.h"

#include <atomic>

namespace ORVEX::Session {

namespace {

// Constant-initialised, so that an installation during another file's
// static initialisation finds it ready.
std::atomic<KeyAdministrator*> installedAdministrator{nullptr};

}  // namespace

KeyAdministrator* installKeyAdministrator(KeyAdministrator* administrator) noexcept {
  return installedAdministrator.exchange(administrator, std::memory_order_acq_rel);
}

KeyAdministrator* installedKeyAdministrator() noexcept {
  return installedAdministrator.load(std::memory_order_acquire);
}

}  // namespace ORVEX::Session
