// Bench support: the conversation of an in-process peer that answers each
// request by its message type. After the initialization exchange (14 bytes
// in, the initialization reply out), every request packet that holds at
// least a packet and a segment header (56 bytes) gets the reply the
// peer's `answer` gives for it; a shorter read (the client closed, or the
// read's bound passed) ends the conversation.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"

namespace ORVEX::testing {

// The message type of a request packet's first segment.
inline std::uint8_t requestMessageType(const PeerBytes& request) { return request[32 + 13]; }

// Runs the conversation on `c`: `answer(request, type)` returns the reply
// bytes of the request and its message type.
template <class Answer>
void answerByMessageType(PeerConnection& c, Answer&& answer) {
  if (c.read(14).size() < 14) return;
  c.write(initializationReply());
  for (;;) {
    const PeerBytes request = c.readPacket();
    if (request.size() < 56) return;
    c.write(answer(request, requestMessageType(request)));
  }
}

}  // namespace ORVEX::testing
