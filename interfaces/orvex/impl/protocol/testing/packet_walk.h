// Test and fuzz support: reads a received packet the way the library's
// readers can, with every reader of this layer over every part whatever its
// kind (options, lines, length indicators, ERROR entries, ids, metadata
// extensions, connect option getters, fixed-offset getters), and returns the
// first layout fault. No reader may look past the buffer, whatever the bytes.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/connect_options_part.h"
#include "interfaces/orvex/impl/protocol/context_option_parts.h"
#include "interfaces/orvex/impl/protocol/error_part.h"
#include "interfaces/orvex/impl/protocol/id_list_parts.h"
#include "interfaces/orvex/impl/protocol/itab_parts.h"
#include "interfaces/orvex/impl/protocol/metadata_parts.h"
#include "interfaces/orvex/impl/protocol/multi_line_options_part.h"
#include "interfaces/orvex/impl/protocol/options_part.h"
#include "interfaces/orvex/impl/protocol/packet.h"
#include "interfaces/orvex/impl/protocol/segment.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"

namespace Communication::Protocol::testing {

// Folds what the readers give into a value the optimiser must keep.
struct ReadSink {
  std::uint64_t sum = 0;
  void take(std::uint64_t v) { sum = sum * 31 + v; }
  void take(const std::uint8_t* p, std::int64_t n) {
    if (p == nullptr || n <= 0) return;
    take(p[0]);
    take(p[n - 1]);
  }
};

inline void readOptionValues(const OptionValuePart& o, ReadSink& sink) {
  sink.take(o.getOptionKeyByte());
  sink.take(o.getOptionType());
  sink.take(static_cast<std::uint32_t>(o.getInt()));
  sink.take(static_cast<std::uint64_t>(o.getBigInt()));
  sink.take(o.getBoolean());
  std::int16_t length = 0;
  const std::uint8_t* text = o.getString(length);
  sink.take(text, length);
}

inline void readPart(const Part& part, ReadSink& sink) {
  const std::uint32_t length = part.getReadableLength();
  sink.take(part.getData(), length);
  for (std::uint32_t at : {0u, 1u, length / 2, length - 1, length, length + 1}) {
    sink.take(part.getInt1(at));
    sink.take(static_cast<std::uint16_t>(part.getInt2(at)));
    sink.take(static_cast<std::uint32_t>(part.getInt4(at)));
    sink.take(static_cast<std::uint64_t>(part.getInt8(at)));
    sink.take(part.getDataAt(at) != nullptr);
  }
  // Single-line options: at most one step per option.
  OptionsPartBase options(part);
  for (std::uint32_t steps = 0; steps <= length; ++steps) {
    readOptionValues(options, sink);
    if (options.nextOption() != PartStatus::OK) break;
  }
  // Lines of options.
  MultiLineOptionsPartBase lines(part);
  for (std::uint32_t steps = 0; steps <= length; ++steps) {
    readOptionValues(lines, sink);
    const std::int32_t status = lines.nextOption();
    if (status == PartStatus::NO_DATA) {
      if (lines.nextLine() != PartStatus::OK) break;
    } else if (status != PartStatus::OK) {
      break;
    }
  }
  // Length-indicated fields, back to back.
  std::uint32_t position = 0;
  for (std::uint32_t steps = 0; steps <= length; ++steps) {
    std::int32_t valueLength = 0;
    const std::uint32_t before = position;
    const std::uint8_t* value = part.getLengthIndicatedData(position, valueLength);
    sink.take(value, valueLength);
    if (position == before) break;
  }
  // ERROR entries.
  ErrorPart errors(part);
  std::uint64_t offset = 0;
  ErrorEntry entry;
  for (std::uint32_t steps = 0; steps <= length && offset < length; ++steps) {
    if (!errors.getError(static_cast<std::uint32_t>(offset), entry, offset)) break;
    sink.take(entry.text, entry.textLength);
    sink.take(entry.sqlState, 5);
  }
  // Ids.
  WriteLOBReplyPart ids(part);
  std::int64_t id = 0;
  for (std::uint32_t steps = 0; steps <= length / 8; ++steps) {
    if (ids.getLOBID(id) == PartStatus::OK) sink.take(static_cast<std::uint64_t>(id));
    if (ids.nextLOBID() != PartStatus::OK) break;
  }
  // Metadata extensions.
  ResultSetMetaDataPart columns(part);
  columns.setExtensionPresent(true);
  columns.scanColumnEntries();
  sink.take(columns.getExtensionEnd());
  ParameterMetadataPart parameters(part);
  parameters.setExtensionPresent(true);
  parameters.scanParameterEntries();
  sink.take(parameters.getExtensionEnd());
  // Typed getters.
  ConnectOptionsPart connect(part);
  std::int32_t connectionId = 0;
  sink.take(static_cast<std::uint32_t>(connect.getConnectionID(connectionId)));
  sink.take(static_cast<std::uint32_t>(connect.getDataFormatVersion()));
  sink.take(static_cast<std::uint32_t>(connect.getEndianness()));
  sink.take(connect.getQueryTimeoutSupported());
  std::int16_t textLength = 0;
  const std::uint8_t* version = connect.getFullVersionString(textLength);
  sink.take(version, textLength);
  ResultSetOptionPart resultSet(part);
  std::int64_t stamp = 0;
  sink.take(static_cast<std::uint32_t>(resultSet.getLastRefreshTimestamp(stamp)));
  ChunkPartItab chunk(part);
  std::uint8_t copy[16];
  sink.take(static_cast<std::uint32_t>(chunk.copyChunkData(copy, 0, sizeof copy)));
  std::int32_t parameterLength = 0;
  const std::uint8_t* tableData = TableParameterPart(part).getParameterData(parameterLength);
  sink.take(tableData, parameterLength);
}

// The first layout fault of the packet (NONE for a sound frame); `sink`
// receives what the readers read.
inline LayoutFault walkPacket(const Packet& packet, ReadSink& sink) {
  SegmentCursor segments(packet);
  while (segments.next()) {
    const Segment& s = segments.segment();
    sink.take(s.getSegmentKind());
    sink.take(static_cast<std::uint16_t>(s.getFunctionCode()));
    PartCursor parts(s);
    while (parts.next()) readPart(parts.part(), sink);
    if (parts.fault() != LayoutFault::NONE) return parts.fault();
  }
  return segments.fault();
}

}  // namespace Communication::Protocol::testing
