// Bench support: the in-process peer of the fetch benchmarks. Rows of
// (INTEGER, BIGINT, VARCHAR(20), VARBINARY(16)) are laid out once; a query
// of `rows` rows is answered with its first 32 rows, every FETCHNEXT with as
// many of the next rows as it asks for (at most about 1 MB), the last reply
// with the result set closed; any other request with an empty reply. The
// replies of the last execution are kept for the benchmarks that walk them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "bench/testing/fetch_size.h"
#include "bench/testing/message_type_peer.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/testing/result_set_replies.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::testing {

inline constexpr std::int64_t MOST_FETCH_ROWS = 1000000;
inline constexpr std::int64_t FIRST_FETCH_ROWS = 32;
inline constexpr std::size_t REPLY_ROW_BYTES = 1000000;  // rows of one FETCH reply at most
// The largest reply the peer sends, and room to spare.
inline constexpr std::size_t FETCH_RECEIVE_CAPACITY = REPLY_ROW_BYTES + 65536;

// The rows, laid out once: field bytes back to back and each row's start.
struct FetchRows {
  FetchRows() {
    namespace P = Communication::Protocol;
    starts.reserve(MOST_FETCH_ROWS + 1);
    for (std::int64_t i = 0; i < MOST_FETCH_ROWS; ++i) {
      starts.push_back(bytes.size());
      bytes.push_back(1);
      P::testing::appendLE(bytes, static_cast<std::uint32_t>(i), 4);
      bytes.push_back(1);
      P::testing::appendLE(bytes, static_cast<std::uint64_t>(i) * 1000003, 8);
      const std::string name = "customer " + std::to_string(i % 100000000);
      const Bytes text = P::testing::textField(name.substr(0, 20));
      bytes.insert(bytes.end(), text.begin(), text.end());
      bytes.push_back(16);
      for (int b = 0; b < 16; ++b) bytes.push_back(static_cast<std::uint8_t>(i + b));
    }
    starts.push_back(bytes.size());
  }
  Bytes bytes;
  std::vector<std::size_t> starts;
};

inline const FetchRows& fetchRows() {
  static const FetchRows rows;
  return rows;
}

// Rows [from, from + count) of a result of `total` rows as a RESULTSET part
// in a reply of `functionCode` (after the query's metadata and result set
// id when `query`).
inline Bytes rowsReply(std::int16_t functionCode, bool query, std::int64_t from, std::int64_t count,
                       std::int64_t total) {
  namespace P = Communication::Protocol;
  const FetchRows& rows = fetchRows();
  const std::size_t begin = rows.starts[from];
  const std::size_t end = rows.starts[from + count];
  P::testing::ReplyBuilder reply(functionCode, end - begin + 4096);
  if (query) {
    reply.metadata({P::testing::columnOf(ORVEX_SQLTYPE_INT, 10, "ID"),
                    P::testing::columnOf(ORVEX_SQLTYPE_BIGINT, 19, "AMOUNT"),
                    P::testing::columnOf(ORVEX_SQLTYPE_VARCHAR1, 20, "NAME"),
                    P::testing::columnOf(ORVEX_SQLTYPE_VARBINARY, 16, "TAG")});
    reply.resultSetId(0x1001);
  }
  const bool last = from + count == total;
  std::uint8_t attributes =
      last ? P::PartAttributes::LAST_PACKET | P::PartAttributes::RESULTSET_CLOSED
           : P::PartAttributes::NEXT_PACKET;
  if (from == 0) attributes |= P::PartAttributes::FIRST_PACKET;
  reply.rows(Bytes(rows.bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                   rows.bytes.begin() + static_cast<std::ptrdiff_t>(end)),
             static_cast<std::int32_t>(count), attributes);
  return reply.bytes();
}

class FetchRowsPeer {
 public:
  // Every query has `rows` rows (at most MOST_FETCH_ROWS).
  explicit FetchRowsPeer(std::int64_t rows = MOST_FETCH_ROWS)
      : rows_(std::min(rows, MOST_FETCH_ROWS)), peer_([this](PeerConnection& c) { serve(c); }) {}
  std::uint16_t port() const { return peer_.port(); }
  std::vector<Bytes> lastReplies() {
    std::lock_guard<std::mutex> hold(mutex_);
    return replies_;
  }

 private:
  void serve(PeerConnection& c) {
    namespace P = Communication::Protocol;
    std::int64_t position = 0;
    answerByMessageType(c, [&](const Bytes& request, std::uint8_t type) {
      Bytes reply;
      if (type == static_cast<std::uint8_t>(P::MessageType::EXECUTEDIRECT)) {
        const std::int64_t first = std::min(FIRST_FETCH_ROWS, rows_);
        reply = rowsReply(5, true, 0, first, rows_);
        position = first;
        std::lock_guard<std::mutex> hold(mutex_);
        replies_.clear();
        replies_.push_back(reply);
      } else if (type == static_cast<std::uint8_t>(P::MessageType::FETCHNEXT)) {
        std::int64_t count = std::min(fetchSizeOf(request), rows_ - position);
        const FetchRows& rows = fetchRows();
        while (count > 1 && rows.starts[position + count] - rows.starts[position] > REPLY_ROW_BYTES)
          count /= 2;
        reply = rowsReply(0, false, position, count, rows_);
        position += count;
        std::lock_guard<std::mutex> hold(mutex_);
        replies_.push_back(reply);
      } else {
        reply = replyPacket(0, 0, 0);
      }
      return reply;
    });
  }

  const std::int64_t rows_;
  std::mutex mutex_;
  std::vector<Bytes> replies_;  // guarded by mutex_
  LoopbackPeer peer_;
};

}  // namespace ORVEX::testing
