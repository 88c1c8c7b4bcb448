#include "interfaces/orvex/impl/interface/live_handles.h"

#include <mutex>

#include "basisclient/synchronization/system_mutex.h"
#include "interfaces/orvex/impl/interface/address_set.h"

namespace ORVEX {

namespace {

struct LiveHandleTable {
  Synchronization::SystemMutex mutex;
  AddressSet handles;  // a flat table: recording a handle allocates nothing of its own
};

LiveHandleTable& liveHandleTable() noexcept {
  static LiveHandleTable* table = new LiveHandleTable();  // lives to the end of the process
  return *table;
}

}  // namespace

bool registerLiveHandle(const void* handle) noexcept {
  LiveHandleTable& t = liveHandleTable();
  const std::lock_guard<Synchronization::SystemMutex> guard(t.mutex);
  return t.handles.insert(handle);
}

void unregisterLiveHandle(const void* handle) noexcept {
  LiveHandleTable& t = liveHandleTable();
  const std::lock_guard<Synchronization::SystemMutex> guard(t.mutex);
  t.handles.erase(handle);
}

bool isLiveHandle(const void* handle) noexcept {
  if (handle == nullptr) return false;
  LiveHandleTable& t = liveHandleTable();
  const std::lock_guard<Synchronization::SystemMutex> guard(t.mutex);
  return t.handles.contains(handle);
}

}  // namespace ORVEX
