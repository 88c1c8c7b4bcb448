#include "interfaces/orvex/impl/transport/capture_replay.h"

#include <algorithm>
#include <cstring>

#include "basisclient/environment.h"
#include "basisclient/text.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/protocol/packet_layout.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"

namespace ORVEX {

namespace {

using Communication::Protocol::loadInt32;
using Communication::Protocol::loadUInt16;
using Communication::Protocol::loadUInt32;
using Communication::Protocol::PacketHeader;
using Communication::Protocol::PartHeader;
using Communication::Protocol::SegmentHeader;

constexpr char SEND_TITLE[] = "Request Packets";
constexpr char RECEIVE_TITLE[] = "Reply Packets";
constexpr char END_OF_HEADER[] = "End of Header";
constexpr std::uint8_t EXECUTEDIRECT = 2;
constexpr std::uint8_t PREPARE = 3;
constexpr std::uint8_t COMMAND = 3;
// A record longer than this is no record of a channel (the largest packet
// is 2**31 - 1 bytes).
constexpr std::uint32_t RECORD_LIMIT = 0x7FFFFFFF;
// The bytes of a record read first; each later read doubles the record.
constexpr std::size_t FIRST_PIECE = 4096;

[[noreturn]] void raise(const zqtc::error_definition& definition) {
  zqtc::raise_exception(zqtc::exception(__FILE__, __LINE__, definition));
}

// The first COMMAND part of the segment at `segment` (length `length`):
// its data and buffer length; false when there is none or it does not fit.
bool firstCommand(const std::uint8_t* segment, std::size_t length, const std::uint8_t*& data,
                  std::int32_t& size) noexcept {
  const std::uint32_t parts = loadUInt16(segment + SegmentHeader::NUMBER_OF_PARTS);
  std::size_t at = SegmentHeader::SIZE;
  for (std::uint32_t i = 0; i < parts; ++i) {
    if (length < at + PartHeader::SIZE) return false;
    const std::int32_t bufferLength = loadInt32(segment + at + PartHeader::BUFFER_LENGTH);
    if (bufferLength < 0 ||
        length - at - PartHeader::SIZE < static_cast<std::size_t>(bufferLength)) {
      return false;
    }
    if (segment[at + PartHeader::PART_KIND] == COMMAND) {
      data = segment + at + PartHeader::SIZE;
      size = bufferLength;
      return true;
    }
    at += PartHeader::SIZE +
          Communication::Protocol::padded(static_cast<std::uint64_t>(bufferLength));
  }
  return false;
}

}  // namespace

CaptureReplay::CaptureReplay(zqtc::allocator& allocator)
    : allocator_(allocator), send_(allocator), receive_(allocator), record_(allocator) {}

void CaptureReplay::open(const ConnectionURI& uri, const char* versionText) {
  const zqtc::string* state = uri.getProperty("CAPTUREREPLAYSTATE");
  if (state == nullptr || state->empty()) return;
  const bool capture = Basis::strcasecmp(state->c_str(), "capture") == 0;
  const bool replay = Basis::strcasecmp(state->c_str(), "replay") == 0;
  if (!capture && !replay) raise(ERR_ORVEX_CAPTURE_REPLAY_BAD_STATE_ARG());
  if (replay) {
    const char* allowed = Basis::getenv(REPLAY_ENVIRONMENT, nullptr);
    if (allowed == nullptr || std::strcmp(allowed, "1") != 0) {
      zqtc::exception e(__FILE__, __LINE__, ERR_ORVEX_CAPTURE_REPLAY_BAD_STATE_ARG());
      // An unnamed argument: the message reads "...(capture, replay). Replay
      // needs ...", with no parameter name shown.
      e << zqtc::msgarg_text("", "Replay needs the environment variable WYD_ORVEX_REPLAY=1");
      zqtc::raise_exception(e);
    }
  }
  const zqtc::string* name = uri.getProperty("CAPTUREREPLAYTESTNAME");
  if (name == nullptr) raise(ERR_ORVEX_CAPTURE_REPLAY_MISSING_FILE_PARAMETER());
  zqtc::string sendPath(*name, allocator_);
  sendPath.append("_send.bin");
  zqtc::string receivePath(*name, allocator_);
  receivePath.append("_recv.bin");
  if (capture) {
    mode_ = Mode::capture;
    const zqtc::ios_base::openmode writing =
        zqtc::ios_base::out | zqtc::ios_base::binary | zqtc::ios_base::trunc;
    send_.open(sendPath.c_str(), writing);
    receive_.open(receivePath.c_str(), writing);
    if (!send_.is_open() || !receive_.is_open()) raise(ERR_ORVEX_CAPTURE_REPLAY_WRITE_FAIL());
    writeRecord(send_, SEND_TITLE, sizeof SEND_TITLE);
    writeRecord(send_, versionText, std::strlen(versionText) + 1);
    writeRecord(send_, END_OF_HEADER, sizeof END_OF_HEADER);
    writeRecord(receive_, RECEIVE_TITLE, sizeof RECEIVE_TITLE);
    writeRecord(receive_, versionText, std::strlen(versionText) + 1);
    writeRecord(receive_, END_OF_HEADER, sizeof END_OF_HEADER);
    return;
  }
  mode_ = Mode::replay;
  openForReading(send_, sendPath);
  openForReading(receive_, receivePath);
}

void CaptureReplay::openForReading(zqtc::fstream& file, const zqtc::string& path) {
  file.open(path.c_str(), zqtc::ios_base::in | zqtc::ios_base::binary);
  if (!file.is_open()) {
    zqtc::exception e(__FILE__, __LINE__, ERR_ORVEX_CAPTURE_REPLAY_FILE_DNE());
    e << zqtc::msgarg_text("filename", path.c_str());
    zqtc::raise_exception(e);
  }
  for (;;) {
    readRecord(file);
    if (record_.size() == sizeof END_OF_HEADER &&
        std::memcmp(record_.data(), END_OF_HEADER, sizeof END_OF_HEADER) == 0) {
      break;
    }
  }
  record_.clear();
}

void CaptureReplay::close() noexcept {
  try {
    if (send_.is_open()) send_.close();
    if (receive_.is_open()) receive_.close();
  } catch (...) {
  }
}

void CaptureReplay::writeRecord(zqtc::fstream& file, const void* data, std::size_t length) {
  const std::uint8_t prefix[4] = {
      static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
      static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
  file.write(reinterpret_cast<const char*>(prefix), 4);
  file.write(static_cast<const char*>(data), static_cast<zqtc::streamsize>(length));
  file.flush();
  if (!file.good() || !file.is_open()) raise(ERR_ORVEX_CAPTURE_REPLAY_WRITE_FAIL());
}

void CaptureReplay::readRecord(zqtc::fstream& file) {
  std::uint8_t prefix[4];
  if (!file.is_open() || !file.read(reinterpret_cast<char*>(prefix), 4).good()) {
    raise(ERR_ORVEX_CAPTURE_REPLAY_READ_FAIL());
  }
  const std::uint32_t length = loadUInt32(prefix);
  if (length > RECORD_LIMIT) raise(ERR_ORVEX_CAPTURE_REPLAY_READ_FAIL());
  // The record grows by what the file holds, each piece as long as what
  // was read before it: a length field that a damaged file got wrong
  // reserves no more than twice the file's bytes (not 2 GB up front).
  record_.clear();
  while (record_.size() < length) {
    const std::size_t got = record_.size();
    const std::size_t piece = std::min<std::size_t>(length - got, std::max(got, FIRST_PIECE));
    record_.resize(got + piece);
    if (!file.read(reinterpret_cast<char*>(record_.data() + got),
                   static_cast<zqtc::streamsize>(piece))
             .good()) {
      raise(ERR_ORVEX_CAPTURE_REPLAY_READ_FAIL());
    }
  }
}

void CaptureReplay::recordRequest(const void* data, std::size_t length) {
  writeRecord(send_, data, length);
}

void CaptureReplay::recordReply(const void* data, std::size_t length) {
  writeRecord(receive_, data, length);
}

void CaptureReplay::skipRequest() { readRecord(send_); }

void CaptureReplay::replayRequest(const std::uint8_t* packet, std::size_t length) {
  readRecord(send_);
  if (!compareRequests(packet, length, record_.data(), record_.size())) {
    raise(ERR_ORVEX_CAPTURE_REPLAY_SEND_PACKET_FAIL());
  }
}

void CaptureReplay::replayReply(void* data, std::size_t length) {
  auto* out = static_cast<std::uint8_t*>(data);
  std::size_t got = 0;
  while (got < length) {
    readRecord(receive_);
    if (record_.size() > length - got) raise(ERR_ORVEX_CAPTURE_REPLAY_BUFFER_SIZE_FAIL());
    if (!record_.empty()) std::memcpy(out + got, record_.data(), record_.size());
    got += record_.size();
  }
}

bool CaptureReplay::compareRequests(const std::uint8_t* generated, std::size_t generatedLength,
                                    const std::uint8_t* recorded,
                                    std::size_t recordedLength) noexcept {
  if (generatedLength < PacketHeader::SIZE || recordedLength < PacketHeader::SIZE) return false;
  const std::uint32_t segments = loadUInt16(generated + PacketHeader::NUMBER_OF_SEGMENTS);
  if (segments != loadUInt16(recorded + PacketHeader::NUMBER_OF_SEGMENTS)) return false;
  if (loadUInt32(generated + PacketHeader::PACKET_COUNT) !=
      loadUInt32(recorded + PacketHeader::PACKET_COUNT)) {
    return false;
  }
  std::size_t atGenerated = PacketHeader::SIZE;
  std::size_t atRecorded = PacketHeader::SIZE;
  for (std::uint32_t i = 0; i < segments; ++i) {
    if (generatedLength - atGenerated < SegmentHeader::SIZE ||
        recordedLength - atRecorded < SegmentHeader::SIZE) {
      return false;
    }
    const std::uint8_t* a = generated + atGenerated;
    const std::uint8_t* b = recorded + atRecorded;
    const std::int32_t lengthA = loadInt32(a + SegmentHeader::SEGMENT_LENGTH);
    const std::int32_t lengthB = loadInt32(b + SegmentHeader::SEGMENT_LENGTH);
    if (lengthA < static_cast<std::int32_t>(SegmentHeader::SIZE) ||
        lengthB < static_cast<std::int32_t>(SegmentHeader::SIZE) ||
        static_cast<std::size_t>(lengthA) > generatedLength - atGenerated ||
        static_cast<std::size_t>(lengthB) > recordedLength - atRecorded) {
      return false;
    }
    const std::uint8_t type = a[SegmentHeader::MESSAGE_TYPE];
    if (type != b[SegmentHeader::MESSAGE_TYPE]) return false;
    if (type == EXECUTEDIRECT || type == PREPARE) {
      const std::uint8_t* commandA = nullptr;
      const std::uint8_t* commandB = nullptr;
      std::int32_t sizeA = 0;
      std::int32_t sizeB = 0;
      if (!firstCommand(a, static_cast<std::size_t>(lengthA), commandA, sizeA) ||
          !firstCommand(b, static_cast<std::size_t>(lengthB), commandB, sizeB) || sizeA != sizeB ||
          std::memcmp(commandA, commandB, static_cast<std::size_t>(sizeA)) != 0) {
        return false;
      }
    }
    atGenerated += static_cast<std::size_t>(lengthA);
    atRecorded += static_cast<std::size_t>(lengthB);
  }
  return true;
}

}  // namespace ORVEX
