// Arbitrary bytes read as the replies an execution and its FETCHes get, for
// the reply parsing fuzz target: the frame (packet header, one RETURN
// segment, part headers, pad bytes) is always well formed, the function
// code, the connection settings, the parts' kinds, attributes, argument
// counts and contents are whatever the input says.
//
// Layout of the input (missing bytes read as 0):
//   0     function code of the execution's reply (a signed byte)
//   1     settings: 1 client-side encryption version 1 (the metadata has
//         its extension area), 2 data format version 3 (else 8), 4 a
//         scrollable result set, 8 CHOPBLANKS
//   2-    parts, each: kind (1 byte), attributes (1), argument count
//         (int32, little-endian), data length (uint16, little-endian),
//         then that many data bytes (fewer when the input ends first).
//         A part of kind 0 with attributes 0xFF starts the next reply
//         (function code 0, the answer to the next FETCH); its other
//         fields are read and ignored.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "interfaces/orvex/impl/protocol/testing/result_set_replies.h"

namespace ORVEX::testing {

struct ReplyFuzzInput {
  bool encryption = false;
  std::uint8_t dataFormatVersion = 8;
  bool scrollable = false;
  bool chopBlanks = false;
  // The execution's reply first, then one a FETCH.
  std::vector<std::vector<std::uint8_t>> replies;
};

inline ReplyFuzzInput decodeReplyFuzzInput(const std::uint8_t* data, std::size_t size) {
  namespace P = Communication::Protocol;
  const auto at = [&](std::size_t i) -> std::uint8_t { return i < size ? data[i] : 0; };
  ReplyFuzzInput input;
  const std::uint8_t settings = at(1);
  input.encryption = (settings & 1) != 0;
  input.dataFormatVersion = (settings & 2) != 0 ? 3 : 8;
  input.scrollable = (settings & 4) != 0;
  input.chopBlanks = (settings & 8) != 0;
  // Every part takes at most its 16 header bytes and 8 more of padding
  // beyond its data: a buffer of that size holds any input's reply.
  const std::size_t bufferSize = P::PacketHeader::SIZE + P::SegmentHeader::SIZE + 3 * size + 64;
  auto builder =
      std::make_unique<P::testing::ReplyBuilder>(static_cast<std::int8_t>(at(0)), bufferSize);
  std::size_t p = 2;
  while (p < size) {
    const std::uint8_t kind = at(p);
    const std::uint8_t attributes = at(p + 1);
    const auto arguments = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(at(p + 2)) | static_cast<std::uint32_t>(at(p + 3)) << 8 |
        static_cast<std::uint32_t>(at(p + 4)) << 16 | static_cast<std::uint32_t>(at(p + 5)) << 24);
    const std::size_t length = static_cast<std::size_t>(at(p + 6)) | std::size_t{at(p + 7)} << 8;
    p += 8;
    const std::size_t taken = p < size ? std::min(length, size - p) : 0;
    if (kind == 0 && attributes == 0xFF) {
      input.replies.push_back(builder->bytes());
      builder = std::make_unique<P::testing::ReplyBuilder>(0, bufferSize);
    } else {
      builder->part(static_cast<P::PartKind>(kind), P::testing::Bytes(data + p, data + p + taken),
                    arguments, attributes);
    }
    p += taken;
  }
  input.replies.push_back(builder->bytes());
  return input;
}

}  // namespace ORVEX::testing
