// Test support for the result set classes: a statement double
// (ResultSetOwner) on the doubles of the connection's item roles, column
// translators made from column specs the way the statement makes them,
// chunks of hand-built RESULTSET parts and result sets over them.
// Everything lives on one counting allocator, so that a test can check
// that nothing is left.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/connection/testing/recording_item_connection.h"
#include "interfaces/orvex/impl/protocol/metadata_parts.h"
#include "interfaces/orvex/impl/protocol/packet.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/segment.h"
#include "interfaces/orvex/impl/protocol/testing/result_set_replies.h"
#include "interfaces/orvex/impl/resultset/cursor_attributes.h"
#include "interfaces/orvex/impl/resultset/fetch_chunk.h"
#include "interfaces/orvex/impl/resultset/fetch_info.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/result_set_owner.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/resultset/translator_array.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/orvex/impl/translators/translator_factory.h"
#include "interfaces/orvex/impl/translators/translator_item.h"
#include "interfaces/orvex/sql_type.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX::testing {

namespace P = Communication::Protocol;
using P::testing::Bytes;
using P::testing::ColumnSpec;

// The statement as its result sets see it.
class OwnerDouble final : public ResultSetOwner, public ConnectionItem {
 public:
  explicit OwnerDouble(zqtc::allocator& allocator)
      : connection(allocator),
        cursorName("SQLCURS_1", ORVEX_StringEncodingType::Ascii,
                   zqtc::allocator::get_malloc_allocator()) {}

  const Session::ItemRoles& ownerConnection() noexcept override { return roles; }
  const ConnectionItem& ownerItem() const noexcept override { return *this; }
  const EncodedString& ownerCursorName() const noexcept override { return cursorName; }
  bool ownerReconnected() const noexcept override { return reconnected; }
  std::uint32_t ownerQueryTimeout() const noexcept override { return queryTimeout; }
  void countInOwner(std::size_t index, std::uint64_t n) noexcept override { counters[index] += n; }
  ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return nullptr; }

  Session::testing::RecordingItemConnection connection;
  Session::ItemRoles roles{connection.roles()};
  EncodedString cursorName;
  bool reconnected = false;
  std::uint32_t queryTimeout = 0;
  std::uint64_t counters[41] = {};
};

// Rows of an INT column and a VARCHAR1 column: `from` to `to`, each "row "
// and its number.
inline const std::vector<ColumnSpec>& intTextColumns() {
  static const std::vector<ColumnSpec> columns = {
      P::testing::columnOf(ORVEX_SQLTYPE_INT, 10, "N"),
      P::testing::columnOf(ORVEX_SQLTYPE_VARCHAR1, 20, "TEXT"),
  };
  return columns;
}
inline Bytes intTextRows(std::int32_t from, std::int32_t to) {
  Bytes out;
  for (std::int32_t i = from; i <= to; ++i) {
    out = P::testing::concat(
        {out, P::testing::intField(i), P::testing::textField("row " + std::to_string(i))});
  }
  return out;
}
// A FETCH reply with the rows `from` to `to` of intTextRows.
inline Bytes fetchReplyOf(std::int32_t from, std::int32_t to, std::uint8_t attributes) {
  return P::testing::ReplyBuilder(0).rows(intTextRows(from, to), to - from + 1, attributes).bytes();
}

// The INT of column 1 of the current row of `r`; -1 when it cannot be
// read.
inline std::int32_t firstNumberOf(ResultSet& r) {
  std::int32_t value = -1;
  std::int64_t indicator = 0;
  RowSet* rowSet = r.getRowSet();
  if (rowSet == nullptr || rowSet->getObject(1, &value, 4, ORVEX_HOSTTYPE_INT4, &indicator, false,
                                             nullptr, -1, false) != ORVEX_OK) {
    return -1;
  }
  return value;
}

// What a FETCH request asks: its message type, FETCHSIZE and the position
// of its FETCHOPTIONS (0 without).
struct FetchRequest {
  std::int32_t type = 0;
  std::int32_t size = 0;
  std::int64_t position = 0;
  bool operator==(const FetchRequest&) const = default;
};
inline FetchRequest fetchRequestOf(std::vector<std::uint8_t> bytes) {
  const P::Packet packet(bytes.data(), bytes.size());
  const P::Segment segment(packet, P::PacketHeader::SIZE);
  FetchRequest request;
  request.type = segment.getMessageType();
  for (P::PartCursor parts(segment); parts.next();) {
    const P::Part& part = parts.part();
    if (part.getPartKind() == P::partKindCode(P::PartKind::FETCHSIZE)) {
      request.size = part.getInt4(0);
    } else if (part.getPartKind() == P::partKindCode(P::PartKind::FETCHOPTIONS)) {
      request.position = part.getInt8(static_cast<std::uint32_t>(part.getBufferLength() - 8));
    }
  }
  return request;
}
inline std::ostream& operator<<(std::ostream& out, const FetchRequest& r) {
  return out << "{type " << r.type << " size " << r.size << " position " << r.position << '}';
}

struct ResultSetFixture {
  ResultSetFixture() : owner(allocator), translatorError(allocator) {}

  // A new translator array (on the connection's allocator) for `specs`:
  // translators of the translator base with each column's metadata and LOB
  // flag, so that a result set of any column types can be read whether or
  // not its translator class is built (the value path reads only the
  // metadata). Null when a column cannot be described.
  TranslatorArray* columns(const std::vector<ColumnSpec>& specs) {
    void* block = zqtc::allocator::allocate(allocator, sizeof(TranslatorArray));
    auto* array = new (block) TranslatorArray(allocator);
    const Conversion::TranslatorItem item(owner, translatorError, allocator, translatorSettings);
    std::uint32_t index = 0;
    for (const ColumnSpec& spec : specs) {
      Conversion::ParameterMetaData m;
      m.typeCode = spec.typeCode;
      m.length = spec.length;
      m.fraction = spec.fraction;
      m.mode = Conversion::PARAMETER_MODE_OUT;
      Conversion::TranslatorRef translator(nullptr, Conversion::TranslatorDeleter(allocator));
      if (lobTranslators && Conversion::isLOBTypeCode(spec.typeCode)) {
        translator = Conversion::createColumnTranslator(++index, m, item);
      } else {
        void* t = zqtc::allocator::allocate(allocator, sizeof(Conversion::Translator));
        translator.reset(new (t) Conversion::Translator(++index, m, item));
      }
      translator->setLOBColumn(Conversion::isLOBTypeCode(spec.typeCode));
      if (!array->addTranslator(std::move(translator))) {
        destroyColumns(array);
        return nullptr;
      }
    }
    return array;
  }
  void destroyColumns(TranslatorArray* array) {
    array->~TranslatorArray();
    zqtc::allocator::deallocate(allocator, array);
  }
  // A fetch info of cursor `id` on physical connection
  // `physicalConnection` over `array` (owned by it).
  FetchInfo* fetchInfo(TranslatorArray* array, std::uint64_t id = 7) {
    return fetchInfoIn(zqtc::allocator::allocate(allocator, sizeof(FetchInfo)), array, id);
  }
  // The same in the room of a result set's block (ResultSet::newBlock).
  FetchInfo* fetchInfoInBlock(void* block, TranslatorArray* array, std::uint64_t id = 7) {
    return fetchInfoIn(ResultSet::fetchInfoRoom(block), array, id);
  }
  // A RESULTSET part of `rows` rows with `data` and `attributes`, as a part
  // view of its own buffer (kept by the fixture).
  P::Part rowsPart(const Bytes& data, std::int32_t rows, std::uint8_t attributes) {
    parts.emplace_back(data.size(), data, rows);
    P::Part part = parts.back().part();
    part.getHeader()[0] = P::partKindCode(P::PartKind::RESULTSET);
    part.setPartAttributes(attributes);
    return part;
  }
  // A result set as the statement makes it from a query reply: its fetch
  // info over `specs` and the first chunk of `rows` rows of `data`.
  ResultSet* resultSet(const std::vector<ColumnSpec>& specs, const Bytes& data, std::int32_t rows,
                       std::uint8_t attributes,
                       std::int32_t resultSetType = RESULT_SET_FORWARD_ONLY,
                       std::int32_t holdability = HOLD_CURSORS_OVER_COMMIT,
                       std::uint32_t maxRows = 0) {
    void* block = ResultSet::newBlock(owner.connection);
    FetchInfo* info = fetchInfoInBlock(block, columns(specs));
    const bool rowNotFound = (attributes & P::PartAttributes::ROW_NOT_FOUND) != 0;
    FetchChunk* chunk = nullptr;
    if (!rowNotFound) {
      chunk = FetchChunk::create(owner, FetchChunk::FIRST_ROWS, 1, rowsPart(data, rows, attributes),
                                 1, maxRows, -1, nullptr, info, resultSetType);
    }
    return new (block)
        ResultSet(owner, info, chunk, resultSetType, CONCUR_READ_ONLY, maxRows, rowNotFound,
                  (attributes & P::PartAttributes::RESULTSET_CLOSED) != 0, holdability,
                  owner.connection.transactionNumber, cachedView, false, nullptr, 0);
  }
  void destroy(ResultSet* r) {
    r->drop();
    r->~ResultSet();
    ResultSet::freeBlock(owner.connection, r);
  }

  // A fetch info of cursor `id` over `array` built at `room`.
  FetchInfo* fetchInfoIn(void* room, TranslatorArray* array, std::uint64_t id) {
    Session::ResultSetId key;
    for (int i = 0; i < 8; ++i) key.bytes[i] = static_cast<std::uint8_t>(id >> (8 * i));
    key.connectionId = physicalConnection;
    return new (room) FetchInfo(owner, key, array, false);
  }

  zqtc::testing::counting_allocator allocator;
  // The physical connection the result sets made from here on came from.
  std::int32_t physicalConnection = 1;
  OwnerDouble owner;
  Conversion::ConnectionSettings translatorSettings;
  Error translatorError;
  std::vector<P::testing::PartBuffer> parts;
  // The cached-view values of the results made from here on.
  ResultSet::CachedView cachedView;
  // LOB columns get the LOB translator (else the translator base).
  bool lobTranslators = false;
};

}  // namespace ORVEX::testing
