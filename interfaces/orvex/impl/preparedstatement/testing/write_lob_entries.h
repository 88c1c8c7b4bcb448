// Test support for the LOB parameters of a prepared statement: a value of
// patterned bytes, the first part of a kind in a request the recording
// connection kept, and the entries of the WRITELOB requests (message type
// 17) a statement sent, as options and data, each checked to append
// (offset -1) to the value of the expected locator.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/preparedstatement/testing/prepared_statement_fixture.h"

namespace ORVEX::testing {

// `n` bytes, byte i being i * step + start (mod 256).
inline std::string patternedBytes(std::size_t n, unsigned step, unsigned start) {
  std::string value(n, '\0');
  for (std::size_t i = 0; i < n; ++i) value[i] = static_cast<char>(i * step + start);
  return value;
}

inline std::uint32_t load32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The first part of `kind` of request `bytes`; a view without part when none.
inline P::Part partOf(std::vector<std::uint8_t>& bytes, std::uint8_t kind) {
  const P::Packet packet(bytes.data(), bytes.size());
  const P::Segment segment(packet, P::PacketHeader::SIZE);
  for (P::PartCursor parts(segment); parts.next();) {
    if (parts.part().getPartKind() == kind) return parts.part();
  }
  return P::Part();
}

struct WriteLOBEntry {
  std::uint8_t options;
  std::string data;
};

// The WRITELOB REQUEST entries of the requests from `first` on, each for
// the locator of 8 bytes `locatorByte`.
inline std::vector<WriteLOBEntry> writeLOBEntries(PreparedStatementFixture& f, std::size_t first,
                                                  std::uint8_t locatorByte) {
  std::vector<WriteLOBEntry> out;
  for (std::size_t i = first; i < f.c.requests.size(); ++i) {
    P::Part part = partOf(f.c.requests[i], 28);
    EXPECT_TRUE(part.isValid()) << i;
    if (!part.isValid()) continue;
    EXPECT_EQ(
        P::Segment(P::Packet(f.c.requests[i].data(), f.c.requests[i].size()), P::PacketHeader::SIZE)
            .getMessageType(),
        17);
    std::uint32_t at = 0;
    for (std::int32_t e = 0; e < part.getArgumentCount(); ++e) {
      const std::uint8_t* entry = part.getData() + at;
      EXPECT_EQ(entry[0], locatorByte);
      EXPECT_EQ(part.getInt8(at + 9), -1);
      const std::uint32_t n = load32(entry + 17);
      out.push_back({entry[8], std::string(reinterpret_cast<const char*>(entry + 21), n)});
      at += 21 + n;
    }
  }
  return out;
}

}  // namespace ORVEX::testing
