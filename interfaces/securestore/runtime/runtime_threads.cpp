#include "interfaces/securestore/runtime/runtime_threads.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/mutex.h"
#include "platform/os_thread.h"
#include "platform/process.h"
#include "platform/thread_local_key.h"

namespace {

struct KeyNode {
  KeyNode* next;
  ThrKeyCleanup cleanup;
  ThrKey key;
};

struct RegistryNode {
  RegistryNode* next;
  ThrId id;
  platform::ThreadHandle* handle;
  std::uint8_t flag;
};

// The layer's own locks live for the whole process, so that a record
// initialised after ThrExit still finds them.
platform::Mutex g_setUpLock;  // serialises ThrInit and ThrExit
platform::Mutex g_initLock;   // serialises first-use initialisation of records
platform::Mutex g_keyListLock;
platform::Mutex g_registryLock;

std::atomic<bool> g_initialized{false};
std::atomic<bool> g_noExitHandler{false};
std::atomic<bool> g_exitHandlerRegistered{false};

KeyNode* g_keys = nullptr;  // newest first
RegistryNode* g_registryHead = nullptr;
RegistryNode* g_registryTail = nullptr;
std::int32_t g_registryCount = 0;
std::int32_t g_flaggedCount = 0;

[[noreturn]] void panic(const char* function, const char* tag) noexcept {
  char line[512];
  const int length = std::snprintf(line, sizeof line, "%s: PANIC: #unlock > #lock, tag: \"%s\"\n",
                                   function, tag != nullptr ? tag : "not set");
  if (length > 0) {
    platform::write_stderr(line, static_cast<std::size_t>(length) < sizeof line
                                     ? static_cast<std::size_t>(length)
                                     : sizeof line - 1);
  }
  platform::abort_process();
}

bool keyListed(ThrKey key) noexcept {
  for (const KeyNode* node = g_keys; node != nullptr; node = node->next) {
    if (node->key == key) return true;
  }
  return false;
}

void atExit() { ThrExit(); }

}  // namespace

std::int32_t ThrInit() noexcept {
  const std::lock_guard<platform::Mutex> guard(g_setUpLock);
  if (g_initialized.load(std::memory_order_acquire)) return THR_OK;
  platform::ThreadHandle* handle = platform::open_current_thread();
  if (handle == nullptr) return THR_HANDLE_FAILED;
  if (ThrRegisterThread(ThrGetCurrentId(), handle, 0) != THR_OK) {
    platform::close_thread(handle);
    return THR_NO_MEMORY;
  }
  g_initialized.store(true, std::memory_order_release);
  if (!g_noExitHandler.load(std::memory_order_acquire) &&
      !g_exitHandlerRegistered.exchange(true, std::memory_order_acq_rel)) {
    std::atexit(&atExit);
  }
  return THR_OK;
}

void ThrExit() noexcept {
  const std::lock_guard<platform::Mutex> guard(g_setUpLock);
  if (!g_initialized.load(std::memory_order_acquire)) return;
  ThrUnregisterThread(-1);
  g_initialized.store(false, std::memory_order_release);
}

void ThrSetNoExitHandler() noexcept { g_noExitHandler.store(true, std::memory_order_release); }

std::int32_t ThrCSLock(ThrCriticalSection* section) noexcept {
  if (!g_initialized.load(std::memory_order_acquire)) {
    if (const std::int32_t rc = ThrInit(); rc != THR_OK) return rc;
  }
  if (std::atomic_ref<std::uint32_t>(section->magic).load(std::memory_order_acquire) !=
      THR_CS_MAGIC) {
    const std::lock_guard<platform::Mutex> guard(g_initLock);
    if (std::atomic_ref<std::uint32_t>(section->magic).load(std::memory_order_relaxed) !=
            THR_CS_MAGIC &&
        platform::init_recursive_mutex(&section->section) == 0) {
      section->lockCount = 0;
      section->tag = nullptr;
      section->ownerId = -1;
      std::atomic_ref<std::uint32_t>(section->magic).store(THR_CS_MAGIC, std::memory_order_release);
    }
  }
  if (std::atomic_ref<std::uint32_t>(section->magic).load(std::memory_order_acquire) !=
      THR_CS_MAGIC) {
    return THR_CS_INIT_FAILED;
  }
  platform::lock_recursive_mutex(&section->section);
  ++section->lockCount;
  return THR_OK;
}

std::int32_t ThrCSUnlock(ThrCriticalSection* section) noexcept {
  if (!g_initialized.load(std::memory_order_acquire) ||
      std::atomic_ref<std::uint32_t>(section->magic).load(std::memory_order_acquire) !=
          THR_CS_MAGIC) {
    return THR_CS_NOT_INITIALIZED;
  }
  if (--section->lockCount >= 0) {
    platform::unlock_recursive_mutex(&section->section);
    return THR_OK;
  }
  panic("ThrCSUnlock", section->tag);
}

std::int32_t ThrRecMtxInit(ThrRecMtx* mutex, const char* tag) noexcept {
  mutex->lockCount = 0;
  mutex->ownerId = -1;
  mutex->tag = nullptr;
  if (tag != nullptr) {
    const std::size_t length = std::strlen(tag);
    mutex->tag = static_cast<char*>(std::malloc(length + 1));
    if (mutex->tag != nullptr) std::memcpy(mutex->tag, tag, length + 1);
  }
  platform::init_recursive_mutex(&mutex->section);
  return THR_OK;
}

std::int32_t ThrRecMtxLock(ThrRecMtx* mutex) noexcept {
  platform::lock_recursive_mutex(&mutex->section);
  ++mutex->lockCount;
  return THR_OK;
}

std::int32_t ThrRecMtxUnlock(ThrRecMtx* mutex) noexcept {
  if (--mutex->lockCount >= 0) {
    platform::unlock_recursive_mutex(&mutex->section);
    return THR_OK;
  }
  panic("ThrRecMtxUnlock", mutex->tag);
}

std::int32_t ThrKeyCreate(ThrKey* key, ThrKeyCleanup cleanup) noexcept {
  const std::lock_guard<platform::Mutex> guard(g_keyListLock);
  if (*key != -1) {
    if (keyListed(*key)) return THR_KEY_EXISTS;
    *key = -1;
  }
  if (const std::int32_t rc = ThrKeyAlloc(key); rc != THR_OK) {
    *key = -1;
    return rc;
  }
  auto* node = static_cast<KeyNode*>(std::malloc(sizeof(KeyNode)));
  if (node == nullptr) return THR_NO_MEMORY;
  node->next = g_keys;
  node->cleanup = cleanup;
  node->key = *key;
  g_keys = node;
  return THR_OK;
}

std::int32_t ThrKeyVarSet(ThrKey* key, void* value) noexcept {
  if (*key == -1) {
    const std::int32_t rc = ThrKeyCreate(key, nullptr);
    if (rc != THR_OK && rc != THR_KEY_EXISTS) return rc;
  }
  return ThrKeySetValue(*key, value);
}

void* ThrKeyVarGet(ThrKey* key) noexcept {
  if (*key == -1) {
    const std::int32_t rc = ThrKeyCreate(key, nullptr);
    if (rc != THR_OK && rc != THR_KEY_EXISTS) return nullptr;
  }
  return ThrKeyGetValue(*key);
}

std::int32_t ThrKeyAlloc(ThrKey* key) noexcept {
  std::uint32_t created = 0;
  if (platform::create_thread_local_key(&created) != 0) return THR_NO_KEY_LEFT;
  *key = static_cast<ThrKey>(created);
  return THR_OK;
}

std::int32_t ThrKeySetValue(ThrKey key, void* value) noexcept {
  return platform::set_thread_local_value(static_cast<std::uint32_t>(key), value) == 0
             ? THR_OK
             : THR_KEY_SET_FAILED;
}

void* ThrKeyGetValue(ThrKey key) noexcept {
  return platform::thread_local_value(static_cast<std::uint32_t>(key));
}

std::int32_t ThrRegisterThread(ThrId id, void* handle, std::uint8_t flag) noexcept {
  auto* node = static_cast<RegistryNode*>(std::malloc(sizeof(RegistryNode)));
  if (node == nullptr) return THR_NO_MEMORY;
  node->next = nullptr;
  node->id = id;
  node->handle = static_cast<platform::ThreadHandle*>(handle);
  node->flag = flag;
  const std::lock_guard<platform::Mutex> guard(g_registryLock);
  if (g_registryTail == nullptr) {
    g_registryHead = node;
  } else {
    g_registryTail->next = node;
  }
  g_registryTail = node;
  ++g_registryCount;
  if (flag != 0) ++g_flaggedCount;
  return THR_OK;
}

std::int32_t ThrUnregisterThread(ThrId id) noexcept {
  const std::lock_guard<platform::Mutex> guard(g_registryLock);
  bool matched = false;
  RegistryNode* previous = nullptr;
  for (RegistryNode* node = g_registryHead; node != nullptr;) {
    RegistryNode* const next = node->next;
    if (id == -1 || node->id == id) {
      matched = true;
      if (node->handle != nullptr) platform::close_thread(node->handle);
      --g_registryCount;
      if (node->flag != 0) --g_flaggedCount;
      node->id = -1;
      if (previous == nullptr) {
        g_registryHead = next;
      } else {
        previous->next = next;
      }
      if (g_registryTail == node) g_registryTail = previous;
      std::free(node);
      if (id != -1) break;
    } else {
      previous = node;
    }
    node = next;
  }
  return matched ? THR_OK : THR_NOT_REGISTERED;
}

std::int32_t ThrRegisteredCount() noexcept {
  const std::lock_guard<platform::Mutex> guard(g_registryLock);
  return g_registryCount;
}

ThrId ThrGetCurrentId() noexcept { return static_cast<ThrId>(platform::current_os_thread_id()); }

std::int32_t ThrIdEqual(ThrId a, ThrId b) noexcept { return a == b ? 1 : 0; }

char* ThrIdToText(char* buffer, ThrId id) noexcept {
  std::snprintf(buffer, 12, "%lu", static_cast<unsigned long>(static_cast<std::uint32_t>(id)));
  return buffer;
}

bool ThrIsInitialized() noexcept { return g_initialized.load(std::memory_order_acquire); }

bool ThrExitHandlerRegistered() noexcept {
  return g_exitHandlerRegistered.load(std::memory_order_acquire);
}
