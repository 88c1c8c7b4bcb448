// Compiled by the thread-safety tests of basisclient/CMakeLists.txt, never
// linked: a member guarded by an AnnotatedMutex, read under a MutexHold,
// in a function marked as requiring the mutex, and (with
// GUARDED_ACCESS_PROBE_UNHELD) once without the mutex, which clang's
// -Wthread-safety must refuse.
#include "basisclient/synchronization/annotated_mutex.h"

namespace {

class Counter {
 public:
  int held() {
    Synchronization::MutexHold hold(mutex_);
    return value_ + underHold();
  }
#if defined(GUARDED_ACCESS_PROBE_UNHELD)
  int unheld() { return value_; }
#endif

 private:
  int underHold() CALDER_REQUIRES(mutex_) { return value_; }

  Synchronization::AnnotatedMutex mutex_;
  int value_ CALDER_GUARDED_BY(mutex_) = 0;
};

}  // namespace

int guardedAccessProbe() {
  Counter counter;
  return counter.held();
}
