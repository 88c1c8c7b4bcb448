// Test support of the split array execution: a recording connection whose
// physical connections are the volumes of the locations (location volume v
// is physical connection v; the primary is connection 1), a prepared
// statement on it prepared against a reply with a partitioning tree, and
// the rows of the requests each physical connection was sent.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/partitioning/testing/partition_info_writer.h"
#include "interfaces/orvex/impl/preparedstatement/testing/prepared_statement_fixture.h"

namespace ORVEX::testing {

class VolumeRoutingConnection : public Session::testing::RecordingStatementConnection {
 public:
  explicit VolumeRoutingConnection(zqtc::allocator& a) : RecordingStatementConnection(a) {}
  std::int32_t selectPhysicalConnection(StatementLocations locations, std::uint32_t& index,
                                        bool update, Error& e) override {
    (void)RecordingStatementConnection::selectPhysicalConnection(locations, index, update, e);
    return primaryId;
  }
  std::int32_t selectPhysicalConnection(SiteTypeVolumeId location, bool update,
                                        Error& e) override {
    (void)RecordingStatementConnection::selectPhysicalConnection(location, update, e);
    return static_cast<std::int32_t>(location.volumeId);
  }
  bool getAllPhysicalConnections(ConnectionIdSet& ids, StatementLocations locations, bool update,
                                 Error& e) override {
    (void)RecordingStatementConnection::getAllPhysicalConnections(ids, locations, update, e);
    ids.clear();
    for (const SiteTypeVolumeId& l : locations) ids.insert(static_cast<std::int32_t>(l.volumeId));
    return !ids.empty();
  }
};

struct SplitBatchFixture {
  SplitBatchFixture() : c(allocator) {
    void* block = zqtc::allocator::allocate(allocator, sizeof(PreparedStatement));
    s = new (block) PreparedStatement(c.roles());
  }
  ~SplitBatchFixture() {
    s->~PreparedStatement();
    zqtc::allocator::deallocate(allocator, s);
  }

  // Prepares an INSERT of (INTEGER, NVARCHAR(10000)) whose reply carries the
  // partition information `info` (one part per node).
  ORVEX_Retcode prepare(const std::vector<std::vector<std::uint8_t>>& info) {
    P::testing::ReplyBuilder reply(2);
    reply.part(P::PartKind::STATEMENTID, P::testing::idBytes(77), 1);
    reply.part(P::PartKind::PARAMETERMETADATA, parameterMetadata({{3}, {11, 1, 10000}}), 2);
    for (const auto& node : info) reply.part(P::PartKind::PARTITION_INFO, node, 1);
    c.replies.push_back(reply.bytes());
    return s->prepare("INSERT INTO T VALUES (?, ?)", -3, ORVEX_StringEncodingType::UTF8);
  }
  // Binds `keys` and `texts` column-wise as the statement's rows.
  void bind(const std::vector<std::int32_t>& keys, const std::vector<std::string>& texts) {
    keyValues = keys;
    textValues.assign(texts.size() * 8, 0);
    textLengths.clear();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      std::memcpy(textValues.data() + i * 8, texts[i].data(), texts[i].size());
      textLengths.push_back(static_cast<std::int64_t>(texts[i].size()));
    }
    ASSERT_EQ(s->setBatchSize(static_cast<std::uint32_t>(keys.size())), ORVEX_OK);
    ASSERT_EQ(s->bindParameter(1, ORVEX_HOSTTYPE_INT4, keyValues.data(), nullptr, 4, 38, 32767,
                               false),
              ORVEX_OK);
    ASSERT_EQ(s->bindParameter(2, ORVEX_HOSTTYPE_ASCII, textValues.data(), textLengths.data(), 8,
                               38, 32767, false),
              ORVEX_OK);
  }
  // A reply of `counts` row counts (error entries as the double scripts
  // them).
  static std::vector<std::uint8_t> rowsReply(const std::vector<std::int32_t>& counts) {
    P::testing::ReplyBuilder reply(2);
    reply.part(P::PartKind::ROWSAFFECTED, rowCounts(counts),
               static_cast<std::int32_t>(counts.size()));
    return reply.bytes();
  }
  // A PREPARE reply of statement `id` (a re-prepare on another connection).
  static std::vector<std::uint8_t> reprepareReply(std::uint64_t id) {
    P::testing::ReplyBuilder reply(2);
    reply.part(P::PartKind::STATEMENTID, P::testing::idBytes(id), 1);
    return reply.bytes();
  }
  // The number of rows of each EXECUTE request sent, by connection, in the
  // order sent ("1:4 2:6").
  std::string executes() const {
    std::string out;
    std::size_t request = 0;
    for (const std::string& call : c.calls) {
      if (call.rfind("sqlasend ", 0) == 0 || call.rfind("sqlaexecute ", 0) == 0) {
        const std::string id = call.substr(call.find(' ') + 1, call.find(" type") - call.find(' ') - 1);
        const bool batch = call.rfind("sqlasend ", 0) == 0;
        if (batch) {
          for (const std::string& word : P::testing::firstSegmentWords(c.requests.at(request))) {
            if (word.rfind("32:", 0) == 0) {
              const std::string rows = word.substr(3, word.find(':', 3) - 3);
              out += (out.empty() ? "" : " ") + id + ":" + rows;
            }
          }
        }
        ++request;
      }
    }
    return out;
  }
  std::vector<std::int32_t> rowStatus() const {
    return std::vector<std::int32_t>(s->getRowStatus(), s->getRowStatus() + s->getRowArraySize());
  }

  zqtc::testing::counting_allocator allocator;
  VolumeRoutingConnection c;
  PreparedStatement* s;
  std::vector<std::int32_t> keyValues;
  std::vector<char> textValues;
  std::vector<std::int64_t> textLengths;
};

}  // namespace ORVEX::testing
