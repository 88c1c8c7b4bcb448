// Test support: the header fields of a packet named by path, as the test
// server names a broken field (testserver/calder_testserver/protocol/
// broken.py, whose field names these are):
//
//   varpart_length                     a field of the packet header
//   segment[1].length                  a field of the second segment's header
//   segment[0].part[1].buffer_length   a field of that segment's second part
//
// A path is resolved by walking the packet as it stands, by the segment
// lengths and the parts' buffer lengths padded to 8: a test that breaks
// several fields patches the deeper ones first. Fields are little-endian,
// as in every received reply.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "interfaces/orvex/impl/protocol/packet_layout.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"

namespace Communication::Protocol::testing {

// Where a field lies: its offset in the packet and its width in bytes.
struct FieldAt {
  std::size_t offset = 0;
  int width = 0;
};

namespace field_path_detail {

struct Field {
  const char* name;
  std::size_t offset;
  int width;
};

inline constexpr Field PACKET_FIELDS[] = {
    {"session_id", PacketHeader::SESSION_ID, 8},
    {"packet_count", PacketHeader::PACKET_COUNT, 4},
    {"varpart_length", PacketHeader::VARPART_LENGTH, 4},
    {"varpart_size", PacketHeader::VARPART_SIZE, 4},
    {"segment_count", PacketHeader::NUMBER_OF_SEGMENTS, 2},
    {"packet_options", PacketHeader::PACKET_OPTIONS, 1},
    {"reserved_23", PacketHeader::RESERVED, 1},
    {"compressed_varpart_length", PacketHeader::COMPRESSED_VARPART_LENGTH, 4},
    {"reserved_28", PacketHeader::RESERVED_TAIL, 4},
};
inline constexpr Field SEGMENT_FIELDS[] = {
    {"length", SegmentHeader::SEGMENT_LENGTH, 4},
    {"offset", SegmentHeader::SEGMENT_OFFSET, 4},
    {"part_count", SegmentHeader::NUMBER_OF_PARTS, 2},
    {"number", SegmentHeader::SEGMENT_NUMBER, 2},
    {"kind", SegmentHeader::SEGMENT_KIND, 1},
    {"message_type", SegmentHeader::MESSAGE_TYPE, 1},
    {"reserved_13", SegmentHeader::MESSAGE_TYPE, 1},  // the same byte in replies
    {"commit", SegmentHeader::COMMIT, 1},
    {"command_options", SegmentHeader::COMMAND_OPTIONS, 1},
    {"function_code", SegmentHeader::FUNCTION_CODE, 2},
    {"reserved_16", SegmentHeader::RESERVED, 8},
};
inline constexpr Field PART_FIELDS[] = {
    {"kind", PartHeader::PART_KIND, 1},
    {"attributes", PartHeader::PART_ATTRIBUTES, 1},
    {"argument_count", PartHeader::ARGUMENT_COUNT, 2},
    {"big_argument_count", PartHeader::BIG_ARGUMENT_COUNT, 4},
    {"buffer_length", PartHeader::BUFFER_LENGTH, 4},
    {"buffer_size", PartHeader::BUFFER_SIZE, 4},
};

// The little-endian signed 32-bit value at `at`, or 0 when it lies outside.
inline std::int64_t int32At(const Bytes& bytes, std::size_t at) {
  if (at + 4 > bytes.size()) return 0;
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | bytes[at + static_cast<std::size_t>(i)];
  return static_cast<std::int32_t>(v);
}

// Reads "name[index]." from `rest`; false when `rest` does not begin so.
inline bool takeIndex(std::string& rest, const std::string& name, std::size_t& index) {
  const std::string open = name + "[";
  if (rest.compare(0, open.size(), open) != 0) return false;
  char* end = nullptr;
  index = std::strtoul(rest.c_str() + open.size(), &end, 10);
  if (end == nullptr || end[0] != ']' || end[1] != '.') return false;
  rest = end + 2;
  return true;
}

template <std::size_t N>
FieldAt named(const Field (&table)[N], std::size_t base, const std::string& name) {
  for (const Field& f : table) {
    if (name == f.name) return FieldAt{base + f.offset, f.width};
  }
  return FieldAt{};
}

}  // namespace field_path_detail

// The field `path` names in `bytes`; a test failure, and width 0, when it
// names none or the field lies outside the bytes.
inline FieldAt locateField(const Bytes& bytes, const std::string& path) {
  using namespace field_path_detail;
  std::string rest = path;
  std::size_t segment = 0;
  FieldAt field;
  if (!takeIndex(rest, "segment", segment)) {
    field = named(PACKET_FIELDS, 0, rest);
  } else {
    std::size_t at = PacketHeader::SIZE;
    for (std::size_t i = 0; i < segment; ++i) {
      at += static_cast<std::size_t>(int32At(bytes, at + SegmentHeader::SEGMENT_LENGTH));
    }
    std::size_t part = 0;
    if (!takeIndex(rest, "part", part)) {
      field = named(SEGMENT_FIELDS, at, rest);
    } else {
      at += SegmentHeader::SIZE;
      for (std::size_t i = 0; i < part; ++i) {
        at += PartHeader::SIZE +
              padded(static_cast<std::uint64_t>(int32At(bytes, at + PartHeader::BUFFER_LENGTH)));
      }
      field = named(PART_FIELDS, at, rest);
    }
  }
  if (field.width == 0 || field.offset + static_cast<std::size_t>(field.width) > bytes.size()) {
    ADD_FAILURE() << "no field " << path << " in the " << bytes.size() << "-byte packet";
    return FieldAt{};
  }
  return field;
}

// Sets the field `path` names to `value`, given in the field's signed or
// unsigned range.
inline void patchField(Bytes& bytes, const std::string& path, std::int64_t value) {
  const FieldAt field = locateField(bytes, path);
  if (field.width != 0) patchField(bytes, field.offset, field.width, value);
}

}  // namespace Communication::Protocol::testing
