// Test support: the canonical text of a packet as the views read it, the
// same text testing/codec_bridge.py prints for the test server's codec (its
// header lists the lines). Walks with the segment and part cursors and adds
// "fault: ..." when the layout is refused.
#pragma once

#include <cstdint>
#include <string>

#include "interfaces/orvex/impl/protocol/error_part.h"
#include "interfaces/orvex/impl/protocol/multi_line_options_part.h"
#include "interfaces/orvex/impl/protocol/options_part.h"
#include "interfaces/orvex/impl/protocol/packet.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/segment.h"
#include "testing_support/hex_text.h"

namespace Communication::Protocol::testing {

inline std::string optionLine(const OptionValuePart& o) {
  const std::uint8_t type = o.getOptionType();
  std::string value;
  const std::uint32_t at = o.getPosition() + 2;
  switch (static_cast<OptionType>(type)) {
    case OptionType::TINYINT:
      value = std::to_string(o.getInt1(at));
      break;
    case OptionType::INT:
      value = std::to_string(o.getInt());
      break;
    case OptionType::BIGINT:
      value = std::to_string(o.getBigInt());
      break;
    case OptionType::DOUBLE:
      value = o.getDataAt(at + 8) != nullptr ? testing_support::upperHex(o.getData() + at, 8) : "?";
      break;
    case OptionType::BOOLEAN:
      value = o.getBoolean() ? "1" : "0";
      break;
    default: {
      std::int16_t length = 0;
      const std::uint8_t* bytes = o.getString(length);
      value = testing_support::upperHex(bytes, static_cast<std::size_t>(length));
    }
  }
  return "option " + std::to_string(o.getOptionKeyByte()) + " " + std::to_string(type) + " " +
         value + "\n";
}

inline bool isSingleLineKind(std::uint8_t kind) {
  for (int k : {27, 29, 34, 38, 39, 42, 43, 44, 64, 67, 68, 69, 70}) {
    if (kind == k) return true;
  }
  return false;
}
inline bool isMultiLineKind(std::uint8_t kind) {
  return kind == 15 || kind == 72 || kind == 73 || kind == 74;
}
inline bool isIdListKind(std::uint8_t kind) {
  return kind == 10 || kind == 13 || kind == 30 || kind == 75;
}

inline std::string describePart(const Part& part) {
  const std::int32_t count = part.getArgumentCount();
  std::string out = "part kind=" + std::to_string(part.getPartKind()) +
                    " attributes=" + std::to_string(part.getPartAttributes()) +
                    " arguments=" + std::to_string(count) + "\n";
  out += "data " + testing_support::upperHex(part.getData(), part.getReadableLength()) + "\n";
  const std::uint8_t kind = part.getPartKind();
  if (isSingleLineKind(kind)) {
    OptionsPartBase options(part);
    for (std::int32_t n = 0; n < count; ++n) {
      out += optionLine(options);
      if (n + 1 < count && options.nextOption() != PartStatus::OK) break;
    }
  } else if (isMultiLineKind(kind)) {
    MultiLineOptionsPartBase lines(part);
    for (std::int32_t line = 1; line <= count; ++line) {
      out += "line " + std::to_string(line) + "\n";
      for (std::int32_t k = 0; k < lines.getLineOptionCount(); ++k) {
        out += optionLine(lines);
        lines.nextOption();
      }
      if (line < count && lines.nextLine() != PartStatus::OK) break;
    }
  } else if (kind == static_cast<std::uint8_t>(PartKind::ERROR)) {
    ErrorPart errors(part);
    std::uint64_t offset = 0;
    ErrorEntry e;
    for (std::int32_t n = 0; n < count && offset < errors.getReadableLength(); ++n) {
      if (!errors.getError(static_cast<std::uint32_t>(offset), e, offset)) break;
      out += "error " + std::to_string(e.code) + " " + std::to_string(e.position) + " " +
             std::to_string(e.level) + " " +
             (e.sqlState[0] != 0 ? testing_support::upperHex(e.sqlState, 5) : "") + " " +
             testing_support::upperHex(e.text, static_cast<std::size_t>(e.textLength)) + "\n";
    }
  } else if (isIdListKind(kind)) {
    for (std::int32_t n = 0; n < count; ++n) {
      out += "id " +
             std::to_string(
                 static_cast<std::uint64_t>(part.getInt8(8 * static_cast<std::uint32_t>(n)))) +
             "\n";
    }
  } else if (kind == static_cast<std::uint8_t>(PartKind::READLOB_REQUEST)) {
    for (std::uint32_t n = 0; n < static_cast<std::uint32_t>(count); ++n) {
      out += "readlob " + std::to_string(static_cast<std::uint64_t>(part.getInt8(24 * n))) + " " +
             std::to_string(part.getInt8(24 * n + 8)) + " " +
             std::to_string(part.getInt4(24 * n + 16)) + "\n";
    }
  } else if (kind == static_cast<std::uint8_t>(PartKind::FINDLOB_REQUEST)) {
    for (std::uint32_t n = 0; n < static_cast<std::uint32_t>(count); ++n) {
      const std::uint32_t at = 280 * n;
      const auto length = static_cast<std::uint32_t>(part.getInt4(at + 16));
      out += "findlob " + std::to_string(static_cast<std::uint64_t>(part.getInt8(at))) + " " +
             std::to_string(part.getInt8(at + 8)) + " " +
             (part.getDataAt(at + 20 + length) != nullptr
                  ? testing_support::upperHex(part.getData() + at + 20, length)
                  : "?") +
             "\n";
    }
  }
  return out;
}

// The content lines that codec_bridge.py's contents-request and
// contents-reply add: the pairs of CLIENT INFO and SESSION VARIABLE parts
// ("pair KEY VALUE", VALUE NULL for the NULL indicator) and the int32 of
// FETCHSIZE and OUTPUT STREAM RESULT.
inline std::string describePartContents(const Part& part) {
  std::string out = describePart(part);
  const std::uint8_t kind = part.getPartKind();
  if (kind == 57 || kind == 71) {
    std::uint32_t position = 0;
    for (std::int32_t n = 0; n < part.getArgumentCount(); ++n) {
      std::int32_t keyLength = 0;
      std::int32_t valueLength = 0;
      const std::uint8_t* key = part.getLengthIndicatedData(position, keyLength);
      const std::uint8_t* value = part.getLengthIndicatedData(position, valueLength);
      out +=
          "pair " +
          testing_support::upperHex(key, static_cast<std::size_t>(keyLength > 0 ? keyLength : 0)) +
          " " +
          (valueLength < 0
               ? std::string("NULL")
               : testing_support::upperHex(value, static_cast<std::size_t>(valueLength))) +
          "\n";
    }
  } else if (kind == 45 || kind == 59) {
    out += "int32 " + std::to_string(part.getInt4(0)) + "\n";
  }
  return out;
}

// The number of session parts at the front of a request segment: SESSION
// CONTEXT, STATEMENT CONTEXT, DROP STATEMENT ID, CLIENT INFO, PROFILE, each
// at most once and in this order (the "session-parts N" line).
inline int countSessionParts(const Segment& segment) {
  const std::uint8_t order[] = {34, 39, 75, 57, 38};
  std::size_t next = 0;
  int count = 0;
  PartCursor parts(segment);
  while (parts.next()) {
    std::size_t k = next;
    while (k < sizeof order && order[k] != parts.part().getPartKind()) ++k;
    if (k == sizeof order) break;
    next = k + 1;
    ++count;
  }
  return count;
}

// The description of the packet in `packet`; `request` selects the request
// form of the segment lines, `contents` the lines of the contents-request
// and contents-reply commands.
inline std::string describePacket(const Packet& packet, bool request, bool contents = false) {
  std::string out = "packet session=" + std::to_string(packet.getSessionId()) +
                    " count=" + std::to_string(packet.getPacketCount()) +
                    " segments=" + std::to_string(packet.getNumberOfSegments()) + "\n";
  SegmentCursor segments(packet);
  while (segments.next()) {
    const Segment& s = segments.segment();
    if (request) {
      out += "segment kind=" + std::to_string(s.getSegmentKind()) +
             " type=" + std::to_string(s.getMessageType()) +
             " commit=" + std::to_string(s.getCommit()) +
             " options=" + std::to_string(s.getCommandOptions());
    } else {
      out += "segment kind=" + std::to_string(s.getSegmentKind()) +
             " function=" + std::to_string(s.getFunctionCode());
    }
    out += " parts=" + std::to_string(s.getNumberOfParts()) + "\n";
    if (request && contents) out += "session-parts " + std::to_string(countSessionParts(s)) + "\n";
    PartCursor parts(s);
    while (parts.next())
      out += contents ? describePartContents(parts.part()) : describePart(parts.part());
    if (parts.fault() != LayoutFault::NONE) {
      out += std::string("fault: ") + layoutFaultText(parts.fault()) + "\n";
    }
  }
  if (segments.fault() != LayoutFault::NONE) {
    out += std::string("fault: ") + layoutFaultText(segments.fault()) + "\n";
  }
  return out;
}

}  // namespace Communication::Protocol::testing
