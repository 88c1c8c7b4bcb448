#include "platform/system_random.h"

#include <errno.h>
#include <string.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace platform {
namespace {

std::atomic<system_random_source> installed_source{&kernel_random};

void feed_clock(entropy_sink sink, void* context, clockid_t clock) noexcept {
  timespec now;
  if (clock_gettime(clock, &now) != 0) return;
  const std::int64_t figures[2] = {static_cast<std::int64_t>(now.tv_sec),
                                   static_cast<std::int64_t>(now.tv_nsec)};
  sink(context, figures, sizeof figures);
}

}  // namespace

int kernel_random(void* destination, std::size_t length) noexcept {
  auto* out = static_cast<unsigned char*>(destination);
  while (length > 0) {
    const ssize_t n = getrandom(out, length, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    out += n;
    length -= static_cast<std::size_t>(n);
  }
  return 0;
}

system_random_source current_system_random_source() noexcept {
  return installed_source.load(std::memory_order_acquire);
}

system_random_source install_system_random_source(system_random_source source) noexcept {
  return installed_source.exchange(source != nullptr ? source : &kernel_random,
                                   std::memory_order_acq_rel);
}

void gather_entropy(entropy_sink sink, void* context) noexcept {
  const std::uint32_t ids[3] = {static_cast<std::uint32_t>(getpid()),
                                static_cast<std::uint32_t>(getppid()),
                                static_cast<std::uint32_t>(gettid())};
  for (const std::uint32_t& id : ids) sink(context, &id, sizeof id);

  for (clockid_t clock : {CLOCK_REALTIME, CLOCK_MONOTONIC, CLOCK_BOOTTIME, CLOCK_PROCESS_CPUTIME_ID,
                          CLOCK_THREAD_CPUTIME_ID}) {
    feed_clock(sink, context, clock);
  }

  rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) == 0) {
    const std::int64_t figures[18] = {
        usage.ru_utime.tv_sec,  usage.ru_utime.tv_usec, usage.ru_stime.tv_sec,
        usage.ru_stime.tv_usec, usage.ru_maxrss,        usage.ru_ixrss,
        usage.ru_idrss,         usage.ru_isrss,         usage.ru_minflt,
        usage.ru_majflt,        usage.ru_nswap,         usage.ru_inblock,
        usage.ru_oublock,       usage.ru_msgsnd,        usage.ru_msgrcv,
        usage.ru_nsignals,      usage.ru_nvcsw,         usage.ru_nivcsw};
    sink(context, figures, sizeof figures);
  }

  struct sysinfo system;
  if (sysinfo(&system) == 0) {
    const std::uint64_t figures[11] = {static_cast<std::uint64_t>(system.uptime),
                                       system.loads[0],
                                       system.loads[1],
                                       system.loads[2],
                                       system.totalram,
                                       system.freeram,
                                       system.sharedram,
                                       system.bufferram,
                                       system.totalswap,
                                       system.freeswap,
                                       system.procs};
    sink(context, figures, sizeof figures);
  }

  unsigned char random[20];
  if (current_system_random_source()(random, sizeof random) == 0) {
    sink(context, random, sizeof random);
  }
  explicit_bzero(random, sizeof random);
}

}  // namespace platform
