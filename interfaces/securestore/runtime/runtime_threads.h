// The thread layer of the secure store's runtime: critical sections that
// initialise themselves on first use, recursive mutexes with a tag,
// thread-local keys created on demand, thread ids, and the process-wide
// set-up with its registry of thread handles.
//
// Plain procedural code, separate from the basis locks: every operation
// returns a small result code (THR_*), and only an unlock without a
// matching lock is fatal (it writes a panic line to standard error and
// aborts). All operations may be called from any thread.
//
// Lock order: the global init lock is held only while one record is
// initialised and never while another lock of this layer is taken; the
// key-list lock and the registry lock are never held together.
//
// The library securestore_runtime (interfaces/securestore/runtime/) holds the secure store's small
// runtime: threads, critical sections and thread-local keys, clocks and the continuous local time,
// the developer trace, hashes with HMAC, Base64 and CRC-32, DES and the store cipher, the store's
// pseudo-random generator.
#pragma once

#include <cstdint>

#include "platform/recursive_mutex.h"

// Result codes.
inline constexpr std::int32_t THR_OK = 0;
inline constexpr std::int32_t THR_KEY_EXISTS = 3;
inline constexpr std::int32_t THR_CS_INIT_FAILED = 4;
inline constexpr std::int32_t THR_NOT_REGISTERED = 5;
inline constexpr std::int32_t THR_KEY_SET_FAILED = 6;
inline constexpr std::int32_t THR_NO_MEMORY = 7;
inline constexpr std::int32_t THR_CS_NOT_INITIALIZED = 8;
inline constexpr std::int32_t THR_HANDLE_FAILED = 12;
inline constexpr std::int32_t THR_NO_KEY_LEFT = 14;

// The magic of an initialised ThrCriticalSection: "DONE" read from the most
// significant byte.
inline constexpr std::uint32_t THR_CS_MAGIC = 0x444F4E45u;

// A critical section usable as a static variable: its static initial value
// is all zero except the owner id (THR_CRITICAL_SECTION_INIT); the first
// ThrCSLock initialises it. The holding thread may enter again.
struct ThrCriticalSection {
  std::uint32_t magic;
  std::int32_t lockCount;  // holds not yet released, over all threads
  std::int32_t ownerId;    // -1; kept for the layout, not maintained
  platform::recursive_mutex section;
  const char* tag;  // names the record in the panic line; may be null
};
#define THR_CRITICAL_SECTION_INIT \
  { 0, 0, -1, {}, nullptr }

// A recursive mutex with a private copy of its tag.
struct ThrRecMtx {
  std::int32_t lockCount;
  std::int32_t ownerId;  // -1, not maintained
  platform::recursive_mutex section;
  char* tag;  // owned copy, or null
};

// A thread-local key: -1 until created.
using ThrKey = std::int32_t;
using ThrKeyCleanup = void (*)(void* value);

// A thread id: the kernel's id of the thread.
using ThrId = std::int32_t;

// Sets the layer up once: its locks, and the registry entry of the calling
// thread with a handle of its own; registers ThrExit for process exit
// unless ThrSetNoExitHandler was called. THR_OK or THR_HANDLE_FAILED.
std::int32_t ThrInit() noexcept;
// Closes the registered handles and deletes the layer's locks;
// ThrCriticalSection records stay usable (the next ThrCSLock sets the
// layer up again).
void ThrExit() noexcept;
// Keeps ThrInit from registering ThrExit at process exit.
void ThrSetNoExitHandler() noexcept;

// THR_OK, the error of ThrInit, or THR_CS_INIT_FAILED.
std::int32_t ThrCSLock(ThrCriticalSection* section) noexcept;
// THR_OK, or THR_CS_NOT_INITIALIZED for a record never locked; one unlock
// more than locks aborts the process.
std::int32_t ThrCSUnlock(ThrCriticalSection* section) noexcept;

// Initialises the record with a copy of `tag` (null: none). THR_OK.
std::int32_t ThrRecMtxInit(ThrRecMtx* mutex, const char* tag) noexcept;
std::int32_t ThrRecMtxLock(ThrRecMtx* mutex) noexcept;
// THR_OK; one unlock more than locks aborts the process.
std::int32_t ThrRecMtxUnlock(ThrRecMtx* mutex) noexcept;

// Creates `*key` with a clean-up function (recorded, never run): THR_OK,
// THR_KEY_EXISTS for a key created before, THR_NO_KEY_LEFT, THR_NO_MEMORY.
std::int32_t ThrKeyCreate(ThrKey* key, ThrKeyCleanup cleanup) noexcept;
// Creates the key when it is -1, then sets the calling thread's value:
// THR_OK, the creation error, or THR_KEY_SET_FAILED.
std::int32_t ThrKeyVarSet(ThrKey* key, void* value) noexcept;
// Creates the key when it is -1; the calling thread's value, null when it
// set none or the key cannot be created.
void* ThrKeyVarGet(ThrKey* key) noexcept;
// The bare operations on the system's thread-local storage.
std::int32_t ThrKeyAlloc(ThrKey* key) noexcept;
std::int32_t ThrKeySetValue(ThrKey key, void* value) noexcept;
void* ThrKeyGetValue(ThrKey key) noexcept;

// Appends a registry entry: THR_OK or THR_NO_MEMORY. `handle` (a thread
// handle of platform/os_thread.h, or null) belongs to the registry from
// now on.
std::int32_t ThrRegisterThread(ThrId id, void* handle, std::uint8_t flag) noexcept;
// Removes the entries of `id` (the first match; -1: all), closing their
// handles: THR_OK, or THR_NOT_REGISTERED when none matched.
std::int32_t ThrUnregisterThread(ThrId id) noexcept;
// The number of registry entries.
std::int32_t ThrRegisteredCount() noexcept;

ThrId ThrGetCurrentId() noexcept;
std::int32_t ThrIdEqual(ThrId a, ThrId b) noexcept;
// Writes `id` in decimal into `buffer` (room for 11 characters and a NUL)
// and returns it.
char* ThrIdToText(char* buffer, ThrId id) noexcept;

// Whether the layer is set up, and whether ThrInit registered ThrExit (for
// tests).
bool ThrIsInitialized() noexcept;
bool ThrExitHandlerRegistered() noexcept;
