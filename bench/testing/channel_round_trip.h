// Bench support: a request of one segment without parts, and one round trip
// of it through a socket channel, shared by the benchmarks that measure the
// channel's raw round trip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "interfaces/orvex/impl/transport/testing/channel.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"

namespace ORVEX::testing {

// A packet header and one request segment header of `messageType` (56
// bytes, no parts).
inline Bytes bareRequest(std::uint8_t messageType) {
  Bytes request = replyPacket(0, 0, 0);
  request[32 + 12] = 1;  // a request segment
  request[32 + 13] = messageType;
  request[32 + 14] = 0;
  return request;
}

// Sends `request` and receives its reply into `storage`; the reply's length.
inline std::size_t channelRoundTrip(Channel& channel, const Bytes& request,
                                    std::vector<std::uint8_t>& storage) {
  std::int64_t time = 0;
  channel->send(request.data(), request.size(), -1, time, false);
  std::uint8_t* buffer = storage.data();
  std::size_t length = 0;
  channel->receive(buffer, storage.size(), length, -1, time, zqtc::allocator::get_default());
  return length;
}

}  // namespace ORVEX::testing
