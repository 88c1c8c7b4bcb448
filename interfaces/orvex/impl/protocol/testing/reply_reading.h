// Test and fuzz support: the reading of a received reply through reply
// validation and the reply part readers, in the canonical text of
// testing/codec_bridge.py's reply commands ("valid" or "invalid", the
// packet, segment and part lines, the ERROR entries with "error-stop",
// "error-ignored", "error-missing", "flags", "sequence-info", "copy", "end"). Content lines
// of option and id parts are left out: python_codec_test checks those.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_parts.h"
#include "interfaces/orvex/impl/protocol/reply_validation.h"
#include "interfaces/orvex/impl/protocol/testing/packet_description.h"
#include "testing_support/hex_text.h"

namespace Communication::Protocol::testing {

// The lines of ERROR entries, as the bridge prints them.
class ErrorEntryLines final : public ErrorEntryVisitor {
 public:
  void visit(const ErrorEntry& e) noexcept override {
    ++count;
    text += "error " + std::to_string(e.code) + " " + std::to_string(e.position) + " " +
            std::to_string(e.level) + " " +
            (e.sqlState[0] != 0 ? testing_support::upperHex(e.sqlState, 5) : "") + " " +
            testing_support::upperHex(e.text, static_cast<std::size_t>(e.textLength)) + "\n";
  }
  std::string text;
  std::int32_t count = 0;
};

// `readErrors`: the part is the first ERROR part of an ERROR segment, the
// one whose entries the client reads ("error-ignored" for the others).
inline std::string readReplyPart(const Part& part, bool readErrors) {
  std::string out = "part kind=" + std::to_string(part.getPartKind()) +
                    " attributes=" + std::to_string(part.getPartAttributes()) +
                    " arguments=" + std::to_string(part.getArgumentCount()) + "\n";
  out += "data " + testing_support::upperHex(part.getData(), part.getReadableLength()) + "\n";
  switch (static_cast<PartKind>(part.getPartKind())) {
    case PartKind::ERROR: {
      if (!readErrors) {
        out += "error-ignored\n";
        break;
      }
      ErrorEntryLines lines;
      const bool whole = readErrorEntries(ErrorPart(part), lines);
      out += lines.text;
      if (!whole) out += "error-stop " + std::to_string(lines.count + 1) + "\n";
      break;
    }
    case PartKind::TRANSACTION_FLAGS: {
      // Option 3 absent: both starting values stay.
      bool ddlFalse = false, ddlTrue = true;
      const std::int32_t result = evaluateTransactionFlags(part, {}, ddlFalse);
      evaluateTransactionFlags(part, {}, ddlTrue);
      out += "flags " + std::to_string(result) + " " +
             (ddlFalse != ddlTrue ? "-"
              : ddlFalse          ? "1"
                                  : "0") +
             "\n";
      break;
    }
    case PartKind::STATEMENT_CONTEXT: {
      std::uint32_t length = 0;
      if (const std::uint8_t* info = findStatementSequenceInfo(part, length)) {
        out += "sequence-info " + testing_support::upperHex(info, length) + "\n";
      }
      break;
    }
    case PartKind::RESULTSET:
    case PartKind::OUTPUTPARAMETERS:
      out +=
          "copy " +
          testing_support::upperHex(part.getHeader(), PartHeader::SIZE + part.getReadableLength()) +
          "\n";
      break;
    default:
      break;
  }
  return out;
}

// Validates the `bytes` (all received) in place and reads them.
inline std::string readReply(std::vector<std::uint8_t>& bytes) {
  const Packet packet(bytes.data(), bytes.size());
  if (!validateReply(packet, bytes.size())) return "invalid\nend\n";
  std::string out = "valid\npacket session=" + std::to_string(packet.getSessionId()) +
                    " count=" + std::to_string(packet.getPacketCount()) +
                    " segments=" + std::to_string(packet.getNumberOfSegments()) + "\n";
  for (SegmentCursor segments(packet); segments.next();) {
    const Segment& s = segments.segment();
    out += "segment kind=" + std::to_string(s.getSegmentKind()) +
           " function=" + std::to_string(s.getFunctionCode()) +
           " parts=" + std::to_string(s.getNumberOfParts()) + "\n";
    const bool errorSegment = s.getSegmentKind() == static_cast<std::uint8_t>(SegmentKind::ERROR);
    const Part errors = findReplyPart(s, static_cast<std::uint8_t>(PartKind::ERROR));
    if (errorSegment && !errors.isValid()) out += "error-missing\n";
    for (PartCursor parts(s); parts.next();) {
      out += readReplyPart(parts.part(),
                           errorSegment && parts.part().getHeader() == errors.getHeader());
    }
  }
  return out + "end\n";
}

// The lines of a reading that both readReply and the bridge's reply
// commands print: the bridge's content lines of option and id parts left
// out (python_codec_test compares those).
inline std::string comparedLines(const std::string& text) {
  static const char* const kept[] = {"valid",          "invalid", "packet ", "segment ",
                                     "error",          "part ",   "data ",   "flags ",
                                     "sequence-info ", "copy ",   "end"};
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    for (const char* k : kept) {
      if (line.rfind(k, 0) == 0) {
        out += line + "\n";
        break;
      }
    }
    at = end + 1;
  }
  return out;
}

}  // namespace Communication::Protocol::testing
