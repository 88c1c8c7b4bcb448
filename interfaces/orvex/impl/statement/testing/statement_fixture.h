// Test support for the statement: a statement on the recording
// StatementConnection (everything on one counting allocator), the words of
// the requests it sent, and a query reply built the way the server writes
// one.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/recording_statement_connection.h"
#include "interfaces/orvex/impl/protocol/packet.h"
#include "interfaces/orvex/impl/protocol/segment.h"
#include "interfaces/orvex/impl/protocol/testing/result_set_replies.h"
#include "interfaces/orvex/impl/statement/statement.h"
#include "testing_support/hex_text.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX::testing {

namespace P = Communication::Protocol;
using P::testing::Bytes;

struct StatementFixture {
  StatementFixture() : c(allocator) {
    void* block = zqtc::allocator::allocate(allocator, sizeof(Statement));
    s = new (block) Statement(c);
  }
  ~StatementFixture() {
    s->~Statement();
    zqtc::allocator::deallocate(allocator, s);
  }

  // The first segment of request `index` as words: "type T commit C
  // options O", then per part "kind:count:data" (data in hexadecimal).
  std::vector<std::string> request(std::size_t index) {
    std::vector<std::uint8_t> bytes = c.requests.at(index);
    const P::Packet packet(bytes.data(), bytes.size());
    const P::Segment segment(packet, 32);
    std::vector<std::string> words{"type " + std::to_string(segment.getMessageType()) + " commit " +
                                   std::to_string(segment.getCommit()) + " options " +
                                   std::to_string(segment.getCommandOptions())};
    for (P::PartCursor parts(segment); parts.next();) {
      const P::Part& p = parts.part();
      words.push_back(
          std::to_string(p.getPartKind()) + ":" + std::to_string(p.getArgumentCount()) + ":" +
          testing_support::upperHex(p.getData(), static_cast<std::size_t>(p.getBufferLength())));
    }
    return words;
  }
  std::string errorText() const { return s->error().getErrorText(); }

  zqtc::testing::counting_allocator allocator;
  Session::testing::RecordingStatementConnection c;
  Statement* s;
};

// A query reply (function code 5): the metadata of `columns`, result set
// id `id`, `rowCount` rows of `rows` with `attributes`.
inline Bytes queryReply(const std::vector<P::testing::ColumnSpec>& columns, std::uint64_t id,
                        const Bytes& rows, std::int32_t rowCount, std::uint8_t attributes) {
  return P::testing::ReplyBuilder(5)
      .metadata(columns)
      .resultSetId(id)
      .rows(rows, rowCount, attributes)
      .bytes();
}

}  // namespace ORVEX::testing
