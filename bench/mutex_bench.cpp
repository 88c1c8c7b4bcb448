// Uncontended lock and unlock of the basis mutexes beside std::mutex (the
// baseline), measured in the same run: the recursive SystemMutex (outer
// lock and a nested one), the SemaphoreMutex and the SpinLock.
#include <benchmark/benchmark.h>

#include <mutex>

#include "basisclient/synchronization/semaphore_mutex.h"
#include "basisclient/synchronization/spin_lock.h"
#include "basisclient/synchronization/system_mutex.h"

namespace {

template <class Mutex>
void lock_unlock(benchmark::State& state) {
  Mutex m;
  for (auto _ : state) {
    m.lock();
    benchmark::ClobberMemory();
    m.unlock();
  }
}

// A lock taken again by its owner only counts up.
void system_mutex_nested(benchmark::State& state) {
  Synchronization::SystemMutex m;
  m.lock();
  for (auto _ : state) {
    m.lock();
    benchmark::ClobberMemory();
    m.unlock();
  }
  m.unlock();
}

BENCHMARK_TEMPLATE(lock_unlock, std::mutex)->Name("Mutex_std_mutex_baseline");
BENCHMARK_TEMPLATE(lock_unlock, Synchronization::SystemMutex)->Name("Mutex_SystemMutex");
BENCHMARK(system_mutex_nested)->Name("Mutex_SystemMutex_nested");
BENCHMARK_TEMPLATE(lock_unlock, Synchronization::SemaphoreMutex)->Name("Mutex_SemaphoreMutex");
BENCHMARK_TEMPLATE(lock_unlock, Synchronization::SpinLock)->Name("Mutex_SpinLock");

}  // namespace
