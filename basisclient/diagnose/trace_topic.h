// Diagnose::TraceTopic: a named, process-wide area of the basis trace with
// a level; the topic TRACE_BASIS of the basis services.
//
// An entry at level L is written on a topic (basisclient/diagnose/
// trace_stream.h) when L, taken as a signed 8-bit value, is at most the
// topic's level and the topic still has its name. Levels run from -3
// ("Default") to 7 ("DebugFull"); -2 ("None") writes nothing, not even
// level 0 ("Fatal"), which is where every topic starts.
//
// Rules this file keeps:
// * A topic is a global constant-initialised object (never destroyed by
//   the language) that trace sites read directly: the level is read
//   without a lock and a change reaches other threads at their next test.
// * Each topic is initialised once, before main, by a
//   TraceTopicInitializer beside its definition (or by its first setLevel):
//   it gets its lock and joins the process-wide topic registry. At process
//   exit the initializer destroys it: the topic loses its name and lock and
//   writes nothing from then on; its level can still be read.
//   Defining a topic:
//     constinit Diagnose::TraceTopic TRACE_CRYPTO("Crypto", "Crypto operations");
//     const Diagnose::TraceTopicInitializer g_cryptoTopic(TRACE_CRYPTO);
// * setLevel may be called from any thread; init and destroy are
//   serialised by the registry's lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "basisclient/synchronization/system_mutex.h"
#include "zqt/base/iosfwd.h"

namespace Diagnose {

class TraceTopic {
 public:
  // The trace levels.
  enum Level : std::int8_t {
    Default = -3,
    None = -2,
    Undefined = -1,
    Fatal = 0,
    Error = 1,
    Warning = 2,
    Info = 3,
    Interface = 4,
    Debug = 5,
    InterfaceFull = 6,
    DebugFull = 7,
  };

  // `name` and `description` are not copied (literals). A topic without a
  // name writes nothing and joins no registry.
  constexpr TraceTopic(const char* name, const char* description, Level level = Fatal) noexcept
      : level_(level), name_(name), description_(description) {}
  TraceTopic(const TraceTopic&) = delete;
  TraceTopic& operator=(const TraceTopic&) = delete;

  // Once per topic (no effect when initialised): constructs the topic's
  // lock and adds a named topic to the front of the registry.
  void init() noexcept;
  // Initialises the topic if needed and exchanges the level under its lock;
  // returns the previous level.
  std::int8_t setLevel(std::int8_t level) noexcept;
  std::int8_t getLevel() const noexcept { return level_.load(std::memory_order_relaxed); }
  // No effect when not initialised: a named topic loses its name and leaves
  // the registry; the lock is destroyed. A later setLevel initialises the
  // topic again, without a name.
  void destroy() noexcept;

  // The name, or null once the topic has been destroyed.
  const char* getName() const noexcept { return name_.load(std::memory_order_acquire); }
  const char* getDescription() const noexcept { return description_; }
  bool isInitialized() const noexcept {
    return registryLink_.load(std::memory_order_acquire) != nullptr;
  }

  // The cheap test of a trace site: an entry at `level` is written.
  bool isTraced(std::int32_t level) const noexcept {
    return static_cast<std::int8_t>(level) <= getLevel() && getName() != nullptr;
  }

  // "Default", "None", ..., "DebugFull"; "Invalid Level" for any other
  // value.
  static const char* getLevelName(std::int32_t level) noexcept;
  // '.', 'n', '?', 'f', 'e', 'w', 'i', 'a', 'd', 'A', 'D'; any other value
  // raises zqtc::exception with ERR_DIAGNOSE_UNKNOWN_TRACE_LEVEL_ERROR and
  // the parameter "level".
  static char getLevelLetter(std::int32_t level);

  // The registry's list, newest first (for the registry's own code).
  TraceTopic* nextRegistered() const noexcept { return next_; }

 private:
  friend class TopicRegistry;

  std::atomic<std::int8_t> level_;
  std::atomic<const char*> name_;
  const char* description_;
  // The topic's own next-link once initialised; null before.
  std::atomic<TraceTopic**> registryLink_{nullptr};
  Synchronization::SystemMutex* lock_ = nullptr;  // in lockStorage_ once initialised
  TraceTopic* next_ = nullptr;
  alignas(Synchronization::SystemMutex) unsigned char lockStorage_[sizeof(
      Synchronization::SystemMutex)]{};
};

// Writes the level's name (TraceTopic::getLevelName).
zqtc::ostream& operator<<(zqtc::ostream& out, TraceTopic::Level level);

// Initialises a topic when constructed and destroys it when destroyed; one
// static object beside each topic's definition.
class TraceTopicInitializer {
 public:
  explicit TraceTopicInitializer(TraceTopic& topic) noexcept : topic_(topic) { topic_.init(); }
  ~TraceTopicInitializer() { topic_.destroy(); }
  TraceTopicInitializer(const TraceTopicInitializer&) = delete;
  TraceTopicInitializer& operator=(const TraceTopicInitializer&) = delete;

 private:
  TraceTopic& topic_;
};

namespace impl {

// For tests: whether `topic` is in the topic registry.
bool isRegisteredTopic(const TraceTopic& topic) noexcept;

}  // namespace impl

}  // namespace Diagnose

// The topic of the basis services: "BasisClient", "BasisClient operations".
extern Diagnose::TraceTopic TRACE_BASIS;
