// The calling thread's last-error record: the code of the error that the
// thread recorded or traced last, which the client trace reads for its dump
// on error.
//
// One record per thread (thread-local storage), zero until the thread
// records an error; only the owning thread reads or writes it.
#pragma once

#include <cstdint>

namespace ORVEX {

struct LastErrorRecord {
  std::uint8_t flag = 0;  // 1 once an error code was stored
  std::int32_t code = 0;
};

// The calling thread's record.
LastErrorRecord& lastErrorRecord() noexcept;

// Stores `code` in the calling thread's record and sets its flag.
void setLastError(std::int32_t code) noexcept;

}  // namespace ORVEX
