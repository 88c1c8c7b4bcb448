// The installed key administrator; see key_administrator.h.
#include "interfaces/orvex/impl/connection/key_administrator.h"

#include "interfaces/orvex/impl/connection/installed_part.h"

namespace ORVEX::Session {

namespace {

constinit InstalledPart<KeyAdministrator> installedAdministrator;

}  // namespace

KeyAdministrator* installKeyAdministrator(KeyAdministrator* administrator) noexcept {
  return installedAdministrator.install(administrator);
}

KeyAdministrator* installedKeyAdministrator() noexcept { return installedAdministrator.get(); }

}  // namespace ORVEX::Session
