// The process-wide record of the interface handles that exist, so that a
// call on a handle already released (or never made by the library) is
// refused before anything behind it is touched: only the handle's address
// is compared, the handle itself is not read.
//
// Every operation may run on any thread. Recording and forgetting take one
// process-wide mutex; a check takes it too unless the calling thread found
// the same handle live, or recorded it, since the last handle was forgotten
// on another thread or since it forgot other handles itself.
#pragma once

#include <initializer_list>

namespace ORVEX {

// Records `handle`; false when there is no memory for the record (the
// caller then gives the handle up).
bool registerLiveHandle(const void* handle) noexcept;
// Records every handle of `handles` under one hold of the mutex (the
// handles of one object made together); false, with none of them left
// recorded, when there is no memory for one.
bool registerLiveHandles(std::initializer_list<const void*> handles) noexcept;
// Forgets `handle`; nothing when it is not recorded.
void unregisterLiveHandle(const void* handle) noexcept;
// Forgets every handle of `handles` (null ones stand for none), as
// unregisterLiveHandle, under one hold of the mutex.
void unregisterLiveHandles(std::initializer_list<const void*> handles) noexcept;
// True while `handle` is recorded.
bool isLiveHandle(const void* handle) noexcept;

}  // namespace ORVEX
