// Thread-local keys: a process-wide key under which each thread keeps one
// pointer of its own, null until the thread sets it. Nothing is run when a
// thread ends; the owner of the values releases them. All functions may be
// called from any thread.
#pragma once

#include <cstdint>

namespace platform {

// Creates a key into `*key`: 0, EAGAIN when the system has no key left, or
// ENOMEM.
int create_thread_local_key(std::uint32_t* key) noexcept;

// Sets the calling thread's value of `key`: 0 or the system's error number.
int set_thread_local_value(std::uint32_t key, void* value) noexcept;

// The calling thread's value of `key`, null when it set none.
void* thread_local_value(std::uint32_t key) noexcept;

// Deletes `key`; the values the threads set are left to their owners.
int delete_thread_local_key(std::uint32_t key) noexcept;

}  // namespace platform
