#include "interfaces/orvex/impl/interface/live_handles.h"

#include <cstdint>
#include <mutex>

#include "basisclient/synchronization/system_mutex.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"
#include "zqt/base/set.h"

namespace ORVEX {

namespace {

struct LiveHandleTable {
  Synchronization::SystemMutex mutex;
  zqtc::set<std::uintptr_t> handles{zqtc::allocator::get_malloc_allocator()};
};

LiveHandleTable& liveHandleTable() noexcept {
  static LiveHandleTable* table = new LiveHandleTable();  // lives to the end of the process
  return *table;
}

std::uintptr_t liveHandleKey(const void* handle) noexcept {
  return reinterpret_cast<std::uintptr_t>(handle);
}

}  // namespace

bool registerLiveHandle(const void* handle) noexcept {
  LiveHandleTable& t = liveHandleTable();
  const std::lock_guard<Synchronization::SystemMutex> guard(t.mutex);
  try {
    t.handles.insert(liveHandleKey(handle));
    return true;
  } catch (const zqtc::exception& e) {
    e.caught();
  } catch (...) {
  }
  return false;
}

void unregisterLiveHandle(const void* handle) noexcept {
  LiveHandleTable& t = liveHandleTable();
  const std::lock_guard<Synchronization::SystemMutex> guard(t.mutex);
  t.handles.erase(liveHandleKey(handle));
}

bool isLiveHandle(const void* handle) noexcept {
  if (handle == nullptr) return false;
  LiveHandleTable& t = liveHandleTable();
  const std::lock_guard<Synchronization::SystemMutex> guard(t.mutex);
  return t.handles.find(liveHandleKey(handle)) != t.handles.end();
}

}  // namespace ORVEX
