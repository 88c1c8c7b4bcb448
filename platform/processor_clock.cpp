#include "platform/processor_clock.h"

#include <sched.h>

#include <cerrno>
#include <cstring>

#include "platform/clock.h"

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace platform {

static_assert(sizeof(cpu_set_t) <= sizeof(processor_set::bytes));

std::uint64_t read_time_stamp_counter() noexcept {
#if defined(__x86_64__)
  return __rdtsc();
#else
  return monotonic_counter();
#endif
}

int allowed_processors(std::uint32_t* ids, std::size_t capacity, std::size_t* count) noexcept {
  *count = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return errno;
  for (int cpu = 0; cpu < CPU_SETSIZE && *count < capacity; ++cpu) {
    if (CPU_ISSET(cpu, &set)) ids[(*count)++] = static_cast<std::uint32_t>(cpu);
  }
  return 0;
}

int save_processor_set(processor_set* saved) noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return errno;
  std::memcpy(saved->bytes, &set, sizeof set);
  return 0;
}

int restore_processor_set(const processor_set& saved) noexcept {
  cpu_set_t set;
  std::memcpy(&set, saved.bytes, sizeof set);
  return sched_setaffinity(0, sizeof set, &set) == 0 ? 0 : errno;
}

int bind_to_processor(std::uint32_t id) noexcept {
  if (id >= CPU_SETSIZE) return EINVAL;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(static_cast<int>(id), &set);
  return sched_setaffinity(0, sizeof set, &set) == 0 ? 0 : errno;
}

}  // namespace platform
