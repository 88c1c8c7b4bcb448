// Bench support: a request exactly as the connection writes it, taken from
// a capture of one connection's traffic (the connection's capture mode,
// docs/wire-protocol.md "Capture files"), and its bare round trip through a
// socket channel, so that a benchmark can set what the library does for a
// request beside the channel carrying the same bytes to the same server and
// back with no library processing.
//
// captureRequest connects a connection of its own to the server in capture
// mode, runs the caller's work on it, and hands back the first request of
// the message type asked for. The copy carries session id 0 and packet count
// 0 (the server echoes both, and the channel takes a first reply for one of
// another session as not a server's): every other byte is the connection's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/testing/channel_round_trip.h"
#include "bench/testing/test_server_peer.h"
#include "interfaces/orvex/impl/protocol/packet_layout.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/orvex_connect_properties.h"
#include "testing_support/temporary_directory.h"

namespace ORVEX::testing {

// The records of a capture file: an int32 length (little-endian) and that
// many bytes each; the three header records included.
inline std::vector<Bytes> captureRecords(const std::string& path) {
  std::vector<Bytes> records;
  std::ifstream in(path, std::ios::binary);
  for (;;) {
    std::uint8_t length[4];
    if (!in.read(reinterpret_cast<char*>(length), 4)) break;
    const std::uint32_t n = Communication::Protocol::loadUInt32(length);
    Bytes record(n);
    if (n > 0 && !in.read(reinterpret_cast<char*>(record.data()), n)) break;
    records.push_back(std::move(record));
  }
  return records;
}

// The first request of `messageType` a connection logged on to the server
// on `port` as the bench user sends while `work` runs on it, session id and
// packet count set to 0; empty when none was sent (why in `why`).
inline Bytes captureRequest(std::uint16_t port, std::uint8_t messageType,
                            const std::function<void(ORVEX_Connection&)>& work, std::string& why) {
  namespace P = Communication::Protocol;
  testing_support::TemporaryDirectory directory;
  const std::string base = directory.file("capture");
  {
    ORVEX_Environment environment(GetClientRuntime());
    ORVEX_Connection* connection = environment.createConnection();
    ORVEX_ConnectProperties properties;
    properties.setProperty("CAPTUREREPLAYSTATE", "capture");
    properties.setProperty("CAPTUREREPLAYTESTNAME", base.c_str());
    const std::string host = "127.0.0.1:" + std::to_string(port);
    if (connection == nullptr ||
        connection->connect(host.c_str(), "", BENCH_USER, BENCH_PASSWORD, properties) != ORVEX_OK) {
      why = connection == nullptr ? "no connection" : connection->error().getErrorText();
      environment.releaseConnection(connection);
      return {};
    }
    work(*connection);
    connection->disconnect();
    environment.releaseConnection(connection);
  }
  constexpr std::size_t type = P::PacketHeader::SIZE + P::SegmentHeader::MESSAGE_TYPE;
  for (Bytes& record : captureRecords(base + "_send.bin")) {
    if (record.size() < P::PacketHeader::SIZE + P::SegmentHeader::SIZE) continue;
    if (record[type] != messageType) continue;
    std::fill(record.begin() + P::PacketHeader::SESSION_ID,
              record.begin() + P::PacketHeader::PACKET_COUNT + 4, std::uint8_t{0});
    return record;
  }
  why = "no request of message type " + std::to_string(messageType) + " was captured";
  return {};
}

// A socket channel to the server on loopback `port` that sends `request`
// and receives its reply, a round trip a call.
class RequestChannel {
 public:
  RequestChannel(std::uint16_t port, Bytes request)
      : channel_(uriFor(port)), request_(std::move(request)) {
    channel_->open(5000);
  }
  ~RequestChannel() { channel_->close(); }
  RequestChannel(const RequestChannel&) = delete;
  RequestChannel& operator=(const RequestChannel&) = delete;

  // One round trip; the reply's length (0: none came).
  std::size_t trip() { return channelRoundTrip(channel_, request_, storage_); }
  // The last reply's bytes.
  const std::uint8_t* reply() const { return storage_.data(); }

 private:
  Channel channel_;
  const Bytes request_;
  std::vector<std::uint8_t> storage_ = std::vector<std::uint8_t>(65536);
};

}  // namespace ORVEX::testing
