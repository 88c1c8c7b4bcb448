// Test support for the statement: a statement on the recording doubles of
// its connection's roles (everything on one counting allocator), the words of
// the requests it sent, and a query reply built the way the server writes
// one.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/recording_statement_connection.h"
#include "interfaces/orvex/impl/protocol/testing/result_set_replies.h"
#include "interfaces/orvex/impl/protocol/testing/segment_words.h"
#include "interfaces/orvex/impl/statement/statement.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX::testing {

namespace P = Communication::Protocol;
using P::testing::Bytes;

struct StatementFixture {
  StatementFixture() : c(allocator) {
    void* block = zqtc::allocator::allocate(allocator, sizeof(Statement));
    s = new (block) Statement(c.roles());
  }
  ~StatementFixture() {
    s->~Statement();
    zqtc::allocator::deallocate(allocator, s);
  }

  // The first segment of request `index` as words (segment_words.h).
  std::vector<std::string> request(std::size_t index) {
    return P::testing::firstSegmentWords(c.requests.at(index));
  }
  std::string errorText() const { return s->error().getErrorText(); }

  zqtc::testing::counting_allocator allocator;
  Session::testing::RecordingStatementConnection c;
  Statement* s;
};

// The row status array of `s`, one entry per row of its row array.
inline std::vector<std::int32_t> rowStatus(Statement& s) {
  return std::vector<std::int32_t>(s.getRowStatus(), s.getRowStatus() + s.getRowArraySize());
}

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
