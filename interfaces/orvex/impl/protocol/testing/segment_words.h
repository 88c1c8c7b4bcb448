// Test support: the first segment of a packet as words a test compares
// whole: "type T commit C options O" (the request header fields), then one
// word per part, "kind:count:data" with the data in hexadecimal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/protocol/packet.h"
#include "interfaces/orvex/impl/protocol/segment.h"
#include "testing_support/hex_text.h"

namespace Communication::Protocol::testing {

inline std::vector<std::string> firstSegmentWords(std::vector<std::uint8_t> bytes) {
  const Packet packet(bytes.data(), bytes.size());
  const Segment segment(packet, PacketHeader::SIZE);
  std::vector<std::string> words{"type " + std::to_string(segment.getMessageType()) + " commit " +
                                 std::to_string(segment.getCommit()) + " options " +
                                 std::to_string(segment.getCommandOptions())};
  for (PartCursor parts(segment); parts.next();) {
    const Part& p = parts.part();
    words.push_back(
        std::to_string(p.getPartKind()) + ":" + std::to_string(p.getArgumentCount()) + ":" +
        testing_support::upperHex(p.getData(), static_cast<std::size_t>(p.getBufferLength())));
  }
  return words;
}

}  // namespace Communication::Protocol::testing
