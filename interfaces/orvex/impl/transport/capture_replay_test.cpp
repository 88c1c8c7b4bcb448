// Capture and replay: the refusals of the properties and files, and the
// request comparison as a table (a session captured against the test server
// and replayed: capture_replay_against_test_server_test.cpp).
#include "interfaces/orvex/impl/transport/capture_replay.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/transport/testing/channel.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"
#include "interfaces/orvex/impl/transport/testing/raised_error.h"
#include "interfaces/orvex/impl/transport/testing/test_server.h"
#include "testing_support/scoped_environment.h"
#include "testing_support/temporary_directory.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX {
namespace {

using testing::Bytes;
using testing::Channel;
using testing::raisedBy;
using testing::uriFor;

using testing_support::ScopedEnvironment;

std::string fileText(const std::string& path) { return testing_support::readWholeFile(path); }

TEST(CaptureReplayProperties, Refusals) {
  testing::TemporaryDirectory directory;
  const ScopedEnvironment allowed(CaptureReplay::REPLAY_ENVIRONMENT, "1");
  const std::string base = directory.file("t");
  std::ofstream(base + "_send.bin") << "";
  const struct {
    std::string options;
    std::int32_t code;
    std::string message;
  } rows[] = {
      {"CAPTUREREPLAYSTATE=record&CAPTUREREPLAYTESTNAME=x",
       ERR_ORVEX_CAPTURE_REPLAY_BAD_STATE_ARG().code(),
       "Capture Replay: CAPTUREREPLAYSTATE must be one of: (capture, replay)"},
      {"CAPTUREREPLAYSTATE=replay", ERR_ORVEX_CAPTURE_REPLAY_MISSING_FILE_PARAMETER().code(),
       "Capture Replay: missing CAPTUREREPLAYTESTNAME property"},
      {"CAPTUREREPLAYSTATE=replay&CAPTUREREPLAYTESTNAME=" + directory.file("none"),
       ERR_ORVEX_CAPTURE_REPLAY_FILE_DNE().code(),
       "Capture Replay: file " + directory.file("none") + "_send.bin does not exist"},
      {"CAPTUREREPLAYSTATE=replay&CAPTUREREPLAYTESTNAME=" + base,
       ERR_ORVEX_CAPTURE_REPLAY_READ_FAIL().code(), "Capture Replay: error reading binary files"},
      {"CAPTUREREPLAYSTATE=capture&CAPTUREREPLAYTESTNAME=" + directory.file("no/such/dir"),
       ERR_ORVEX_CAPTURE_REPLAY_WRITE_FAIL().code(), "Capture Replay: error writing binary files"},
  };
  for (const auto& row : rows) {
    const testing::RaisedError e = raisedBy([&] { Channel channel(uriFor(1, row.options)); });
    EXPECT_EQ(e.code, row.code) << row.options;
    EXPECT_EQ(e.message, row.message) << row.options;
  }
  // Neither state: nothing happens.
  for (const char* options : {"", "CAPTUREREPLAYSTATE=", "CAPTUREREPLAYTESTNAME=x"}) {
    Channel channel(uriFor(1, options));
    EXPECT_EQ(channel->captureMode(), CaptureReplay::Mode::off) << options;
  }
}

// A record is read as far as its file holds it: a length field that a
// damaged file got wrong is a read failure, not a reservation of its
// length (2 GB for the largest) before the read finds the file too short.
// A long record that is all there is read whole.
TEST(CaptureReplayProperties, ARecordIsReadAsFarAsItsFileHoldsIt) {
  // An allocator that refuses every block above 8 MB.
  class Bounded : public zqtc::testing::counting_allocator {
   public:
    void* allocate(std::size_t size, const void* caller) noexcept override {
      return size > (8u << 20) ? nullptr : counting_allocator::allocate(size, caller);
    }
  };
  testing::TemporaryDirectory directory;
  const ScopedEnvironment allowed(CaptureReplay::REPLAY_ENVIRONMENT, "1");
  const std::string base = directory.file("t");
  const auto record = [](std::uint32_t length, const std::string& bytes) {
    std::string out(4, '\0');
    Communication::Protocol::storeUInt32(reinterpret_cast<std::uint8_t*>(out.data()), length);
    return out + bytes;
  };
  const std::string header = record(16, std::string("Request Packets", 16)) +
                             record(4, std::string("1.0", 4)) +
                             record(14, std::string("End of Header", 14));
  const std::string longRecord(3u << 20, 'r');  // 3 MB, read in growing pieces
  const struct {
    const char* what;
    std::string receive;
    std::int32_t code;
  } rows[] = {
      {"the largest length, ten bytes there", header + record(0x7FFFFFFF, "0123456789"),
       ERR_ORVEX_CAPTURE_REPLAY_READ_FAIL().code()},
      {"a length of 1 GB, nothing there", header + record(1u << 30, ""),
       ERR_ORVEX_CAPTURE_REPLAY_READ_FAIL().code()},
      {"a 3 MB record, all there", header + record(3u << 20, longRecord), 0},
  };
  for (const auto& row : rows) {
    std::ofstream(base + "_send.bin", std::ios::binary | std::ios::trunc) << header;
    std::ofstream(base + "_recv.bin", std::ios::binary | std::ios::trunc) << row.receive;
    Bounded allocator;
    std::vector<std::uint8_t> reply(longRecord.size());
    const testing::RaisedError e = raisedBy([&] {
      const ConnectionURI uri(
          ("vexa:remote://h/CAPTUREREPLAYSTATE=replay&CAPTUREREPLAYTESTNAME=" + base).c_str(),
          allocator);
      CaptureReplay replay(allocator);
      replay.open(uri, "1.0");
      replay.replayReply(reply.data(), reply.size());
      replay.close();
    });
    EXPECT_EQ(e.code, row.code) << row.what << ": " << e.message;
    if (row.code == 0) {
      EXPECT_EQ(std::string(reply.begin(), reply.end()), longRecord) << row.what;
    }
  }
}

TEST(CaptureReplayProperties, ACaptureFileIsNeverWrittenThroughALink) {
  testing::TemporaryDirectory directory;
  const std::string target = directory.file("target");
  std::ofstream(target) << "keep";
  ASSERT_EQ(symlink(target.c_str(), directory.file("t_send.bin").c_str()), 0);
  const testing::RaisedError e = raisedBy([&] {
    Channel channel(
        uriFor(1, "CAPTUREREPLAYSTATE=capture&CAPTUREREPLAYTESTNAME=" + directory.file("t")));
  });
  EXPECT_EQ(e.code, ERR_ORVEX_CAPTURE_REPLAY_WRITE_FAIL().code());
  EXPECT_EQ(fileText(target), "keep");
}

// A request of `segments` segments of the given message types, each with a
// COMMAND part of `command` (when not empty).
Bytes request(std::int32_t count, const std::vector<std::uint8_t>& types,
              const std::string& command) {
  Bytes out(32, 0);
  Communication::Protocol::storeUInt32(out.data() + 8, static_cast<std::uint32_t>(count));
  Communication::Protocol::storeUInt16(out.data() + 20, static_cast<std::uint16_t>(types.size()));
  for (const std::uint8_t type : types) {
    Bytes segment(24, 0);
    segment[13] = type;
    if (!command.empty()) {
      Bytes part(16, 0);
      part[0] = 3;
      Communication::Protocol::storeUInt16(segment.data() + 8, 1);
      Communication::Protocol::storeUInt32(part.data() + 8,
                                           static_cast<std::uint32_t>(command.size()));
      part.insert(part.end(), command.begin(), command.end());
      part.resize(16 + Communication::Protocol::padded(command.size()), 0);
      segment.insert(segment.end(), part.begin(), part.end());
    }
    Communication::Protocol::storeUInt32(segment.data(),
                                         static_cast<std::uint32_t>(segment.size()));
    out.insert(out.end(), segment.begin(), segment.end());
  }
  return out;
}

TEST(CaptureReplayComparison, WhatARecordedRequestMustMatch) {
  const Bytes select = request(1, {2}, "select 1");
  const struct {
    const char* what;
    Bytes generated;
    Bytes recorded;
    bool match;
  } rows[] = {
      {"the same", select, select, true},
      {"another statement text", select, request(1, {2}, "select 2"), false},
      {"another statement length", select, request(1, {2}, "select 10"), false},
      {"another packet count", select, request(2, {2}, "select 1"), false},
      {"another message type", select, request(1, {3}, "select 1"), false},
      {"another segment count", select, request(1, {2, 2}, "select 1"), false},
      {"EXECUTE parts are not compared", request(1, {13}, "a"), request(1, {13}, "b"), true},
      {"PREPARE texts are", request(1, {3}, "a"), request(1, {3}, "b"), false},
      {"no COMMAND part in EXECUTEDIRECT", request(1, {2}, ""), request(1, {2}, ""), false},
      {"a recorded record too short", select, Bytes(select.begin(), select.end() - 8), false},
      {"a recorded header only", select, Bytes(select.begin(), select.begin() + 32), false},
      {"an empty record", select, Bytes(), false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CaptureReplay::compareRequests(row.generated.data(), row.generated.size(),
                                             row.recorded.data(), row.recorded.size()),
              row.match)
        << row.what;
  }
}

}  // namespace
}  // namespace ORVEX
