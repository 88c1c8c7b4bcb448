// The holes of borrowed bytes: which borrow takes, the pieces a request
// leaves in around them, and filling them.
#include "interfaces/orvex/impl/protocol/borrowed_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "interfaces/orvex/impl/protocol/packet.h"

namespace Communication::Protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace P = Communication::Protocol;

TEST(BorrowedBytes, BorrowTakesHolesInRisingOrderInsideTheBufferUpToItsLimit) {
  Bytes buffer(1000);
  const Bytes application(1000, 7);
  const P::Packet packet(buffer.data(), buffer.size());
  struct Step {
    const char* name;
    std::size_t offset;
    std::size_t length;
    bool taken;
  };
  const Step steps[] = {
      {"empty", 10, 0, false},
      {"first", 100, 50, true},
      {"overlapping the one before", 140, 20, false},
      {"before the one before", 0, 10, false},
      {"past the end", 990, 11, false},
      {"right behind", 150, 10, true},
      {"up to the end", 900, 100, true},
  };
  P::BorrowedBytes borrowed(packet);
  for (const Step& s : steps) {
    EXPECT_EQ(borrowed.borrow(buffer.data() + s.offset, application.data(), s.length), s.taken)
        << s.name;
  }
  P::SendPiece pieces[P::BorrowedBytes::MAX_SEND_PIECES];
  // Pieces: buffer 0-100, borrowed 50, borrowed 10, buffer 160-900, borrowed 100.
  ASSERT_EQ(borrowed.sendPieces(1000, pieces), 5u);
  EXPECT_EQ(pieces[0].data, buffer.data());
  EXPECT_EQ(pieces[0].length, 100u);
  EXPECT_EQ(pieces[3].data, buffer.data() + 160);
  EXPECT_EQ(pieces[3].length, 740u);
  // A request shorter than its last hole cannot be sent around it.
  EXPECT_EQ(borrowed.sendPieces(950, pieces), 0u);
  borrowed.fill();
  EXPECT_TRUE(borrowed.empty());
  EXPECT_EQ(buffer[100], 7);
  EXPECT_EQ(buffer[159], 7);
  EXPECT_EQ(buffer[160], 0);
  EXPECT_EQ(buffer[999], 7);

  P::BorrowedBytes limited(packet);
  for (std::size_t i = 0; i < P::BorrowedBytes::MAX_PIECES; ++i) {
    EXPECT_TRUE(limited.borrow(buffer.data() + 10 * i, application.data(), 10)) << i;
  }
  EXPECT_FALSE(limited.borrow(buffer.data() + 500, application.data(), 10));
}

}  // namespace
}  // namespace Communication::Protocol
