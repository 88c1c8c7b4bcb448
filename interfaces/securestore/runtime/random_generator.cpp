#include "interfaces/securestore/runtime/random_generator.h"

#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/securestore/runtime/clocks.h"
#include "interfaces/securestore/runtime/developer_trace.h"
#include "interfaces/securestore/runtime/hash_functions.h"
#include "interfaces/securestore/runtime/runtime_threads.h"
#include "platform/clock.h"
#include "platform/processor_clock.h"

namespace {

constexpr std::uint32_t kPoolSize = 256;
constexpr std::uint32_t kFillCount = 128;
constexpr char kDashes[] = "-----------------------------------------------------------\n";

ThrCriticalSection g_lock = THR_CRITICAL_SECTION_INIT;

std::uint8_t g_state[36];
std::uint32_t g_pool[kPoolSize];
std::uint32_t g_poolCount = 0;
std::uint32_t g_capacity = 128;
bool g_generatorInitialized = false;
int g_toggle = 0;
std::uint64_t g_steps = 0;
std::uint32_t g_timerResolution = 0;
bool g_usePfnanoclock = false;
bool g_useDefaultClock = true;
bool g_failNextStateHash = false;
DpTrcHandle g_traceHandle = nullptr;  // standard error

// The millisecond clock the pool's polls count on.
std::uint64_t milliseconds() noexcept {
  return platform::monotonic_counter() / (platform::counter_frequency() / 1000);
}

#define RNG_TRACE_ERROR(file, ...)            \
  do {                                        \
    if (DpTrcLevel() >= 1) {                  \
      DpTrcLock();                            \
      DpTrcSetLocation(file, __LINE__);       \
      DpTrcError(g_traceHandle, __VA_ARGS__); \
      DpTrcUnlock();                          \
    }                                         \
  } while (false)
#define RNG_TRACE_WARNING(file, ...)            \
  do {                                          \
    if (DpTrcLevel() >= 1) {                    \
      DpTrcLock();                              \
      DpTrcSetLocation(file, __LINE__);         \
      DpTrcWarning(g_traceHandle, __VA_ARGS__); \
      DpTrcUnlock();                            \
    }                                           \
  } while (false)
#define RNG_TRACE_INFO(level, ...)            \
  do {                                        \
    if (DpTrcLevel() >= (level)) {            \
      DpTrcLock();                            \
      DpTrcPrint(g_traceHandle, __VA_ARGS__); \
      DpTrcUnlock();                          \
    }                                         \
  } while (false)

}  // namespace

std::int32_t Rng_RandomBytes(void* buffer, std::size_t length) noexcept {
  if (iRng_EffectiveCapacity() < 128) Rng_PseudoRandomInit();
  return Rng_PseudoRandom(buffer, length);
}

void Rng_PseudoRandomInit() noexcept {
  ThrCSLock(&g_lock);
  if (g_timerResolution == 0) g_timerResolution = iRng_InitHighResTimer();
  g_generatorInitialized = true;
  iRng_FillEntropyPool(kFillCount, true);
  iRng_CompleteUpdate();
  ThrCSUnlock(&g_lock);
  if (DpTrcLevel() >= 2) {
    RNG_TRACE_INFO(2, "%s", kDashes);
    RNG_TRACE_INFO(2, "%.64s() : Initialization of the Pseudo-RNG  (%u/%u/%u)\n",
                   "Rng_PseudoRandomInit", kFillCount, iRng_EffectiveCapacity(), kPoolSize);
    RNG_TRACE_INFO(2, "%s", kDashes);
  }
}

std::int32_t Rng_PseudoRandom(void* buffer, std::size_t length) noexcept {
  if (!iRng_IsInitialized()) {
    RNG_TRACE_ERROR("rngxx", "%.64s() The Pseudo-RNG was not initialized.\n", "Rng_PseudoRandom");
    return RNG_NOT_INITIALIZED;
  }
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (length > 0) {
    std::uint8_t step[32];
    std::size_t produced = 0;
    ThrCSLock(&g_lock);
    iRng_RandomStep(step, &produced);
    ThrCSUnlock(&g_lock);
    if (produced == 0) {
      RNG_TRACE_ERROR("rngxx", "%.64s() Error in function: 'iRng_RandomStep'.\n",
                      "Rng_PseudoRandom");
      return RNG_STEP_FAILED;
    }
    const std::size_t take = produced < length ? produced : length;
    std::memcpy(out, step, take);
    Crypto::wipeMemory(step, sizeof step);
    out += take;
    length -= take;
  }
  return RNG_OK;
}

std::int32_t iRng_RandomStep(std::uint8_t* output, std::size_t* produced) noexcept {
  *produced = 0;
  if (g_poolCount > 127) {
    const std::uint32_t before = g_poolCount;
    iRng_CompleteUpdate();
    if (DpTrcLevel() >= 3) {
      DpTrcSetMessageLevel(3);
      RNG_TRACE_INFO(3,
                     "RANDOM: Did CompleteUpdate after %d calls, size: %d, values in entropy-pool "
                     "= %d\n",
                     static_cast<int>(g_steps), static_cast<int>(kPoolSize),
                     static_cast<int>(before));
      DpTrcSetMessageLevel(2);
    }
  }
  ++g_steps;
  haContext context;
  std::int32_t rc = haHashAll(&context, g_state, 32, HA_MD5, 0, 0);
  if (rc != HA_OK) {
    Crypto::wipeMemory(&context, sizeof context);
    RNG_TRACE_ERROR("rngxxi", "%.64s() : MD5 hash alg. returned with returncode: %d\n",
                    "iRng_RandomStep", rc);
    return RNG_STEP_FAILED;
  }
  std::memcpy(output, context.digest, 16);
  *produced = 16;
  const std::uint32_t t = iRng_TimerValue();
  if (g_toggle == 0) {
    std::memmove(g_state + 4, g_state, 32);
    for (int i = 0; i < 4; ++i) g_state[i] = static_cast<std::uint8_t>(t >> (8 * i));
  } else if (g_poolCount < kPoolSize) {
    g_pool[g_poolCount++] = t;
  }
  g_toggle ^= 1;
  rc = haHashAll(&context, g_state, sizeof g_state, HA_SHA256, 0, 0);
  if (g_failNextStateHash) {
    g_failNextStateHash = false;
    rc = HA_UNKNOWN_ALGORITHM;
  }
  if (rc != HA_OK) {
    Crypto::wipeMemory(&context, sizeof context);
    g_generatorInitialized = false;
    RNG_TRACE_ERROR("rngxxi", "%.64s() : SHA-256 hash alg. returned with returncode: %d\n",
                    "iRng_RandomStep", rc);
    return RNG_STEP_FAILED;
  }
  std::memcpy(g_state, context.digest, 32);
  Crypto::wipeMemory(&context, sizeof context);
  return RNG_OK;
}

void iRng_CompleteUpdate() noexcept {
  haContext context;
  std::uint8_t bytes[kPoolSize * 4];
  for (std::uint32_t i = 0; i < g_poolCount; ++i) {
    for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<std::uint8_t>(g_pool[i] >> (8 * b));
  }
  const std::int32_t rc =
      haHashAll(&context, bytes, static_cast<std::int32_t>(4 * g_poolCount), HA_SHA256, 0, 0);
  Crypto::wipeMemory(bytes, sizeof bytes);
  if (rc != HA_OK) {
    Crypto::wipeMemory(&context, sizeof context);
    RNG_TRACE_ERROR("rngxxi", "%.64s() Hash-error in function: 'haHashAll'.\n",
                    "iRng_CompleteUpdate");
    return;
  }
  for (int i = 0; i < 32; ++i) g_state[i] ^= context.digest[i];
  Crypto::wipeMemory(&context, sizeof context);
  if (g_generatorInitialized && g_poolCount > g_capacity) g_capacity = g_poolCount;
  Crypto::wipeMemory(g_pool, sizeof g_pool);
  g_poolCount = 0;
}

std::uint32_t iRng_FillEntropyPool(std::uint32_t count, bool reset) noexcept {
  if (count > kPoolSize) count = kPoolSize;
  std::uint32_t start = 0;
  if (reset) {
    Crypto::wipeMemory(g_pool, sizeof g_pool);
    if (g_generatorInitialized) g_capacity = count;
  } else {
    start = g_poolCount;
    if (count < start) return g_poolCount;
    std::memset(g_pool + start, 0, (count - start) * sizeof g_pool[0]);
    if (g_generatorInitialized && count > g_capacity) g_capacity = count;
  }
  for (std::uint32_t i = start; i < count; i += 2) {
    const std::uint64_t decade = milliseconds() / 10;
    std::uint32_t polls = 0;
    while (milliseconds() / 10 == decade) ++polls;
    g_pool[i] = polls;
    if (i + 1 < kPoolSize) g_pool[i + 1] = iRng_TimerValue();
  }
  g_poolCount = count;
  return g_poolCount;
}

std::uint32_t iRng_TimerValue() noexcept {
  std::uint32_t sample = 0;
  if (g_usePfnanoclock) {
    const std::uint64_t n = pfnanoclock();
    sample =
        static_cast<std::uint32_t>(n % 0xFFFFFFFFu) ^ static_cast<std::uint32_t>(n / 0xFFFFFFFFu);
  } else if (g_useDefaultClock) {
    return static_cast<std::uint32_t>(pfclock());
  } else {
    const std::uint64_t stamp = platform::read_time_stamp_counter();
    sample = static_cast<std::uint32_t>(stamp) ^ static_cast<std::uint32_t>(stamp >> 32);
  }
  if (sample == 0) sample = static_cast<std::uint32_t>(pfclock());
  return sample;
}

std::uint32_t iRng_InitHighResTimer() noexcept {
  const std::uint64_t frequency = platform::counter_frequency();
  std::uint32_t native = 0;
  if (frequency >= 1000000) {
    g_useDefaultClock = false;
    native = frequency > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(frequency);
    RNG_TRACE_INFO(2, "%.64s() : TESSANonNT: Resolution of native-timer:      %u\n",
                   "iRng_InitHighResTimer", native);
  }
  pfclockPerfCounter();
  const std::uint32_t rate = 1000000000u / pfnanoclockResolution();
  const double threshold = 0.99 * rate;
  RNG_TRACE_INFO(2, "%.64s() :          Resolution of pfnanoclock-timer: %u  (threshold: %u)\n",
                 "iRng_InitHighResTimer", rate, static_cast<std::uint32_t>(threshold));
  std::uint32_t result = native;
  // The nanosecond clock serves whenever it is at least about as fine as
  // the native counter (a counter up to about 1.01 GHz).
  if (rate > 0.99 * static_cast<double>(native)) {
    g_usePfnanoclock = true;
    result = rate;
    if (rate > 1000000) g_useDefaultClock = false;
  }
  if (g_useDefaultClock) {
    pfclockSelect(PFCLOCK_PERF_COUNTER);
    pfclock();
    if (const std::uint32_t figure = pfclockResolution(PFCLOCK_PERF_COUNTER); figure != 0) {
      result = 0xFFFFFFFFu / figure;
      if (result > 1000000) {
        RNG_TRACE_WARNING("rngxxtim",
                          "%.64s() : A better high-resolution timer (res=%u) is available but not "
                          "implemented.\n",
                          "iRng_InitHighResTimer", result);
        result = 1000000;
      }
    } else {
      pfclockSelect(PFCLOCK_TIME_OF_DAY);
      pfclock();
      if (const std::uint32_t tod = pfclockResolution(PFCLOCK_TIME_OF_DAY); tod != 0) {
        result = 0xFFFFFFFFu / tod;
      }
    }
  }
  RNG_TRACE_INFO(2,
                 "%.64s() : Use pfnanoclock timer = %d;   Use default timer = %d;   Resolution of "
                 "timer: %u\n",
                 "iRng_InitHighResTimer", g_usePfnanoclock ? 1 : 0, g_useDefaultClock ? 1 : 0,
                 result);
  RNG_TRACE_INFO(2, "%s", kDashes);
  return result;
}

bool iRng_IsInitialized() noexcept { return g_generatorInitialized; }
void iRng_SetInitialized(bool initialized) noexcept { g_generatorInitialized = initialized; }
std::uint32_t iRng_EffectiveCapacity() noexcept { return g_generatorInitialized ? g_capacity : 0; }
std::uint32_t iRng_PoolCount() noexcept { return g_poolCount; }
std::uint64_t iRng_StepCount() noexcept { return g_steps; }
bool iRng_UsesNanoClock() noexcept { return g_usePfnanoclock; }
bool iRng_UsesDefaultClock() noexcept { return g_useDefaultClock; }
void iRng_FailNextStateHash() noexcept { g_failNextStateHash = true; }
