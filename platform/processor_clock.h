// The processor's own clock, the time-stamp counter, and the binding of the
// calling thread to single processors, so that the counters of all
// processors can be compared (they may not agree on every machine).
//
// All functions may be called from any thread; the binding functions act on
// the calling thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The processor's time-stamp counter (x86-64: RDTSC); elsewhere the
// monotonic counter of clock.h.
std::uint64_t read_time_stamp_counter() noexcept;

// The processors the calling thread may run on, lowest first: up to
// `capacity` ids into `ids`, their number into `*count`. 0 or the system's
// error number.
int allowed_processors(std::uint32_t* ids, std::size_t capacity, std::size_t* count) noexcept;

// The calling thread's set of allowed processors, kept to be put back.
struct processor_set {
  alignas(8) unsigned char bytes[128];
};
int save_processor_set(processor_set* saved) noexcept;
int restore_processor_set(const processor_set& saved) noexcept;

// Lets the calling thread run on processor `id` only; it is moved there
// before the call returns.
int bind_to_processor(std::uint32_t id) noexcept;

}  // namespace platform
