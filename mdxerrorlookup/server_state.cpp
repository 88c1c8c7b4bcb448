#include "mdxerrorlookup/server_state.h"

#include <atomic>

namespace MdxErrorLookup {
namespace {

std::atomic<ModuleHandle> moduleHandle{nullptr};
std::atomic<std::int32_t> liveObjects{0};
std::atomic<std::int32_t> serverLocks{0};

}  // namespace

bool keepModuleHandle(ModuleHandle module) noexcept {
  ModuleHandle none = nullptr;
  return moduleHandle.compare_exchange_strong(none, module);
}

ModuleHandle keptModuleHandle() noexcept { return moduleHandle.load(); }

void countLiveObject() noexcept { liveObjects.fetch_add(1); }
void uncountLiveObject() noexcept { liveObjects.fetch_sub(1); }
void addServerLock() noexcept { serverLocks.fetch_add(1); }
void removeServerLock() noexcept { serverLocks.fetch_sub(1); }

bool serverIsIdle() noexcept { return liveObjects.load() == 0 && serverLocks.load() == 0; }

}  // namespace MdxErrorLookup
