// ORVEX::ProfileCounters: the 41 unsigned 64-bit profile counters of a
// connection, read by the application by number. The send and receive
// steps keep the six transfer counters named below; the connection counts
// its commits, rollbacks and distributed transaction starts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ORVEX {

struct ProfileCounters {
  static constexpr std::size_t COUNT = 41;
  static constexpr std::size_t COMMITS = 3;
  static constexpr std::size_t ROLLBACKS = 4;
  static constexpr std::size_t SENDS = 6;
  static constexpr std::size_t BYTES_SENT = 7;
  static constexpr std::size_t BYTES_RECEIVED = 8;
  // The implicit distributed transactions the connection started.
  static constexpr std::size_t DISTRIBUTED_TRANSACTION_STARTS = 9;
  static constexpr std::size_t WIRE_BYTES_SENT = 36;
  static constexpr std::size_t WIRE_BYTES_RECEIVED = 37;
  static constexpr std::size_t RECEIVES = 38;

  std::uint64_t values[COUNT] = {};
};

}  // namespace ORVEX
