// Trace topics: the registry, initialisation, levels and their texts, and
// the topic of the basis services.
#include "basisclient/diagnose/trace_topic.h"

#include <mutex>
#include <new>

#include "basisclient/basis_errors.h"
#include "basisclient/diagnose/assert_error.h"
#include "zqt/base/crash_handlers.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"
#include "zqt/base/never_destroyed.h"
#include "zqt/base/ostream.h"

constinit Diagnose::TraceTopic TRACE_BASIS("BasisClient", "BasisClient operations");

namespace Diagnose {

namespace {

const TraceTopicInitializer g_basisTopic(TRACE_BASIS);

struct LevelText {
  const char* name;
  char letter;
};

// Levels -3 to 7.
constexpr LevelText kLevels[] = {
    {"Default", '.'}, {"None", 'n'},          {"Undefined", '?'}, {"Fatal", 'f'},
    {"Error", 'e'},   {"Warning", 'w'},       {"Info", 'i'},      {"Interface", 'a'},
    {"Debug", 'd'},   {"InterfaceFull", 'A'}, {"DebugFull", 'D'},
};
constexpr std::int32_t kLowestLevel = TraceTopic::Default;
constexpr std::int32_t kHighestLevel = TraceTopic::DebugFull;

constexpr char kNoRegistryLink[] =
    "FastRegistryTraits<Diagnose::DiagTopic>::next: zero registry pointer";

}  // namespace

// The process-wide list of initialised, named topics. Nothing walks it as a
// reader, so it is a plain list under one lock.
class TopicRegistry {
 public:
  static TopicRegistry& instance() noexcept {
    static zqtc::impl::never_destroyed<TopicRegistry> registry;
    return registry.get();
  }

  Synchronization::SystemMutex& mutex() noexcept { return mutex_; }

  // Under the mutex.
  void add(TraceTopic& topic) noexcept {
    if (topic.registryLink_.load(std::memory_order_relaxed) == nullptr) {
      zqtc::impl::fatal_abort(__FILE__, __LINE__, kNoRegistryLink);
    }
    topic.next_ = head_;
    head_ = &topic;
  }

  // Under the mutex; a topic not in the list is an assertion failure.
  void remove(TraceTopic& topic) noexcept {
    for (TraceTopic** link = &head_; *link != nullptr;) {
      TraceTopic* entry = *link;
      if (entry->registryLink_.load(std::memory_order_relaxed) == nullptr) {
        zqtc::impl::fatal_abort(__FILE__, __LINE__, kNoRegistryLink);
      }
      if (entry == &topic) {
        *link = entry->next_;
        entry->next_ = nullptr;
        return;
      }
      link = &entry->next_;
    }
    AssertError e(__FILE__, __LINE__, "Object $object$ not found in registry $reg$", nullptr);
    e << zqtc::msgarg_ptr("object", &topic) << zqtc::msgarg_ptr("reg", this);
    e.raise();
  }

  // The newest registered topic (for tests).
  TraceTopic* head() const noexcept { return head_; }

 private:
  Synchronization::SystemMutex mutex_;
  TraceTopic* head_ = nullptr;
};

void TraceTopic::init() noexcept {
  if (isInitialized()) return;
  TopicRegistry& registry = TopicRegistry::instance();
  const std::lock_guard<Synchronization::SystemMutex> hold(registry.mutex());
  if (registryLink_.load(std::memory_order_relaxed) != nullptr) return;
  next_ = nullptr;
  lock_ = ::new (static_cast<void*>(lockStorage_)) Synchronization::SystemMutex;
  registryLink_.store(&next_, std::memory_order_release);
  if (getName() != nullptr) registry.add(*this);
}

std::int8_t TraceTopic::setLevel(std::int8_t level) noexcept {
  init();
  const std::lock_guard<Synchronization::SystemMutex> hold(*lock_);
  return level_.exchange(level, std::memory_order_relaxed);
}

void TraceTopic::destroy() noexcept {
  if (!isInitialized()) return;
  TopicRegistry& registry = TopicRegistry::instance();
  const std::lock_guard<Synchronization::SystemMutex> hold(registry.mutex());
  if (registryLink_.load(std::memory_order_relaxed) == nullptr) return;
  if (getName() != nullptr) {
    name_.store(nullptr, std::memory_order_release);
    registry.remove(*this);
  }
  lock_->~SystemMutex();
  lock_ = nullptr;
  registryLink_.store(nullptr, std::memory_order_release);
}

const char* TraceTopic::getLevelName(std::int32_t level) noexcept {
  if (level < kLowestLevel || level > kHighestLevel) return "Invalid Level";
  return kLevels[level - kLowestLevel].name;
}

char TraceTopic::getLevelLetter(std::int32_t level) {
  if (level < kLowestLevel || level > kHighestLevel) {
    zqtc::exception e(__FILE__, __LINE__, Basis::ERR_DIAGNOSE_UNKNOWN_TRACE_LEVEL_ERROR());
    e << zqtc::msgarg_int("level", level);
    zqtc::raise_exception(e);
  }
  return kLevels[level - kLowestLevel].letter;
}

zqtc::ostream& operator<<(zqtc::ostream& out, TraceTopic::Level level) {
  return out << TraceTopic::getLevelName(level);
}

namespace impl {

// For tests: whether `topic` is in the registry.
bool isRegisteredTopic(const TraceTopic& topic) noexcept {
  TopicRegistry& registry = TopicRegistry::instance();
  const std::lock_guard<Synchronization::SystemMutex> hold(registry.mutex());
  for (const TraceTopic* t = registry.head(); t != nullptr; t = t->nextRegistered()) {
    if (t == &topic) return true;
  }
  return false;
}

}  // namespace impl

}  // namespace Diagnose
