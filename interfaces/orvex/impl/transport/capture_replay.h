// ORVEX::CaptureReplay: the recording of a channel's traffic into two files
// (capture) and its play-back without any network (replay), a test
// facility. docs/wire-protocol.md ("Capture files") has the file layout.
//
// The mode comes from the connect properties CAPTUREREPLAYSTATE ("capture"
// or "replay", any case; absent or empty: neither) and
// CAPTUREREPLAYTESTNAME (the files' base name, required with a state).
// Replay stands in for a server, so it is also switched on by the process:
// it needs the environment variable WYD_ORVEX_REPLAY set to "1", else the
// state is refused. Capture files are created owner-only (0600) and never
// through a symbolic link (zqt/base/fstream.h).
//
// Errors are the ERR_ORVEX_CAPTURE_REPLAY_... definitions (200002-200008).
// An object belongs to the channel that owns it and its thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/transport/connection_uri.h"
#include "zqt/base/fstream.h"
#include "zqt/base/vector.h"

namespace ORVEX {

class CaptureReplay {
 public:
  enum class Mode : std::int8_t { off = 0, capture = 1, replay = -1 };

  // The environment variable that allows replay.
  static constexpr const char* REPLAY_ENVIRONMENT = "WYD_ORVEX_REPLAY";

  explicit CaptureReplay(zqtc::allocator& allocator);
  CaptureReplay(const CaptureReplay&) = delete;
  CaptureReplay& operator=(const CaptureReplay&) = delete;

  // Reads the two properties of `uri` and opens the files; in capture mode
  // writes both headers (with `versionText`), in replay mode skips them.
  void open(const ConnectionURI& uri, const char* versionText);
  Mode mode() const noexcept { return mode_; }
  // Closes the files that are open.
  void close() noexcept;

  // Capture: one record of the send file (a request as the caller gave it,
  // or the initialization request).
  void recordRequest(const void* data, std::size_t length);
  // Capture: one record of the receive file (one read of the channel).
  void recordReply(const void* data, std::size_t length);

  // Replay: the next record of the send file, dropped.
  void skipRequest();
  // Replay: the next record of the send file compared with `packet`
  // (compareRequests); a mismatch raises
  // ERR_ORVEX_CAPTURE_REPLAY_SEND_PACKET_FAIL.
  void replayRequest(const std::uint8_t* packet, std::size_t length);
  // Replay: records of the receive file until `length` bytes are in
  // `data`; a record longer than the bytes still wanted raises
  // ERR_ORVEX_CAPTURE_REPLAY_BUFFER_SIZE_FAIL.
  void replayReply(void* data, std::size_t length);

  // True when the generated and the recorded request match: the same
  // number of segments and packet count, the same message type in each
  // segment and, for EXECUTEDIRECT and PREPARE, the same first COMMAND part.
  // A packet too short for the structure it announces is a mismatch.
  static bool compareRequests(const std::uint8_t* generated, std::size_t generatedLength,
                              const std::uint8_t* recorded, std::size_t recordedLength) noexcept;

 private:
  void writeRecord(zqtc::fstream& file, const void* data, std::size_t length);
  // The next record into `record_`.
  void readRecord(zqtc::fstream& file);
  void openForReading(zqtc::fstream& file, const zqtc::string& path);

  zqtc::allocator& allocator_;
  Mode mode_ = Mode::off;
  zqtc::fstream send_;
  zqtc::fstream receive_;
  zqtc::vector<std::uint8_t> record_;
};

}  // namespace ORVEX
