// The internal-table handles as an application uses them, against the test
// server through the exported interface alone: executeItab makes the
// writer a prepared INSERT hands out (the same handle until the next
// prepare, execute or executeItab), the unsupported shared-memory forms,
// close, and a write after close refused on the statement before anything
// is sent; tables of integer, fixed-width character and string fields
// written in chunks of several sizes and read back through a prepared
// query in chunks of several memory and fetch sizes, the chunks built and
// taken apart here as an application does (docs/wire-protocol.md,
// "Internal tables"); a query whose LOB parameter is larger than a request,
// or bound as a handle the application fills. One server for the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/statement_interface/testing/test_server_system_suite.h"
#include "interfaces/orvex/orvex.h"

namespace ORVEX {
namespace {

constexpr auto kItabTextEncoding = ORVEX_StringEncodingType::UTF8;

using ItabHandlesAgainstTheServer = testing::ConnectedTestServerSystemSuite;

TEST_F(ItabHandlesAgainstTheServer, WriterHandleLivesUntilTheNextPrepare) {
  ORVEX_Statement* s = connection_->createStatement();
  ASSERT_EQ(s->execute("CREATE TABLE IT (K INTEGER)", kItabTextEncoding), ORVEX_OK)
      << s->error().getErrorText();
  connection_->releaseStatement(s);
  ORVEX_PreparedStatement* p = connection_->createPreparedStatement();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->prepare("INSERT INTO IT VALUES (?)", kItabTextEncoding), ORVEX_OK)
      << p->error().getErrorText();
  EXPECT_EQ(p->getItabWriter(), nullptr);

  std::vector<std::uint8_t> memory(256, 0);
  ItabFieldDescriptor field{0, 8, 0, 4, 0, 0};
  ORVEX_ItabDescriptor table{4, 0, nullptr, nullptr, nullptr, &field, 1, {}};
  ORVEX_ShmDescriptor shm{1, 0, memory.data(), 0, memory.size(), 0, 0};
  ExecuteModifyParamData_v0_0 record{0, 0, &table, &shm};
  ASSERT_EQ(p->executeItab(&record, false), ORVEX_OK) << p->error().getErrorText();
  ORVEX_ItabWriter* w = p->getItabWriter();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(p->getItabWriter(), w);
  EXPECT_EQ(p->getItabReader(), nullptr);  // leaves the writer's handle alone
  EXPECT_EQ(w->write(shm), ORVEX_NOT_OK);
  EXPECT_EQ(w->getServerProcessingTime(), 0);
  w->close();
  EXPECT_EQ(w->write(), ORVEX_NOT_OK);
  EXPECT_EQ(p->error().getErrorCode(), -10688) << p->error().getErrorText();

  ASSERT_EQ(p->prepare("INSERT INTO IT VALUES (?)", kItabTextEncoding), ORVEX_OK);
  EXPECT_EQ(p->getItabWriter(), nullptr);
  EXPECT_EQ(w->write(), ORVEX_NOT_OK);  // a handle that is gone
  connection_->releaseStatement(p);
}

// One row of the test table (K INTEGER, N NVARCHAR(10), S NVARCHAR(200)):
// fields INT at 0, NCHAR of 10 units at 4, STRING at 24; 32 bytes a row.
struct ItabRow {
  std::int32_t k;
  std::u16string n;
  std::u16string s;
  bool sNull = false;
  bool operator==(const ItabRow&) const = default;
};
constexpr std::int32_t kRowSize = 32;
constexpr std::uint8_t INT_FIELD = 3;
constexpr std::uint8_t NCHAR_FIELD = 10;
constexpr std::uint8_t STRING_FIELD = 29;

void putLE(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint64_t getLE(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

ItabRow rowNumber(std::int32_t i) {
  ItabRow r{i, u"n" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)), {}, false};
  if (i % 11 == 3) {
    r.sNull = true;
  } else {
    for (std::int32_t k = 0; k < i % 17; ++k)
      r.s += static_cast<char16_t>(k % 5 == 4 ? 0xE9 : u'x');
  }
  return r;
}

// A chunk of `rows` into `memory`: header, table, strings at the next 8.
void writeChunk(std::vector<std::uint8_t>& memory, const std::vector<ItabRow>& rows, bool complete) {
  std::vector<std::uint8_t> strings;
  const std::size_t table = 64;
  const std::size_t tableLength = rows.size() * kRowSize;
  std::fill(memory.begin(), memory.end(), 0);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::size_t at = table + r * kRowSize;
    putLE(memory, at, static_cast<std::uint32_t>(rows[r].k), 4);
    for (std::size_t u = 0; u < 10; ++u) {
      putLE(memory, at + 4 + 2 * u, u < rows[r].n.size() ? rows[r].n[u] : u' ', 2);
    }
    putLE(memory, at + 24, strings.size(), 4);
    putLE(memory, at + 28, rows[r].sNull ? 0xFFFFFFFFu : rows[r].s.size(), 4);
    for (const char16_t c : rows[r].s) {
      strings.push_back(static_cast<std::uint8_t>(c));
      strings.push_back(static_cast<std::uint8_t>(c >> 8));
    }
  }
  const std::size_t stringOffset =
      strings.empty() ? 0 : (table + tableLength + 7) & ~std::size_t{7};
  putLE(memory, 0, rows.size(), 4);
  memory[4] = 1;
  memory[5] = complete ? 1 : 0;
  putLE(memory, 8, table, 8);
  putLE(memory, 16, tableLength, 8);
  putLE(memory, 24, stringOffset, 8);
  putLE(memory, 32, strings.size(), 8);
  putLE(memory, 40, strings.size(), 8);
  if (!strings.empty()) std::memcpy(memory.data() + stringOffset, strings.data(), strings.size());
}

// The rows of the chunk in `memory`.
std::vector<ItabRow> readChunk(const std::vector<std::uint8_t>& memory) {
  const std::uint8_t* m = memory.data();
  const auto count = static_cast<std::size_t>(getLE(m, 4));
  const std::size_t table = getLE(m + 8, 8);
  const std::size_t strings = getLE(m + 24, 8);
  std::vector<ItabRow> rows;
  for (std::size_t r = 0; r < count; ++r) {
    const std::uint8_t* at = m + table + r * kRowSize;
    ItabRow row{static_cast<std::int32_t>(getLE(at, 4)), {}, {}, false};
    for (int u = 0; u < 10; ++u) row.n += static_cast<char16_t>(getLE(at + 4 + 2 * u, 2));
    while (!row.n.empty() && row.n.back() == u' ') row.n.pop_back();
    const auto length = static_cast<std::int32_t>(getLE(at + 28, 4));
    row.sNull = length == -1;
    for (std::int32_t u = 0; u < length; ++u) {
      row.s += static_cast<char16_t>(
          getLE(m + strings + getLE(at + 24, 4) + 2 * static_cast<std::size_t>(u), 2));
    }
    rows.push_back(row);
  }
  return rows;
}

TEST_F(ItabHandlesAgainstTheServer, TablesWrittenAndReadBackInChunksOfEverySize) {
  ORVEX_Statement* s = connection_->createStatement();
  ASSERT_EQ(s->execute("CREATE TABLE IT3 (K INTEGER, N NVARCHAR(10), S NVARCHAR(200))",
                       kItabTextEncoding),
            ORVEX_OK)
      << s->error().getErrorText();
  std::vector<ItabFieldDescriptor> fields = {
      {0, INT_FIELD, 0, 4, 0, 0}, {0, NCHAR_FIELD, 0, 20, 4, 1}, {0, STRING_FIELD, 0, 8, 24, 2}};
  ORVEX_ItabDescriptor table{kRowSize, 0, nullptr, nullptr, nullptr, fields.data(), 3, {}};
  std::vector<ItabRow> all;
  for (std::int32_t i = 0; i < 120; ++i) all.push_back(rowNumber(i));

  for (const std::size_t perChunk : {std::size_t{1}, std::size_t{7}, std::size_t{120}}) {
    SCOPED_TRACE(perChunk);
    const ORVEX_Retcode emptied = s->execute("DELETE FROM IT3", kItabTextEncoding);
    ASSERT_TRUE(emptied == ORVEX_OK || emptied == ORVEX_NO_DATA_FOUND) << s->error().getErrorText();
    ORVEX_PreparedStatement* w = connection_->createPreparedStatement();
    ASSERT_EQ(w->prepare("INSERT INTO IT3 VALUES (?, ?, ?)", kItabTextEncoding), ORVEX_OK);
    std::vector<std::uint8_t> memory(64 + 120 * kRowSize + 120 * 40, 0);
    ORVEX_ShmDescriptor shm{1, 0, memory.data(), 0, memory.size(), 0, 0};
    ExecuteModifyParamData_v0_0 record{0, 0, &table, &shm};
    ASSERT_EQ(w->executeItab(&record, false), ORVEX_OK) << w->error().getErrorText();
    ORVEX_ItabWriter* writer = w->getItabWriter();
    ASSERT_NE(writer, nullptr);
    for (std::size_t at = 0; at < all.size(); at += perChunk) {
      const std::size_t end = std::min(all.size(), at + perChunk);
      writeChunk(memory,
                 std::vector<ItabRow>(all.begin() + static_cast<std::ptrdiff_t>(at),
                                  all.begin() + static_cast<std::ptrdiff_t>(end)),
                 end == all.size());
      ASSERT_EQ(writer->write(), ORVEX_OK) << at << ": " << w->error().getErrorText();
    }
    EXPECT_EQ(w->getRowsAffected(), 120);
    connection_->releaseStatement(w);

    for (const std::size_t memorySize : {std::size_t{1024}, std::size_t{1 << 16}}) {
      SCOPED_TRACE(memorySize);
      ORVEX_PreparedStatement* q = connection_->createPreparedStatement();
      ASSERT_EQ(q->prepare("SELECT K, N, S FROM IT3 ORDER BY K", kItabTextEncoding), ORVEX_OK)
          << q->error().getErrorText();
      std::vector<std::uint8_t> result(memorySize, 0);
      ORVEX_ShmDescriptor out{1, 0, result.data(), 0, result.size(), 0, 0};
      ExecuteReadParamData_v0_0 query{0, 0, &table, &out};
      ASSERT_EQ(q->executeItab(&query, false), ORVEX_OK) << q->error().getErrorText();
      ORVEX_ItabReader* reader = q->getItabReader();
      ASSERT_NE(reader, nullptr);
      std::vector<ItabRow> back;
      ORVEX_Retcode rc = ORVEX_DATA_TRUNC;
      int chunks = 0;
      while (rc == ORVEX_DATA_TRUNC && chunks < 1000) {
        rc = reader->read(50);
        ASSERT_TRUE(rc == ORVEX_DATA_TRUNC || rc == ORVEX_OK || rc == ORVEX_NO_DATA_FOUND)
            << rc << ": " << q->error().getErrorText();
        if (rc != ORVEX_NO_DATA_FOUND) {
          const std::vector<ItabRow> rows = readChunk(result);
          back.insert(back.end(), rows.begin(), rows.end());
        }
        ++chunks;
      }
      EXPECT_EQ(reader->read(50), ORVEX_NO_DATA_FOUND);
      EXPECT_EQ(back, all);
      // 1 KiB holds some 25 rows, FETCHSIZE 50 rows.
      EXPECT_GE(chunks, memorySize == 1024 ? 5 : 3);
      connection_->releaseStatement(q);
    }
  }
  connection_->releaseStatement(s);
}

// A complete chunk of rows of an INT and an NCHAR field of 10 units (24
// bytes a row) into `memory`.
void writeKeyChunk(std::vector<std::uint8_t>& memory,
                   const std::vector<std::pair<std::int32_t, std::u16string>>& rows) {
  std::fill(memory.begin(), memory.end(), 0);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::size_t at = 64 + r * 24;
    putLE(memory, at, static_cast<std::uint32_t>(rows[r].first), 4);
    for (std::size_t u = 0; u < 10; ++u) {
      putLE(memory, at + 4 + 2 * u, u < rows[r].second.size() ? rows[r].second[u] : u' ', 2);
    }
  }
  putLE(memory, 0, rows.size(), 4);
  memory[4] = memory[5] = 1;
  putLE(memory, 8, 64, 8);
  putLE(memory, 16, rows.size() * 24, 8);
}

// A query's result table of (K, N) rows, 24 bytes each, read into `out`.
struct KeyNameResult {
  KeyNameResult() = default;
  KeyNameResult(const KeyNameResult&) = delete;
  KeyNameResult& operator=(const KeyNameResult&) = delete;

  std::vector<ItabFieldDescriptor> fields = {{0, INT_FIELD, 0, 4, 0, 0},
                                             {0, NCHAR_FIELD, 0, 20, 4, 1}};
  ORVEX_ItabDescriptor table{24, 0, nullptr, nullptr, nullptr, fields.data(), 2, {}};
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(4096, 0);
  ORVEX_ShmDescriptor memory{1, 0, out.data(), 0, out.size(), 0, 0};
  ExecuteReadParamData_v0_0 query{0, 0, &table, &memory};
};

// The K values of the rows a reader of (K, N) rows of `table` delivers.
std::vector<std::int32_t> keysRead(ORVEX_ItabReader& reader, const std::vector<std::uint8_t>& out,
                                   ORVEX_Retcode& last) {
  std::vector<std::int32_t> keys;
  for (int chunks = 0; chunks < 100; ++chunks) {
    last = reader.read(1000);
    if (last != ORVEX_OK && last != ORVEX_DATA_TRUNC) break;
    const std::uint8_t* m = out.data();
    const std::size_t table = getLE(m + 8, 8);
    for (std::size_t r = 0; r < getLE(m, 4); ++r) {
      keys.push_back(static_cast<std::int32_t>(getLE(m + table + r * 24, 4)));
    }
    if (last == ORVEX_OK) break;
  }
  return keys;
}

TEST_F(ItabHandlesAgainstTheServer, AnInternalTableAsTheListOfAQuery) {
  ORVEX_Statement* s = connection_->createStatement();
  ASSERT_EQ(s->execute("CREATE TABLE IT4 (K INTEGER, N NVARCHAR(10))", kItabTextEncoding), ORVEX_OK)
      << s->error().getErrorText();
  ORVEX_PreparedStatement* w = connection_->createPreparedStatement();
  ASSERT_EQ(w->prepare("INSERT INTO IT4 VALUES (?, ?)", kItabTextEncoding), ORVEX_OK);
  std::int32_t k = 0;
  char n[8] = {};
  std::int64_t nLength = 0;
  ASSERT_EQ(w->bindParameter(1, ORVEX_HOSTTYPE_INT4, &k, nullptr, 4), ORVEX_OK);
  ASSERT_EQ(w->bindParameter(2, ORVEX_HOSTTYPE_UTF8, n, &nLength, sizeof n), ORVEX_OK);
  for (k = 0; k < 50; ++k) {
    nLength = std::snprintf(n, sizeof n, "n%d", k % 7);
    ASSERT_EQ(w->execute(), ORVEX_OK) << w->error().getErrorText();
  }
  connection_->releaseStatement(w);

  KeyNameResult result;
  ExecuteReadParamData_v0_0& query = result.query;
  const std::vector<std::uint8_t>& out = result.out;

  // The list: rows of K alone, or of (K, N).
  std::vector<ItabFieldDescriptor> keyField = {{0, INT_FIELD, 0, 4, 0, 0}};
  std::vector<ItabFieldDescriptor> pairFields = {{0, INT_FIELD, 0, 4, 0, 0},
                                                 {0, NCHAR_FIELD, 0, 20, 4, 1}};
  ORVEX_ItabDescriptor keys{24, 0, nullptr, nullptr, nullptr, keyField.data(), 1, {}};
  ORVEX_ItabDescriptor pairs{24, 0, nullptr, nullptr, nullptr, pairFields.data(), 2, {}};
  std::vector<std::uint8_t> in(64 + 24 * 2000, 0);
  ORVEX_ShmDescriptor inMemory{2, 0, in.data(), 0, in.size(), 0, 0};
  int marker = 0x77;
  BriscItabParamData_v0_0 list{0, 0, &keys, &inMemory, &marker, &marker, true};
  struct Case {
    const char* name;
    const char* sql;
    ORVEX_ItabDescriptor* table;
    std::vector<std::pair<std::int32_t, std::u16string>> rows;
    std::vector<std::int32_t> found;
  };
  std::vector<std::pair<std::int32_t, std::u16string>> many;
  for (std::int32_t i = 0; i < 2000; ++i) many.push_back({i * 3, u""});
  std::vector<std::int32_t> thirds;
  for (std::int32_t i = 0; i < 50; i += 3) thirds.push_back(i);
  const Case cases[] = {
      {"keys",
       "SELECT K, N FROM IT4 WHERE K IN ? ORDER BY K",
       &keys,
       {{48, u""}, {3, u""}, {100, u""}, {11, u""}, {7, u""}},
       {3, 7, 11, 48}},
      {"keys before a parameter",
       "SELECT K, N FROM IT4 WHERE K IN ? AND N <> ? ORDER BY K",
       &keys,
       {{3, u""}, {4, u""}, {11, u""}},
       {4, 11}},  // K 3 is n3
      {"keys after a parameter",
       "SELECT K, N FROM IT4 WHERE N <> ? AND K NOT IN ? AND K < 5",
       &keys,
       {{0, u""}, {1, u""}},
       {2, 4}},
      {"pairs",
       "SELECT K, N FROM IT4 WHERE (K, N) IN ? ORDER BY K",
       &pairs,
       {{3, u"n3"}, {8, u"n0"}, {9, u"n9"}, {49, u"n0"}},
       {3, 49}},
      {"no rows", "SELECT K, N FROM IT4 WHERE K IN ?", &keys, {}, {}},
      {"two thousand rows", "SELECT K, N FROM IT4 WHERE K IN ? ORDER BY K", &keys, many, thirds},
  };
  char other[] = "n3";
  std::int64_t otherLength = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ORVEX_PreparedStatement* q = connection_->createPreparedStatement();
    ASSERT_EQ(q->prepare(c.sql, kItabTextEncoding), ORVEX_OK) << q->error().getErrorText();
    const bool withOther = std::string(c.sql).find("<> ?") != std::string::npos;
    const bool otherFirst = std::string(c.sql).find("N <> ? AND") != std::string::npos;
    list.table = c.table;
    writeKeyChunk(in, c.rows);
    ASSERT_EQ(q->bindParameter(otherFirst ? 2 : 1, ORVEX_HOSTTYPE_BRISC_ITAB, &list, nullptr,
                               sizeof list),
              ORVEX_OK);
    if (withOther) {
      ASSERT_EQ(q->bindParameter(otherFirst ? 1 : 2, ORVEX_HOSTTYPE_UTF8, other, &otherLength,
                                 sizeof other),
                ORVEX_OK);
    }
    ASSERT_EQ(q->executeItab(&query, false), ORVEX_OK) << q->error().getErrorText();
    ORVEX_Retcode last = ORVEX_OK;
    EXPECT_EQ(keysRead(*q->getItabReader(), out, last), c.found);
    EXPECT_EQ(last, c.found.empty() ? ORVEX_NO_DATA_FOUND : ORVEX_OK) << q->error().getErrorText();
    connection_->releaseStatement(q);
  }
  EXPECT_EQ(marker, 0x77);

  // Refused: a table that is not whole in its memory, a chunk outside it,
  // another version (all before anything is sent), two internal tables, a
  // plain execution, a chunk the server does not take as the whole table.
  ORVEX_PreparedStatement* q = connection_->createPreparedStatement();
  ASSERT_EQ(q->prepare("SELECT K, N FROM IT4 WHERE K IN ?", kItabTextEncoding), ORVEX_OK);
  ASSERT_EQ(q->bindParameter(1, ORVEX_HOSTTYPE_BRISC_ITAB, &list, nullptr, sizeof list), ORVEX_OK);
  list.table = &keys;
  writeKeyChunk(in, {{1, u""}});
  const auto refusal = [&](std::int32_t code) {
    EXPECT_EQ(q->executeItab(&query, false), ORVEX_OK) << q->error().getErrorText();
    ORVEX_Retcode last = ORVEX_OK;
    EXPECT_TRUE(keysRead(*q->getItabReader(), out, last).empty());
    EXPECT_EQ(last, ORVEX_NOT_OK);
    EXPECT_EQ(q->error().getErrorCode(), code) << q->error().getErrorText();
  };
  list.tableComplete = false;
  refusal(-10688);
  list.tableComplete = true;
  inMemory.shmSize = 64 + 23;
  refusal(-10689);
  inMemory.shmSize = in.size();
  list.minorVersion = 1;
  refusal(-10699);
  list.minorVersion = 0;
  in[5] = 0;  // strings not complete
  refusal(9117);
  writeKeyChunk(in, {{1, u""}});
  EXPECT_EQ(q->execute(), ORVEX_NOT_OK);  // no conversion of an internal table
  EXPECT_EQ(q->error().getErrorCode(), -10404) << q->error().getErrorText();
  connection_->releaseStatement(q);
  q = connection_->createPreparedStatement();
  ASSERT_EQ(q->prepare("SELECT K FROM IT4 WHERE K IN ? AND K <> ?", kItabTextEncoding), ORVEX_OK);
  ASSERT_EQ(q->bindParameter(1, ORVEX_HOSTTYPE_BRISC_ITAB, &list, nullptr, sizeof list), ORVEX_OK);
  ASSERT_EQ(q->bindParameter(2, ORVEX_HOSTTYPE_BRISC_ITAB, &list, nullptr, sizeof list), ORVEX_OK);
  refusal(-10347);
  connection_->releaseStatement(q);
  connection_->releaseStatement(s);
}

// A LOB parameter of a query that does not fit the EXECUTE ITAB follows it
// in WRITELOB requests, and one bound as a handle takes the application's
// pieces after the first read; the server runs the query once the value is
// complete, and the rows come with the reads after that.
TEST_F(ItabHandlesAgainstTheServer, AQueryOfALOBParameterLargerThanARequest) {
  ORVEX_Statement* s = connection_->createStatement();
  ASSERT_EQ(s->execute("CREATE TABLE IT5 (K INTEGER, N NVARCHAR(10), B BLOB)", kItabTextEncoding),
            ORVEX_OK)
      << s->error().getErrorText();
  connection_->releaseStatement(s);
  std::string large(3 << 19, '\0');  // 1.5 MB, more than a request holds
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 31 / 7);
  std::string other = large;
  other.back() = static_cast<char>(other.back() + 1);
  ORVEX_PreparedStatement* w = connection_->createPreparedStatement();
  ASSERT_EQ(w->prepare("INSERT INTO IT5 VALUES (?, 'n', ?)", kItabTextEncoding), ORVEX_OK)
      << w->error().getErrorText();
  const std::pair<std::int32_t, const std::string*> rows[] = {{1, &large}, {2, &other}};
  const std::string small = "abc";
  for (const auto& [key, bytes] : rows) {
    std::int32_t k = key;
    std::int64_t length = static_cast<std::int64_t>(bytes->size());
    ASSERT_EQ(w->bindParameter(1, ORVEX_HOSTTYPE_INT4, &k, nullptr, 4), ORVEX_OK);
    ASSERT_EQ(w->bindParameter(2, ORVEX_HOSTTYPE_BINARY, const_cast<char*>(bytes->data()), &length,
                               length),
              ORVEX_OK);
    ASSERT_EQ(w->execute(), ORVEX_OK) << w->error().getErrorText();
  }
  std::int32_t k = 3;
  std::int64_t length = 3;
  ASSERT_EQ(w->bindParameter(1, ORVEX_HOSTTYPE_INT4, &k, nullptr, 4), ORVEX_OK);
  ASSERT_EQ(
      w->bindParameter(2, ORVEX_HOSTTYPE_BINARY, const_cast<char*>(small.data()), &length, length),
      ORVEX_OK);
  ASSERT_EQ(w->execute(), ORVEX_OK) << w->error().getErrorText();
  connection_->releaseStatement(w);

  KeyNameResult result;
  ExecuteReadParamData_v0_0& query = result.query;
  const std::vector<std::uint8_t>& out = result.out;
  const char* sql = "SELECT K, N FROM IT5 WHERE B = ? ORDER BY K";

  ORVEX_PreparedStatement* q = connection_->createPreparedStatement();
  ASSERT_EQ(q->prepare(sql, kItabTextEncoding), ORVEX_OK) << q->error().getErrorText();
  length = static_cast<std::int64_t>(large.size());
  ASSERT_EQ(q->bindParameter(1, ORVEX_HOSTTYPE_BINARY, large.data(), &length, length), ORVEX_OK);
  ASSERT_EQ(q->executeItab(&query, false), ORVEX_OK) << q->error().getErrorText();
  ORVEX_Retcode last = ORVEX_OK;
  EXPECT_EQ(keysRead(*q->getItabReader(), out, last), std::vector<std::int32_t>{1});
  EXPECT_EQ(last, ORVEX_OK) << q->error().getErrorText();
  connection_->releaseStatement(q);

  q = connection_->createPreparedStatement();
  ASSERT_EQ(q->prepare(sql, kItabTextEncoding), ORVEX_OK) << q->error().getErrorText();
  ORVEX_LOB lob;
  ASSERT_EQ(q->bindParameter(1, ORVEX_HOSTTYPE_BLOB, &lob, nullptr, sizeof lob), ORVEX_OK);
  ASSERT_EQ(q->executeItab(&query, false), ORVEX_OK) << q->error().getErrorText();
  ORVEX_ItabReader* reader = q->getItabReader();
  ASSERT_EQ(reader->read(1000), ORVEX_DATA_TRUNC) << q->error().getErrorText();
  EXPECT_EQ(getLE(out.data(), 4), 0u);  // nothing read before the value is whole
  std::int64_t two = 2;
  std::int64_t one = 1;
  ASSERT_EQ(lob.putData("ab", &two), ORVEX_OK) << q->error().getErrorText();
  ASSERT_EQ(lob.putData("c", &one), ORVEX_OK) << q->error().getErrorText();
  ASSERT_EQ(lob.close(), ORVEX_OK) << q->error().getErrorText();
  EXPECT_EQ(keysRead(*reader, out, last), std::vector<std::int32_t>{3});
  EXPECT_EQ(last, ORVEX_OK) << q->error().getErrorText();
  connection_->releaseStatement(q);
}

}  // namespace
}  // namespace ORVEX
