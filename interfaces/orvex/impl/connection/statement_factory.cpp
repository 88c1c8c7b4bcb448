// The installed statement factory; see statement_factory.h.
#include "interfaces/orvex/impl/connection/statement_factory.h"

#include "interfaces/orvex/impl/connection/installed_part.h"

namespace ORVEX::Session {

namespace {

constinit InstalledPart<StatementFactory> installedFactory;

}  // namespace

StatementFactory* installStatementFactory(StatementFactory* factory) noexcept {
  return installedFactory.install(factory);
}

StatementFactory* installedStatementFactory() noexcept { return installedFactory.get(); }

}  // namespace ORVEX::Session
