// The hardware address of a network interface of this machine, which makes
// ids unique across machines.
//
// Rests on getifaddrs (AF_PACKET); all-zero addresses are skipped.
#pragma once

#include <cstdint>

namespace platform {

// Looks for the first network interface with a 6-byte hardware address that
// is not all zero (the loopback interface has such an all-zero address).
// Returns 0 and sets `found`, with the address in `node` when one was found;
// returns the system's error number (and found = false) when the interfaces
// cannot be listed. May be called from any thread.
int first_hardware_address(std::uint8_t (&node)[6], bool& found) noexcept;

}  // namespace platform
