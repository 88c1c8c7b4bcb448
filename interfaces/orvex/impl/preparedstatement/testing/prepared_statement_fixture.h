// Test support for the prepared statement: a prepared statement on the
// recording doubles of its connection's roles (everything on one counting
// allocator), the PREPARE replies the server writes (STATEMENTID,
// PARAMETERMETADATA laid out as docs/wire-protocol.md says,
// RESULTSETMETADATA), and the words and parameter rows of the requests it
// sent.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/recording_statement_connection.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/protocol/testing/result_set_replies.h"
#include "interfaces/orvex/impl/protocol/testing/segment_words.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX::testing {

namespace P = Communication::Protocol;
using P::testing::appendLE;
using P::testing::Bytes;

// One parameter descriptor.
struct ParameterSpec {
  // Not explicit: the tables list type codes alone.
  ParameterSpec(std::uint8_t type, std::uint8_t m = 1, std::int32_t len = 20, std::int16_t frac = 0,
                std::uint8_t opts = 1, std::string n = {})
      : typeCode(type), mode(m), length(len), fraction(frac), options(opts), name(std::move(n)) {}

  std::uint8_t typeCode = 11;  // NVARCHAR
  std::uint8_t mode = 1;       // IN
  std::int32_t length = 20;
  std::int16_t fraction = 0;
  std::uint8_t options = 1;  // nullable
  std::string name;
};

// The data of a PARAMETERMETADATA part: the descriptors, then the names.
inline Bytes parameterMetadata(const std::vector<ParameterSpec>& parameters) {
  Bytes descriptors;
  Bytes names;
  for (const ParameterSpec& p : parameters) {
    descriptors.push_back(p.options);
    descriptors.push_back(p.typeCode);
    descriptors.push_back(p.mode);
    descriptors.push_back(0);
    std::uint32_t name = 0xFFFFFFFF;
    if (!p.name.empty()) {
      name = static_cast<std::uint32_t>(names.size());
      const Bytes header = P::testing::lengthHeader(static_cast<std::uint32_t>(p.name.size()));
      names.insert(names.end(), header.begin(), header.end());
      names.insert(names.end(), p.name.begin(), p.name.end());
    }
    appendLE(descriptors, name, 4);
    appendLE(descriptors, static_cast<std::uint32_t>(p.length), 4);
    appendLE(descriptors, static_cast<std::uint16_t>(p.fraction), 2);
    appendLE(descriptors, 0, 2);
  }
  descriptors.insert(descriptors.end(), names.begin(), names.end());
  return descriptors;
}

// A PREPARE reply of function code `functionCode` for statement `id`.
inline Bytes prepareReply(std::int16_t functionCode, std::uint64_t id,
                          const std::vector<ParameterSpec>& parameters,
                          const std::vector<P::testing::ColumnSpec>& columns = {}) {
  P::testing::ReplyBuilder reply(functionCode);
  reply.part(P::PartKind::STATEMENTID, P::testing::idBytes(id), 1);
  if (!parameters.empty()) {
    reply.part(P::PartKind::PARAMETERMETADATA, parameterMetadata(parameters),
               static_cast<std::int32_t>(parameters.size()));
  }
  if (!columns.empty()) reply.metadata(columns);
  return reply.bytes();
}

// A ROWSAFFECTED part's data: one count per row.
inline Bytes rowCounts(const std::vector<std::int32_t>& counts) {
  Bytes data;
  for (const std::int32_t c : counts) appendLE(data, static_cast<std::uint32_t>(c), 4);
  return data;
}

struct PreparedStatementFixture {
  PreparedStatementFixture() : c(allocator) { s = make(); }
  ~PreparedStatementFixture() { release(s); }

  PreparedStatement* make() {
    void* block = zqtc::allocator::allocate(allocator, sizeof(PreparedStatement));
    return new (block) PreparedStatement(c.roles());
  }
  void release(PreparedStatement*& statement) {
    if (statement == nullptr) return;
    statement->~PreparedStatement();
    zqtc::allocator::deallocate(allocator, statement);
    statement = nullptr;
  }

  // Prepares `sql` against the scripted `reply`.
  ORVEX_Retcode prepare(const char* sql, const Bytes& reply) {
    c.replies.push_back(reply);
    return s->prepare(sql, -3, ORVEX_StringEncodingType::UTF8);
  }
  // The first segment of request `index` as words (segment_words.h).
  std::vector<std::string> request(std::size_t index) const {
    return P::testing::firstSegmentWords(c.requests.at(index));
  }
  // The PARAMETERS word ("32:rows:hex") of request `index`; "" without one.
  std::string parameters(std::size_t index) const {
    for (const std::string& word : request(index)) {
      if (word.rfind("32:", 0) == 0) return word;
    }
    return "";
  }
  std::string errorText() const { return s->error().getErrorText(); }

  zqtc::testing::counting_allocator allocator;
  Session::testing::RecordingStatementConnection c;
  PreparedStatement* s;
};

}  // namespace ORVEX::testing
