// Test support: the pieces of query and FETCH replies as the server writes
// them (docs/wire-protocol.md, "Column values" and "Result sets"): column
// descriptors with their name area, row fields, and a reply builder that
// adds whole parts of given bytes to one RETURN segment.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/protocol/metadata_parts.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol::testing {

// One column of a RESULTSETMETADATA part; empty names are written as
// "no name".
struct ColumnSpec {
  std::uint8_t typeCode = 9;
  std::int32_t length = 0;
  std::int16_t fraction = 0;
  std::string column;
  std::string table;
  std::string schema;
  std::string label;
  std::uint8_t options = ColumnDescriptor::NULLABLE;
};

// A nullable column of `typeCode` and `length` named `name`, no table.
inline ColumnSpec columnOf(std::uint8_t typeCode, std::int32_t length, std::string name = "") {
  ColumnSpec c;
  c.typeCode = typeCode;
  c.length = length;
  c.column = std::move(name);
  return c;
}

inline void appendLE(Bytes& out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The value length header for n bytes, in its shortest form.
inline Bytes lengthHeader(std::uint32_t n) {
  Bytes out;
  if (n <= 245) {
    out.push_back(static_cast<std::uint8_t>(n));
  } else if (n <= 0xFFFF) {
    out.push_back(246);
    appendLE(out, n, 2);
  } else {
    out.push_back(247);
    appendLE(out, n, 4);
  }
  return out;
}

// The data of a RESULTSETMETADATA part: the descriptors, with `extension`
// one flag byte 0 per descriptor, then the names in descriptor order
// (table, schema, column, label), each referenced by its offset.
inline Bytes columnMetadata(const std::vector<ColumnSpec>& columns, bool extension = false) {
  Bytes descriptors;
  Bytes names;
  auto name = [&names](const std::string& text) -> std::uint32_t {
    if (text.empty()) return ColumnDescriptor::NO_NAME;
    const auto at = static_cast<std::uint32_t>(names.size());
    const Bytes header = lengthHeader(static_cast<std::uint32_t>(text.size()));
    names.insert(names.end(), header.begin(), header.end());
    names.insert(names.end(), text.begin(), text.end());
    return at;
  };
  for (const ColumnSpec& c : columns) {
    descriptors.push_back(c.options);
    descriptors.push_back(c.typeCode);
    appendLE(descriptors, static_cast<std::uint16_t>(c.fraction), 2);
    appendLE(descriptors, static_cast<std::uint32_t>(c.length), 4);
    appendLE(descriptors, name(c.table), 4);
    appendLE(descriptors, name(c.schema), 4);
    appendLE(descriptors, name(c.column), 4);
    appendLE(descriptors, name(c.label), 4);
  }
  if (extension) descriptors.insert(descriptors.end(), columns.size(), 0);
  descriptors.insert(descriptors.end(), names.begin(), names.end());
  return descriptors;
}

// Row fields.
inline Bytes textField(const std::string& text) {
  Bytes out = lengthHeader(static_cast<std::uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  return out;
}
inline Bytes nullField() { return Bytes{255}; }
// An INT field: flag byte 1 and the value; NULL is the flag byte 0.
inline Bytes intField(std::int32_t value) {
  Bytes out{1};
  appendLE(out, static_cast<std::uint32_t>(value), 4);
  return out;
}
inline Bytes concat(std::initializer_list<Bytes> pieces) {
  Bytes out;
  for (const Bytes& p : pieces) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// An 8-byte result set id as the RESULTSETID part carries it.
inline Bytes idBytes(std::uint64_t id) {
  Bytes out;
  appendLE(out, id, 8);
  return out;
}
// One BIGINT option: id, type 4, the value.
inline Bytes bigIntOption(std::uint8_t id, std::int64_t value) {
  Bytes out{id, 4};
  appendLE(out, static_cast<std::uint64_t>(value), 8);
  return out;
}

// A reply of one segment of kind `kind` (2 RETURN) and function code
// `functionCode`, whose parts are added with their bytes as they stand.
class ReplyBuilder {
 public:
  explicit ReplyBuilder(std::int16_t functionCode, std::size_t bufferSize = 1 << 16,
                        std::uint8_t kind = 2)
      : builder_(bufferSize), segment_(builder_.addReplySegment(kind, functionCode)) {}

  ReplyBuilder& part(PartKind kind, const Bytes& data, std::int32_t arguments,
                     std::uint8_t attributes = 0) {
    Part p = builder_.addPart(segment_, static_cast<std::uint8_t>(kind));
    p.setArgumentCount(arguments);
    p.setPartAttributes(attributes);
    p.addData(data.data(), static_cast<std::uint32_t>(data.size()));
    builder_.closePart(segment_, p);
    return *this;
  }
  ReplyBuilder& metadata(const std::vector<ColumnSpec>& columns) {
    return part(PartKind::RESULTSETMETADATA, columnMetadata(columns),
                static_cast<std::int32_t>(columns.size()));
  }
  ReplyBuilder& resultSetId(std::uint64_t id) {
    return part(PartKind::RESULTSETID, idBytes(id), 1);
  }
  ReplyBuilder& rows(const Bytes& data, std::int32_t count, std::uint8_t attributes) {
    return part(PartKind::RESULTSET, data, count, attributes);
  }
  ReplyBuilder& rowsAffected(std::int32_t count) {
    Bytes data;
    appendLE(data, static_cast<std::uint32_t>(count), 4);
    return part(PartKind::ROWSAFFECTED, data, 1);
  }

  // The finished reply's bytes.
  Bytes bytes() {
    builder_.finishReply();
    return builder_.bytes();
  }

 private:
  PacketBuilder builder_;
  Segment segment_;
};

}  // namespace Communication::Protocol::testing
