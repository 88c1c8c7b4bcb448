// Test support: the two readers of a received reply, each run over an exact
// copy of the bytes on the heap, so that a read past them is a sanitizer
// report (the asan preset):
// * the views: every reader of the layer over every part of the packet as
//   received (testing::walkPacket), which gives the first layout fault;
// * validation (validateReply), which refuses a frame or normalises its
//   lengths; a reply it passes must then be walked by the views without a
//   fault, which validated() checks as well.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "interfaces/orvex/impl/protocol/layout_fault.h"
#include "interfaces/orvex/impl/protocol/reply_validation.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/protocol/testing/packet_walk.h"

namespace Communication::Protocol::testing {

// The first layout fault the views meet in `bytes` (NONE for a sound frame).
inline LayoutFault walked(const Bytes& bytes) {
  std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
  ReadSink sink;
  return walkPacket(Packet(exact.data(), exact.size()), sink);
}

// What validation made of a reply: its fault (NONE: passed) and the bytes
// after it, normalised where it passed.
struct Validated {
  LayoutFault fault;
  Bytes after;
};

// Validates the first `received` bytes of an exact copy of `bytes`.
inline Validated validated(const Bytes& bytes, std::uint64_t received) {
  std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
  LayoutFault fault = LayoutFault::NONE;
  const bool valid = validateReply(Packet(exact.data(), exact.size()), received, &fault);
  EXPECT_EQ(valid, fault == LayoutFault::NONE);
  if (valid) {
    ReadSink sink;
    EXPECT_EQ(walkPacket(Packet(exact.data(), exact.size()), sink), LayoutFault::NONE)
        << "validated, but the views refuse it";
  }
  return {fault, Bytes(exact.begin(), exact.end())};
}
inline Validated validated(const Bytes& bytes) { return validated(bytes, bytes.size()); }

}  // namespace Communication::Protocol::testing
