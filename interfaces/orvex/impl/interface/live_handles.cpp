#include "interfaces/orvex/impl/interface/live_handles.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "basisclient/synchronization/system_mutex.h"
#include "interfaces/orvex/impl/interface/address_set.h"

namespace ORVEX {

namespace {

struct LiveHandleTable {
  Synchronization::SystemMutex mutex;
  AddressSet handles;  // a flat table: recording a handle allocates nothing of its own
  // Counts the handles forgotten so far: a thread's record of the handles
  // it found live holds while no handle has been forgotten since.
  std::atomic<std::uint64_t> forgotten{0};
};

LiveHandleTable& liveHandleTable() noexcept {
  static LiveHandleTable* table = new LiveHandleTable();  // lives to the end of the process
  return *table;
}

// The handles the calling thread last found live, with the count of
// forgotten handles read before each was found: a call on a connection
// checks its connection, statement and result set handles again and again
// between two releases, and is answered here without the table's mutex.
// Recording a handle never makes another one dead, so only a forget
// (which counts up) ends what is kept here.
struct RecentLiveHandles {
  static constexpr std::size_t SIZE = 4;
  const void* handles[SIZE] = {};
  std::uint64_t forgotten[SIZE] = {};
  std::size_t next = 0;  // the slot the next handle found live takes
};

thread_local RecentLiveHandles recentLiveHandles;

}  // namespace

bool registerLiveHandle(const void* handle) noexcept {
  LiveHandleTable& t = liveHandleTable();
  const std::lock_guard<Synchronization::SystemMutex> guard(t.mutex);
  return t.handles.insert(handle);
}

bool registerLiveHandles(std::initializer_list<const void*> handles) noexcept {
  LiveHandleTable& t = liveHandleTable();
  const std::lock_guard<Synchronization::SystemMutex> guard(t.mutex);
  for (const void* const* at = handles.begin(); at != handles.end(); ++at) {
    if (t.handles.insert(*at)) continue;
    for (const void* const* done = handles.begin(); done != at; ++done) t.handles.erase(*done);
    return false;
  }
  return true;
}

void unregisterLiveHandle(const void* handle) noexcept { unregisterLiveHandles({handle}); }

void unregisterLiveHandles(std::initializer_list<const void*> handles) noexcept {
  LiveHandleTable& t = liveHandleTable();
  const std::lock_guard<Synchronization::SystemMutex> guard(t.mutex);
  for (const void* handle : handles) t.handles.erase(handle);
  // After the erases: a thread that reads the new count finds the handles
  // gone from the table.
  t.forgotten.fetch_add(1, std::memory_order_release);
}

bool isLiveHandle(const void* handle) noexcept {
  if (handle == nullptr) return false;
  LiveHandleTable& t = liveHandleTable();
  // Read before the table: a handle forgotten after this read, while the
  // table is searched, leaves a count that no longer matches.
  const std::uint64_t forgotten = t.forgotten.load(std::memory_order_acquire);
  RecentLiveHandles& recent = recentLiveHandles;
  for (std::size_t i = 0; i < RecentLiveHandles::SIZE; ++i) {
    if (recent.handles[i] == handle && recent.forgotten[i] == forgotten) return true;
  }
  bool live = false;
  {
    const std::lock_guard<Synchronization::SystemMutex> guard(t.mutex);
    live = t.handles.contains(handle);
  }
  if (live) {
    recent.handles[recent.next] = handle;
    recent.forgotten[recent.next] = forgotten;
    recent.next = (recent.next + 1) % RecentLiveHandles::SIZE;
  }
  return live;
}

}  // namespace ORVEX
