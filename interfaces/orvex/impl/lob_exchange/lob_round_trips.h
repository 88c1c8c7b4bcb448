// The LOB round trips of a logical connection, on the physical connection
// the LOB's locator came from:
//
// * READLOB (message type 16, one READLOB REQUEST part of the ReadLOB's
//   prepared entry); the reply stays in the caller's packet for the
//   update step.
// * FINDLOB (message type 18, one FINDLOB REQUEST entry); its reply holds
//   the 0-based offset of the first match, or -1.
// * readThroughChunks: the transfer loop of a read. The transfer is run;
//   while it asks for data (ORVEX_NEED_DATA) one READLOB round trip runs
//   and its reply is applied to the host's ReadLOBs, and the transfer runs
//   again, reading the chunk where the reply holds it. A reply that brings no data while the same data is asked for
//   again ends the loop with runtime error 151, so that no reply, however
//   malformed, makes it run without end. Any failure drops the ReadLOB's
//   chunk.
//
// Every call runs under the connection's API mutex; errors go to the
// item's list.
//
// The library orvex_lob_exchange (interfaces/orvex/impl/lob_exchange/) holds the LOB round trips of
// a logical connection: READLOB and FINDLOB on the physical connection of the locator, the loop
// that fetches chunks while a transfer asks for them (a reply that brings nothing for what is asked
// again ends it), the connection's host of its kept-alive LOBs (KeepAliveLOBHost, the store
// orvex_connection owns once it is handed over), and what every host of readable values does alike:
// the value's ReadLOB found or made from its descriptor and filed, the handle host types, the
// encoding of a search pattern (lob_value_reads.h).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/lob/lob_hosts.h"
#include "interfaces/orvex/impl/lob/lob_item.h"
#include "interfaces/orvex/impl/lob/read_lob.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/retcode.h"

namespace ORVEX {

// The request flags of the LOB round trips.
inline constexpr std::uint32_t LOB_REQUEST_FLAGS = 0x42;

ORVEX_Retcode readLOBRoundTrip(const Session::ItemRoles& connection, ReadLOB& lob,
                               ReplyPacket& reply, const LOBItem& item) noexcept;

// Searches `pattern` (`length` bytes; converted from `encoding` to CESU-8,
// or sent as it is when `binary`) from the 1-based `start`: ORVEX_OK with
// the 1-based `found`, ORVEX_NO_DATA_FOUND without a match, ORVEX_OVERFLOW
// for a position beyond a signed 64-bit one, else the failure.
ORVEX_Retcode findLOBRoundTrip(const Session::ItemRoles& connection, const ReadLOB& lob,
                               const void* pattern, std::int64_t length, std::int32_t encoding,
                               bool binary, std::int64_t start, const LOBItem& item,
                               std::int64_t& found) noexcept;

// One READLOB round trip into `reply` and the update of `host` (`single`:
// only `lob`); the chunk of `lob` is borrowed from the reply, which the
// caller keeps until `lob` kept or dropped it.
ORVEX_Retcode fetchNextChunk(const Session::ItemRoles& connection, ReadLOBHost& host, ReadLOB& lob,
                             bool single, const LOBItem& item, ReplyPacket& reply) noexcept;

template <class Transfer>
ORVEX_Retcode readThroughChunks(const Session::ItemRoles& connection, ReadLOBHost& host,
                                ReadLOB& lob, bool single, const LOBItem& item,
                                Transfer&& transfer) noexcept {
  lob.setPacketSize(connection.requests.packetSize());
  bool emptyReply = false;
  std::int64_t askedBefore = 0;
  // The reply of the last round trip, whose chunk the transfer reads in
  // place: what it leaves unread is kept before the reply goes.
  ReplyPacket reply;
  for (;;) {
    const ORVEX_Retcode rc = transfer();
    if (rc != ORVEX_NEED_DATA) {
      lob.keepChunk();
      return rc;
    }
    lob.dropBorrowedChunk();
    reply.release();
    if (emptyReply && lob.getNextChunkPosition() == askedBefore) {
      item.setRuntimeError(RuntimeError::NO_LOB_DATA_RECEIVED,
                           static_cast<std::int32_t>(lob.getRow()), lob.getColumn(),
                           static_cast<std::int32_t>(lob.getNextChunkPosition()),
                           lob.getNextChunkSize());
      lob.clearData();
      return ORVEX_NOT_OK;
    }
    askedBefore = lob.getNextChunkPosition();
    if (fetchNextChunk(connection, host, lob, single, item, reply) != ORVEX_OK) {
      lob.clearData();
      return ORVEX_NOT_OK;
    }
    emptyReply = lob.getChunkSize() == 0;
  }
}

}  // namespace ORVEX
