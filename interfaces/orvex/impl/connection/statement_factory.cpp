// The installed statement factory; see statement_factory.h.
#include "interfaces/orvex/impl/connection/statement_factory.h"

#include <atomic>

namespace ORVEX::Session {

namespace {

// Constant-initialised, so that an installation during another file's
// static initialisation finds it ready.
std::atomic<StatementFactory*> installedFactory{nullptr};

}  // namespace

StatementFactory* installStatementFactory(StatementFactory* factory) noexcept {
  return installedFactory.exchange(factory, std::memory_order_acq_rel);
}

StatementFactory* installedStatementFactory() noexcept {
  return installedFactory.load(std::memory_order_acquire);
}

}  // namespace ORVEX::Session
