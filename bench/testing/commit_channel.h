// Bench support: the bare round trip of a COMMIT request (commit_request.h)
// through a socket channel to a server, the baseline of the benchmarks that
// go through the connection to the same server.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/testing/channel_round_trip.h"
#include "bench/testing/commit_request.h"

namespace ORVEX::testing {

class CommitChannel {
 public:
  // Opens the channel to the server on loopback `port` and takes one round
  // trip, so that answered() tells whether the server answers the request
  // as it answers a commit (not with a refusal) before trips are timed.
  explicit CommitChannel(std::uint16_t port) : channel_(uriFor(port)) {
    channel_->open(5000);
    answered_ = isCommitReply(storage_.data(), channelRoundTrip(channel_, request_, storage_));
  }
  ~CommitChannel() { channel_->close(); }
  CommitChannel(const CommitChannel&) = delete;
  CommitChannel& operator=(const CommitChannel&) = delete;

  bool answered() const { return answered_; }
  // One round trip; false when no reply came.
  bool trip() { return channelRoundTrip(channel_, request_, storage_) >= 56; }

 private:
  Channel channel_;
  const Bytes request_ = commitRequest();
  std::vector<std::uint8_t> storage_ = std::vector<std::uint8_t>(4096);
  bool answered_ = false;
};

}  // namespace ORVEX::testing
