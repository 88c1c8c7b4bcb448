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
};

// Counts the handles forgotten so far, counted up under the table's mutex:
// a thread's record of the handles it found live holds while no handle has
// been forgotten since. Constant-initialised, so that the check of a
// recorded handle reads it without the table.
std::atomic<std::uint64_t> forgottenHandles{0};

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

  // Keeps `handle`, live while the count of forgotten handles was `count`:
  // in its own slot, else in one a forget emptied, else in the oldest, so
  // that the handles made and forgotten one after the other (a statement's
  // and its result set's) do not push out those that stay (the
  // connection's).
  void keep(const void* handle, std::uint64_t count) noexcept {
    std::size_t slot = SIZE;
    for (std::size_t i = 0; i < SIZE; ++i) {
      if (handles[i] == handle) {
        forgotten[i] = count;
        return;
      }
      if (handles[i] == nullptr && slot == SIZE) slot = i;
    }
    if (slot == SIZE) {
      slot = next;
      next = (next + 1) % SIZE;
    }
    handles[slot] = handle;
    forgotten[slot] = count;
  }
  // This thread just forgot `gone`, the count going from `before` to
  // before + 1: a handle kept at `before` and not among `gone` is still
  // live, as no other handle was forgotten in between; every other one is
  // dropped.
  void forgot(std::initializer_list<const void*> gone, std::uint64_t before) noexcept {
    for (std::size_t i = 0; i < SIZE; ++i) {
      if (forgotten[i] == before) {
        forgotten[i] = before + 1;
      } else {
        handles[i] = nullptr;
      }
    }
    // Then each handle named (a null one stands for none) leaves the
    // slots.
    for (const void* handle : gone) {
      if (handle == nullptr) continue;
      for (std::size_t i = 0; i < SIZE; ++i) {
        if (handles[i] == handle) handles[i] = nullptr;
      }
    }
  }
};

// A thread's calls are on handles it made itself more often than not: the
// first handle of each registration is kept here as found live, and a
// thread's own forget keeps the handles it does not name, so that a
// statement's release leaves the connection's handle answered here.
thread_local RecentLiveHandles recentLiveHandles;

}  // namespace

bool registerLiveHandle(const void* handle) noexcept { return registerLiveHandles({handle}); }

bool registerLiveHandles(std::initializer_list<const void*> handles) noexcept {
  LiveHandleTable& t = liveHandleTable();
  const std::lock_guard<Synchronization::SystemMutex> guard(t.mutex);
  for (const void* const* at = handles.begin(); at != handles.end(); ++at) {
    if (t.handles.insert(*at)) continue;
    for (const void* const* done = handles.begin(); done != at; ++done) t.handles.erase(*done);
    return false;
  }
  // Forgets count up under the mutex too: no handle is forgotten between
  // the inserts and this read.
  if (handles.size() != 0 && *handles.begin() != nullptr) {
    recentLiveHandles.keep(*handles.begin(), forgottenHandles.load(std::memory_order_relaxed));
  }
  return true;
}

void unregisterLiveHandle(const void* handle) noexcept { unregisterLiveHandles({handle}); }

void unregisterLiveHandles(std::initializer_list<const void*> handles) noexcept {
  LiveHandleTable& t = liveHandleTable();
  const std::lock_guard<Synchronization::SystemMutex> guard(t.mutex);
  for (const void* handle : handles) {
    if (handle != nullptr) t.handles.erase(handle);
  }
  // After the erases: a thread that reads the new count finds the handles
  // gone from the table.
  const std::uint64_t before = forgottenHandles.fetch_add(1, std::memory_order_release);
  recentLiveHandles.forgot(handles, before);
}

namespace {

// isLiveHandle for a handle the thread has not found live since the last
// forget: the table under its mutex. `forgotten` was read before.
[[gnu::noinline]] bool isLiveInTable(const void* handle, std::uint64_t forgotten) noexcept {
  LiveHandleTable& t = liveHandleTable();
  bool live = false;
  {
    const std::lock_guard<Synchronization::SystemMutex> guard(t.mutex);
    live = t.handles.contains(handle);
  }
  if (live) recentLiveHandles.keep(handle, forgotten);
  return live;
}

}  // namespace

bool isLiveHandle(const void* handle) noexcept {
  if (handle == nullptr) return false;
  // Read before the table: a handle forgotten after this read, while the
  // table is searched, leaves a count that no longer matches.
  const std::uint64_t forgotten = forgottenHandles.load(std::memory_order_acquire);
  const RecentLiveHandles& recent = recentLiveHandles;
  for (std::size_t i = 0; i < RecentLiveHandles::SIZE; ++i) {
    if (recent.handles[i] == handle) {
      if (recent.forgotten[i] == forgotten) return true;
      break;
    }
  }
  return isLiveInTable(handle, forgotten);
}

}  // namespace ORVEX
