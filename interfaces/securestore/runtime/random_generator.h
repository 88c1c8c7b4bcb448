// The secure store's own pseudo-random generator, for the random prefix and
// fill of every enciphered payload envelope: timing jitter (how often a
// coarse clock can be polled before it ticks, and readings of a fast clock)
// is gathered into an entropy pool, the pool is condensed with SHA-256 into
// a 32-byte state, each output step is the MD5 of the state, and after every
// step a fresh timer reading goes into the state or the pool and the state
// is replaced by its SHA-256.
//
// Keys are not made here: new store keys come from the system random
// source. All state is process-wide under one critical section; callers
// may come from any thread. The first Rng_RandomBytes of a process measures
// the timer and fills the pool (64 waits for the millisecond clock to enter
// a new 10-ms decade: about 0.6 to 1 s).
#pragma once

#include <cstddef>
#include <cstdint>

// Result codes.
inline constexpr std::int32_t RNG_OK = 0;
inline constexpr std::int32_t RNG_NOT_INITIALIZED = 1;
inline constexpr std::int32_t RNG_STEP_FAILED = 2;

// Initialises the generator when its effective capacity is below 128, then
// fills `length` bytes at `buffer` (Rng_PseudoRandom's result).
std::int32_t Rng_RandomBytes(void* buffer, std::size_t length) noexcept;
// Fills `length` bytes: RNG_OK, RNG_NOT_INITIALIZED, RNG_STEP_FAILED. Bytes
// a step produced beyond the request are wiped, never kept.
std::int32_t Rng_PseudoRandom(void* buffer, std::size_t length) noexcept;
// Measures the timer (once), fills the pool with 128 entries and condenses
// it; marks the generator initialised.
void Rng_PseudoRandomInit() noexcept;

// One step: 16 bytes into `output`, their count into `*produced` (0 when
// the step failed). RNG_OK or RNG_STEP_FAILED. Call under the generator's
// lock (Rng_PseudoRandom does).
std::int32_t iRng_RandomStep(std::uint8_t* output, std::size_t* produced) noexcept;
// XORs the SHA-256 of the pool into the state and empties the pool.
void iRng_CompleteUpdate() noexcept;
// Gathers timing samples into the pool up to `count` entries (from 0 with
// `reset`, else from the current pool count); returns the pool count.
std::uint32_t iRng_FillEntropyPool(std::uint32_t count, bool reset) noexcept;
// Chooses the timer source; returns its resolution figure.
std::uint32_t iRng_InitHighResTimer() noexcept;
// One 32-bit timer reading.
std::uint32_t iRng_TimerValue() noexcept;

bool iRng_IsInitialized() noexcept;
void iRng_SetInitialized(bool initialized) noexcept;
// The capacity while initialised, else 0.
std::uint32_t iRng_EffectiveCapacity() noexcept;

// For tests: the pool count, the step count, the timer flags, and a hook
// that makes the next SHA-256 of a step fail.
std::uint32_t iRng_PoolCount() noexcept;
std::uint64_t iRng_StepCount() noexcept;
bool iRng_UsesNanoClock() noexcept;
bool iRng_UsesDefaultClock() noexcept;
void iRng_FailNextStateHash() noexcept;
