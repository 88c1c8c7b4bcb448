#include "platform/os_thread.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/mutex.h"

namespace platform {

class ThreadHandle {
 public:
  explicit ThreadHandle(int references) noexcept : references_(references) {}
  ThreadHandle(const ThreadHandle&) = delete;
  ThreadHandle& operator=(const ThreadHandle&) = delete;

  void addReference() noexcept { references_.fetch_add(1, std::memory_order_relaxed); }
  // The last reference detaches a thread started here (it has ended or is
  // ending on its own) and frees the handle.
  void dropReference() noexcept {
    if (references_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (started_here) pthread_detach(thread);
    delete this;
  }

  Mutex mutex;
  ConditionVariable changed;  // notified when the thread reports, is released or ends
  bool reported = false;      // the thread has stored its id and waits at the gate
  bool released = false;      // the gate is open
  bool ended = false;
  std::uint32_t exit_code = 0;
  std::uint32_t id = 0;
  bool started_here = false;
  pthread_t thread{};
  thread_body body = nullptr;
  void* argument = nullptr;

 private:
  std::atomic<int> references_;
};

namespace {

// The calling thread's own reference on its handle. Its destruction at the
// thread's exit signals the handle.
struct ExitWatch {
  ThreadHandle* handle = nullptr;

  ~ExitWatch() {
    if (handle == nullptr) return;
    handle->mutex.lock();
    handle->ended = true;
    handle->changed.notify_all();
    handle->mutex.unlock();
    handle->dropReference();
  }
};

thread_local ExitWatch t_watch;

void* heldThreadMain(void* argument) {
  auto* handle = static_cast<ThreadHandle*>(argument);
  t_watch.handle = handle;
  handle->mutex.lock();
  handle->id = current_os_thread_id();
  handle->reported = true;
  handle->changed.notify_all();
  while (!handle->released) handle->changed.wait(handle->mutex);
  handle->mutex.unlock();

  const std::uint32_t code = handle->body(handle->argument);
  handle->mutex.lock();
  handle->exit_code = code;
  handle->mutex.unlock();
  return nullptr;
}

}  // namespace

int create_held_thread(thread_body body, void* argument, ThreadHandle** handle,
                       std::uint32_t* id) noexcept {
  // One reference for the caller, one for the thread.
  auto* created = new (std::nothrow) ThreadHandle(2);
  if (created == nullptr) return ENOMEM;
  created->started_here = true;
  created->body = body;
  created->argument = argument;
  if (const int rc = pthread_create(&created->thread, nullptr, &heldThreadMain, created); rc != 0) {
    delete created;
    return rc;
  }
  created->mutex.lock();
  while (!created->reported) created->changed.wait(created->mutex);
  *id = created->id;
  created->mutex.unlock();
  *handle = created;
  return 0;
}

void resume_thread(ThreadHandle* handle) noexcept {
  handle->mutex.lock();
  handle->released = true;
  handle->changed.notify_all();
  handle->mutex.unlock();
}

ThreadHandle* open_current_thread() noexcept {
  if (t_watch.handle == nullptr) {
    auto* opened = new (std::nothrow) ThreadHandle(1);
    if (opened == nullptr) return nullptr;
    opened->thread = pthread_self();
    opened->id = current_os_thread_id();
    opened->reported = opened->released = true;
    t_watch.handle = opened;
  }
  t_watch.handle->addReference();
  return t_watch.handle;
}

wait_result wait_thread(ThreadHandle* handle, std::uint32_t timeout) noexcept {
  handle->mutex.lock();
  const wait_result result =
      handle->changed.wait_for(handle->mutex, timeout, [handle] { return handle->ended; });
  handle->mutex.unlock();
  return result;
}

int thread_exit_code(ThreadHandle* handle, std::uint32_t* code) noexcept {
  handle->mutex.lock();
  const bool ended = handle->ended;
  if (ended) *code = handle->exit_code;
  handle->mutex.unlock();
  return ended ? 0 : EBUSY;
}

void close_thread(ThreadHandle* handle) noexcept {
  if (handle != nullptr) handle->dropReference();
}

int set_thread_name(ThreadHandle* handle, const char* name) noexcept {
  char kept[16];
  std::strncpy(kept, name, sizeof kept - 1);
  kept[sizeof kept - 1] = '\0';
  // Under the handle's lock the thread cannot finish its exit, so its
  // system thread is still there to be named.
  handle->mutex.lock();
  const int rc = handle->ended ? ESRCH : pthread_setname_np(handle->thread, kept);
  handle->mutex.unlock();
  return rc;
}

std::uint32_t current_os_thread_id() noexcept { return static_cast<std::uint32_t>(gettid()); }

void sleep_milliseconds(std::uint32_t milliseconds) noexcept {
  timespec rest{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

}  // namespace platform
