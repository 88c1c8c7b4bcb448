// LOBs as an application uses them, against the test server through the
// exported interface alone: BLOB, CLOB and NCLOB values of 0, 1, one chunk
// (the 1,024 bytes a row brings), one chunk and one, and 64 MB, written in
// pieces (from a bound buffer and through a LOB handle) and read in
// pieces; searched and measured; kept alive across statements and closed
// (result set values and output parameters), and ended with their
// transaction;
// a value still being written refused once its transaction ended; bound
// LOB columns filled by a row set fetch; LOB output parameters; LOB values
// supplied at execute in pieces, to a statement that writes, a call and a
// query. One server for the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/statement_interface/testing/test_server_system_suite.h"
#include "interfaces/orvex/orvex.h"

namespace ORVEX {
namespace {

constexpr auto LOB_SQL = ORVEX_StringEncodingType::UTF8;
constexpr std::int64_t kChunk = 1024;
constexpr std::int64_t kLarge = 64LL * 1024 * 1024;

// The byte at `i` of a test value: a hash of its offset, so that no
// eight bytes of a value recur elsewhere in it.
char byteAt(std::int64_t i) {
  std::uint64_t x = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ULL;
  x ^= x >> 29;
  return static_cast<char>(x & 0xFF);
}
std::string bytesOf(std::int64_t from, std::int64_t n) {
  std::string out(static_cast<std::size_t>(n), '\0');
  for (std::int64_t k = 0; k < n; ++k) out[static_cast<std::size_t>(k)] = byteAt(from + k);
  return out;
}

class LOBsAgainstTheServer : public testing::ConnectedTestServerSystemSuite {
 protected:
  void SetUp() override {
    ConnectedTestServerSystemSuite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    run({"DROP TABLE IF EXISTS L", "CREATE TABLE L (K INTEGER, B BLOB, C CLOB, N NCLOB)"});
  }

  void run(std::initializer_list<const char*> texts) {
    ORVEX_Statement* s = connection_->createStatement();
    for (const char* text : texts) {
      const ORVEX_Retcode rc = s->execute(text, LOB_SQL);
      ASSERT_TRUE(rc == ORVEX_OK || rc == ORVEX_NO_DATA_FOUND)
          << text << ": " << s->error().getErrorText();
    }
    connection_->releaseStatement(s);
  }
  // Inserts row `key` with the BLOB `bytes` from a bound buffer (the rest
  // goes in WRITELOB requests).
  void insertBlob(int key, const std::string& bytes) {
    ORVEX_PreparedStatement* p = connection_->createPreparedStatement();
    ASSERT_EQ(p->prepare("INSERT INTO L (K, B) VALUES (?, ?)", LOB_SQL), ORVEX_OK)
        << p->error().getErrorText();
    std::int32_t k = key;
    std::int64_t length = static_cast<std::int64_t>(bytes.size());
    p->bindParameter(1, ORVEX_HOSTTYPE_INT4, &k, nullptr, 4);
    p->bindParameter(2, ORVEX_HOSTTYPE_BINARY, const_cast<char*>(bytes.data()), &length, length);
    ASSERT_EQ(p->execute(), ORVEX_OK) << p->error().getErrorText();
    connection_->releaseStatement(p);
  }
};

TEST_F(LOBsAgainstTheServer, BlobsAtTheChunkEdgesThereAndBackInPieces) {
  const std::int64_t sizes[] = {0, 1, kChunk, kChunk + 1, 5000};
  int key = 0;
  for (const std::int64_t size : sizes) insertBlob(++key, bytesOf(0, size));
  ORVEX_Statement* s = connection_->createStatement();
  ASSERT_EQ(s->execute("SELECT K, B FROM L ORDER BY K", LOB_SQL), ORVEX_OK)
      << s->error().getErrorText();
  ORVEX_ResultSet* r = s->getResultSet();
  ASSERT_NE(r, nullptr);
  for (const std::int64_t size : sizes) {
    SCOPED_TRACE(size);
    ASSERT_EQ(r->next(), ORVEX_OK) << r->error().getErrorText();
    // In pieces of 300 bytes: the row's chunk, then READLOB round trips.
    std::string read;
    char piece[300];
    ORVEX_Retcode rc = ORVEX_DATA_TRUNC;
    while (rc == ORVEX_DATA_TRUNC) {
      std::int64_t indicator = 0;
      rc = r->getObject(2, ORVEX_HOSTTYPE_BINARY, piece, &indicator, sizeof piece, false);
      ASSERT_TRUE(rc == ORVEX_OK || rc == ORVEX_DATA_TRUNC) << r->error().getErrorText();
      if (rc == ORVEX_OK && size == 0) {
        EXPECT_EQ(indicator, 0);
      }
      read.append(piece, static_cast<std::size_t>(std::min<std::int64_t>(
                             rc == ORVEX_OK ? indicator : sizeof piece, sizeof piece)));
    }
    EXPECT_EQ(read, bytesOf(0, size));
    // The same value through a LOB handle: its length, a search, a read.
    ORVEX_LOB lob;
    std::int64_t indicator = 0;
    ASSERT_EQ(r->getObject(2, ORVEX_HOSTTYPE_BLOB, &lob, &indicator, sizeof lob, false), ORVEX_OK)
        << r->error().getErrorText();
    EXPECT_EQ(lob.getLength(), size);
    if (size > 1100) {
      const std::string pattern = bytesOf(1100, 8);
      std::int64_t found = 0;
      char after[8];
      EXPECT_EQ(lob.getData(after, &indicator, sizeof after, 1, pattern.data(), 8, &found, false),
                ORVEX_DATA_TRUNC);
      EXPECT_EQ(found, 1101);
      EXPECT_EQ(std::string(after, 8), bytesOf(1100, 8));
    }
    EXPECT_EQ(lob.close(), ORVEX_OK);
    EXPECT_EQ(lob.close(), ORVEX_INVALID_OBJECT);
  }
  connection_->releaseStatement(s);
}

TEST_F(LOBsAgainstTheServer, BoundBlobColumnsFilledByTheRowSetFetch) {
  // One row set of every size at the chunk edges and a NULL: the rows bring
  // 1,024 bytes, READLOB round trips the rest, each value cut at its buffer.
  struct Case {
    std::int64_t size;  // -1: NULL
    std::int32_t status;
  };
  constexpr std::int64_t kBuffer = 1500;
  const Case cases[] = {{0, ORVEX_OK},           {1, ORVEX_OK},  {kChunk, ORVEX_OK},
                        {kChunk + 1, ORVEX_OK},  {-1, ORVEX_OK}, {kBuffer, ORVEX_OK},
                        {5000, ORVEX_DATA_TRUNC}};
  constexpr std::size_t kRows = sizeof cases / sizeof cases[0];
  int key = 0;
  for (const Case& c : cases) {
    ++key;
    if (c.size < 0) {
      const std::string sql = "INSERT INTO L (K) VALUES (" + std::to_string(key) + ")";
      run({sql.c_str()});
    } else {
      insertBlob(key, bytesOf(key, c.size));
    }
  }
  ORVEX_Statement* s = connection_->createStatement();
  ASSERT_EQ(s->execute("SELECT K, B FROM L ORDER BY K", LOB_SQL), ORVEX_OK);
  ORVEX_ResultSet* r = s->getResultSet();
  r->setRowSetSize(kRows);
  std::vector<char> values(kRows * kBuffer, '\x55');
  std::vector<std::int64_t> indicators(kRows, 99);
  ASSERT_EQ(
      r->bindColumn(2, ORVEX_HOSTTYPE_BINARY, values.data(), indicators.data(), kBuffer, false),
      ORVEX_OK);
  ASSERT_EQ(r->next(), ORVEX_OK) << r->error().getErrorText();
  ORVEX_RowSet* rows = r->getRowSet();
  ASSERT_EQ(rows->fetch(), ORVEX_DATA_TRUNC) << rows->error().getErrorText();
  ASSERT_EQ(rows->getRowsAffected(), static_cast<int>(kRows));
  for (std::size_t i = 0; i < kRows; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.size);
    EXPECT_EQ(rows->getRowStatus()[i], c.status);
    EXPECT_EQ(indicators[i], c.size);
    const std::size_t n = static_cast<std::size_t>(std::clamp<std::int64_t>(c.size, 0, kBuffer));
    const std::string got(values.data() + i * kBuffer, kBuffer);
    EXPECT_EQ(got.substr(0, n), bytesOf(static_cast<std::int64_t>(i + 1), n));
    // Nothing past the value is written.
    EXPECT_EQ(got.substr(n), std::string(kBuffer - n, '\x55'));
  }
  // Bound as LOB handles, every row's value reads through its own handle,
  // the current row's or not.
  ASSERT_EQ(r->clearColumns(), ORVEX_OK);
  std::vector<ORVEX_LOB> handles(kRows);
  std::fill(indicators.begin(), indicators.end(), 99);
  ASSERT_EQ(r->bindColumn(2, ORVEX_HOSTTYPE_BLOB, handles.data(), indicators.data(),
                          sizeof(ORVEX_LOB), false),
            ORVEX_OK);
  ASSERT_EQ(rows->fetch(), ORVEX_OK) << rows->error().getErrorText();
  for (std::size_t i = kRows; i-- > 0;) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.size);
    if (c.size < 0) {
      EXPECT_EQ(indicators[i], -1);
      continue;
    }
    EXPECT_EQ(handles[i].getLength(), c.size);
    std::string read(static_cast<std::size_t>(c.size) + 1, '\0');
    std::int64_t indicator = 0;
    EXPECT_EQ(handles[i].getData(read.data(), &indicator, c.size + 1, 1, false), ORVEX_OK)
        << rows->error().getErrorText();
    EXPECT_EQ(indicator, c.size);
    EXPECT_EQ(read.substr(0, static_cast<std::size_t>(c.size)),
              bytesOf(static_cast<std::int64_t>(i + 1), c.size));
  }
  connection_->releaseStatement(s);
}

// Reads output parameter `index` of `p` whole, in pieces of
// `piece` bytes (character pieces zero-terminated).
std::string readOutputInPieces(ORVEX_PreparedStatement& p, int index, ORVEX_HostType type,
                               std::size_t piece) {
  const bool text = type != ORVEX_HOSTTYPE_BINARY;
  std::string read;
  std::vector<char> buffer(piece);
  for (ORVEX_Retcode rc = ORVEX_DATA_TRUNC; rc == ORVEX_DATA_TRUNC;) {
    std::int64_t indicator = 0;
    rc =
        p.getObject(index, type, buffer.data(), &indicator, static_cast<std::int64_t>(piece), text);
    EXPECT_TRUE(rc == ORVEX_OK || rc == ORVEX_DATA_TRUNC) << p.error().getErrorText();
    if (rc != ORVEX_OK && rc != ORVEX_DATA_TRUNC) break;
    if (text) {
      read += buffer.data();
    } else {
      read.append(buffer.data(), rc == ORVEX_OK ? static_cast<std::size_t>(indicator) : piece);
    }
  }
  return read;
}

TEST_F(LOBsAgainstTheServer, LOBOutputParametersReadInPiecesAndThroughHandles) {
  // REPEAT_LOB gives TEXT repeated TIMES times as an NCLOB and its UTF-8 as
  // a BLOB; "abé" is 3 characters and 4 bytes, so 256 and 257 repetitions
  // end at and just past the 1,024 bytes the output row brings.
  ORVEX_PreparedStatement* p = connection_->createPreparedStatement();
  ASSERT_EQ(p->prepare("CALL REPEAT_LOB(?, ?, ?, ?)", LOB_SQL), ORVEX_OK)
      << p->error().getErrorText();
  const std::string unit = "ab\xC3\xA9";
  std::int64_t unitLength = static_cast<std::int64_t>(unit.size());
  std::int32_t times = 0;
  ASSERT_EQ(p->bindParameter(1, ORVEX_HOSTTYPE_UTF8, const_cast<char*>(unit.data()), &unitLength,
                             unitLength),
            ORVEX_OK);
  ASSERT_EQ(p->bindParameter(2, ORVEX_HOSTTYPE_INT4, &times, nullptr, 4), ORVEX_OK);
  for (const std::int32_t n : {0, 1, 256, 257, 2000}) {
    SCOPED_TRACE(n);
    times = n;
    ASSERT_EQ(p->execute(), ORVEX_OK) << p->error().getErrorText();
    std::string text;
    for (int i = 0; i < n; ++i) text += unit;
    EXPECT_EQ(readOutputInPieces(*p, 4, ORVEX_HOSTTYPE_BINARY, 300), text);
    EXPECT_EQ(readOutputInPieces(*p, 3, ORVEX_HOSTTYPE_UTF8, 301), text);
    // The same values through handles the statement hosts.
    ORVEX_LOB bytes;
    ORVEX_LOB chars;
    std::int64_t indicator = 0;
    ASSERT_EQ(p->getObject(4, ORVEX_HOSTTYPE_BLOB, &bytes, &indicator, sizeof bytes, false),
              ORVEX_OK)
        << p->error().getErrorText();
    ASSERT_EQ(p->getObject(3, ORVEX_HOSTTYPE_UTF8_CLOB, &chars, &indicator, sizeof chars, false),
              ORVEX_OK)
        << p->error().getErrorText();
    EXPECT_EQ(bytes.getLength(), 4 * n);
    EXPECT_EQ(chars.getLength(), 3 * n);
    if (n >= 2000) {
      char piece[4];
      EXPECT_EQ(bytes.getData(piece, &indicator, sizeof piece, 5001, false), ORVEX_DATA_TRUNC);
      EXPECT_EQ(std::string(piece, 4), text.substr(5000, 4));
      std::int64_t found = 0;
      char after[5];
      EXPECT_EQ(chars.getData(after, &indicator, sizeof after, 1,
                              "b\xC3\xA9"
                              "a",
                              4, &found, true),
                ORVEX_DATA_TRUNC);
      EXPECT_EQ(found, 2);
      EXPECT_STREQ(after,
                   "b\xC3\xA9"
                   "a");
      EXPECT_EQ(bytes.close(), ORVEX_OK);
    }
  }
  // Bound to a buffer, the BLOB fills it at execute and the rest stays
  // readable.
  std::vector<char> bound(1500, '\x55');
  std::int64_t boundIndicator = 0;
  ASSERT_EQ(p->bindParameter(4, ORVEX_HOSTTYPE_BINARY, bound.data(), &boundIndicator, 1400),
            ORVEX_OK);
  ASSERT_EQ(p->execute(), ORVEX_DATA_TRUNC) << p->error().getErrorText();
  std::string text;
  for (int i = 0; i < 2000; ++i) text += unit;
  EXPECT_EQ(boundIndicator, 8000);
  EXPECT_EQ(std::string(bound.data(), 1400), text.substr(0, 1400));
  EXPECT_EQ(std::string(bound.data() + 1400, 100), std::string(100, '\x55'));
  EXPECT_EQ(readOutputInPieces(*p, 4, ORVEX_HOSTTYPE_BINARY, 3000), text);
  connection_->releaseStatement(p);
}

// Output parameters kept alive, handed out so (indicator -7) or made so
// later: the statement's next execution ends its own handles, the kept
// ones read on through the connection (the server keeps the locators of
// the earlier execution), searched and measured, across other statements,
// until they are closed.
TEST_F(LOBsAgainstTheServer, OutputParametersKeptAliveAcrossExecutionsUntilClosed) {
  ORVEX_PreparedStatement* p = connection_->createPreparedStatement();
  ASSERT_EQ(p->prepare("CALL REPEAT_LOB(?, ?, ?, ?)", LOB_SQL), ORVEX_OK)
      << p->error().getErrorText();
  const std::string unit = "ab\xC3\xA9";
  std::int64_t unitLength = static_cast<std::int64_t>(unit.size());
  std::int32_t times = 2000;
  ASSERT_EQ(p->bindParameter(1, ORVEX_HOSTTYPE_UTF8, const_cast<char*>(unit.data()), &unitLength,
                             unitLength),
            ORVEX_OK);
  ASSERT_EQ(p->bindParameter(2, ORVEX_HOSTTYPE_INT4, &times, nullptr, 4), ORVEX_OK);
  ASSERT_EQ(p->execute(), ORVEX_OK) << p->error().getErrorText();
  std::string text;
  for (int i = 0; i < times; ++i) text += unit;
  ORVEX_LOB asked;
  std::int64_t indicator = -7;
  ASSERT_EQ(p->getObject(4, ORVEX_HOSTTYPE_BLOB, &asked, &indicator, sizeof asked, false), ORVEX_OK)
      << p->error().getErrorText();
  ORVEX_LOB made;
  ORVEX_LOB plain;
  indicator = 0;
  ASSERT_EQ(p->getObject(3, ORVEX_HOSTTYPE_UTF8_CLOB, &made, &indicator, sizeof made, false),
            ORVEX_OK);
  ASSERT_EQ(p->getObject(4, ORVEX_HOSTTYPE_BLOB, &plain, &indicator, sizeof plain, false),
            ORVEX_OK);
  EXPECT_EQ(made.setKeepAlive(true), ORVEX_OK) << p->error().getErrorText();
  EXPECT_EQ(made.setKeepAlive(true), ORVEX_NOT_OK);  // already kept alive
  EXPECT_EQ(asked.setKeepAlive(true), ORVEX_NOT_OK);

  times = 1;
  ASSERT_EQ(p->execute(), ORVEX_OK) << p->error().getErrorText();
  EXPECT_EQ(plain.getLength(), -1);  // the statement's own handle ended
  run({"INSERT INTO L (K) VALUES (9)"});
  EXPECT_EQ(readOutputInPieces(*p, 4, ORVEX_HOSTTYPE_BINARY, 300), unit);

  EXPECT_EQ(asked.getLength(), 4 * 2000);
  EXPECT_EQ(asked.getPreferredDataSize(), 1047552);
  std::string read;
  char piece[3000];
  for (ORVEX_Retcode rc = ORVEX_DATA_TRUNC; rc == ORVEX_DATA_TRUNC;) {
    rc = asked.getData(piece, &indicator, sizeof piece, false);
    ASSERT_TRUE(rc == ORVEX_OK || rc == ORVEX_DATA_TRUNC) << connection_->error().getErrorText();
    read.append(piece, rc == ORVEX_OK ? static_cast<std::size_t>(indicator) : sizeof piece);
  }
  EXPECT_EQ(read, text);
  EXPECT_EQ(made.getLength(), 3 * 2000);
  std::int64_t found = 0;
  char after[5];
  EXPECT_EQ(made.getData(after, &indicator, sizeof after, 5000,
                         "b\xC3\xA9"
                         "a",
                         4, &found, true),
            ORVEX_DATA_TRUNC)
      << connection_->error().getErrorText();
  EXPECT_EQ(found, 5000);  // the "b" of the 1,667th unit
  EXPECT_STREQ(after,
               "b\xC3\xA9"
               "a");
  EXPECT_EQ(asked.close(), ORVEX_OK);
  EXPECT_EQ(made.close(), ORVEX_OK);
  EXPECT_EQ(made.close(), ORVEX_INVALID_OBJECT);
  connection_->releaseStatement(p);
}

// Values supplied at execute: the LOB values are asked for after the
// others; a small one goes whole with the execution (a NULL too), a large
// one goes piece by piece as putData hands it over, each piece in a
// WRITELOB request of its own, never collected whole. Bound with the BLOB
// host type, the pieces are the value's bytes as well.
TEST_F(LOBsAgainstTheServer, LOBValuesSuppliedAtExecuteInPieces) {
  struct Case {
    std::int64_t blobSize;
    std::int64_t piece;
    bool nullText;
    std::ptrdiff_t fewestRequests;  // the pieces' own WRITELOB requests
    ORVEX_HostType blobType;
  };
  const Case cases[] = {{3, 3, true, 1, ORVEX_HOSTTYPE_BINARY},
                        {3LL << 20, 64 << 10, false, 30, ORVEX_HOSTTYPE_BINARY},
                        {3, 3, false, 1, ORVEX_HOSTTYPE_BLOB},
                        {40, 7, false, 1, ORVEX_HOSTTYPE_BLOB},
                        {3LL << 20, 64 << 10, false, 30, ORVEX_HOSTTYPE_BLOB}};
  int key = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blobSize);
    SCOPED_TRACE(c.blobType);
    ++key;
    ORVEX_PreparedStatement* p = connection_->createPreparedStatement();
    ASSERT_EQ(p->prepare("INSERT INTO L (B, K, N) VALUES (?, ?, ?)", LOB_SQL), ORVEX_OK)
        << p->error().getErrorText();
    std::int64_t atExecute[3] = {-2, -2, -2};
    char unused[8];
    ASSERT_EQ(p->bindParameter(1, c.blobType, unused, &atExecute[0], 8), ORVEX_OK);
    ASSERT_EQ(p->bindParameter(2, ORVEX_HOSTTYPE_INT4, unused, &atExecute[1], 4), ORVEX_OK);
    ASSERT_EQ(p->bindParameter(3, ORVEX_HOSTTYPE_UTF8, unused, &atExecute[2], 8), ORVEX_OK);
    ASSERT_EQ(p->execute(), ORVEX_NEED_DATA) << p->error().getErrorText();
    std::vector<int> order;
    void* address = nullptr;
    std::int16_t index = 0;
    const std::ptrdiff_t before = system_->requests("a");
    ORVEX_Retcode rc;
    while ((rc = p->nextParameter(index, address)) == ORVEX_NEED_DATA) {
      order.push_back(index);
      if (index == 2) {
        std::int32_t k = key;
        std::int64_t four = 4;
        ASSERT_EQ(p->putData(&k, &four), ORVEX_OK) << p->error().getErrorText();
      } else if (index == 1) {
        for (std::int64_t at = 0; at < c.blobSize; at += c.piece) {
          std::string piece = bytesOf(at, std::min(c.piece, c.blobSize - at));
          std::int64_t n = static_cast<std::int64_t>(piece.size());
          ASSERT_EQ(p->putData(piece.data(), &n), ORVEX_OK) << p->error().getErrorText();
        }
      } else {
        std::int64_t n = c.nullText ? -1 : 3;
        char xyz[] = "xyz";
        ASSERT_EQ(p->putData(xyz, &n), ORVEX_OK) << p->error().getErrorText();
      }
    }
    EXPECT_EQ(rc, ORVEX_OK) << p->error().getErrorText();
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
    EXPECT_GE(system_->requests("a") - before, c.fewestRequests);
    connection_->releaseStatement(p);
    ORVEX_Statement* s = connection_->createStatement();
    const std::string query = "SELECT B, N FROM L WHERE K = " + std::to_string(key);
    ASSERT_EQ(s->execute(query.c_str(), LOB_SQL), ORVEX_OK) << s->error().getErrorText();
    ORVEX_ResultSet* r = s->getResultSet();
    ASSERT_EQ(r->next(), ORVEX_OK);
    std::string read(static_cast<std::size_t>(c.blobSize), '\0');
    std::int64_t indicator = 0;
    EXPECT_EQ(r->getObject(1, ORVEX_HOSTTYPE_BINARY, read.data(), &indicator, c.blobSize, false),
              ORVEX_OK)
        << r->error().getErrorText();
    EXPECT_EQ(indicator, c.blobSize);
    EXPECT_TRUE(read == bytesOf(0, c.blobSize));
    char text[8] = {};
    EXPECT_EQ(r->getObject(2, ORVEX_HOSTTYPE_UTF8, text, &indicator, sizeof text, true), ORVEX_OK);
    if (c.nullText) {
      EXPECT_EQ(indicator, -1);
    } else {
      EXPECT_STREQ(text, "xyz");
    }
    connection_->releaseStatement(s);
  }
}

// Puts `value` in pieces of `piece` bytes (each at least 1).
void putInPieces(ORVEX_PreparedStatement* p, const std::string& value, std::int64_t piece) {
  for (std::size_t at = 0; at < value.size() || at == 0; at += static_cast<std::size_t>(piece)) {
    std::string part = value.substr(at, static_cast<std::size_t>(piece));
    std::int64_t n = static_cast<std::int64_t>(part.size());
    ASSERT_EQ(p->putData(part.data(), &n), ORVEX_OK) << p->error().getErrorText();
    if (value.empty()) break;
  }
}

// The LOB values of a call and of a query supplied at execute: a small one
// goes whole with the execution; a large one goes piece by piece after the
// execution's reply, which announces the result set whose rows the server
// makes once the values are complete. The procedure's digests (SHA-256 by
// Python's hashlib on the server) are those of the values put: 3 MB of
// bytes in 64 KB pieces and 880,000 bytes of UTF-8 text in pieces of
// whole characters just under 64 KB.
TEST_F(LOBsAgainstTheServer, LOBValuesOfACallAndAQuerySuppliedAtExecute) {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "Gr\xC3\xBC\xC3\x9F" "e, \xE6\x9D\xB1\xE4\xBA\xAC! \xF0\x9F\x98\x80 ";
  struct Case {
    std::string data;
    std::string text;
    std::int64_t codePoints;
    const char* dataDigest;
    const char* textDigest;
    std::ptrdiff_t fewestRequests;  // the round trips of the execution
  };
  const Case cases[] = {
      {bytesOf(0, 3), "\xC3\xA9\xF0\x9F\x98\x80", 2,
       "bbddb3fb04825244c8cf28b10f2f8f78d267f46be9794650b4fce1ba021a04cb",
       "1184d1f608158eea09d297565575892231550c403aaa913008d867a97cfd5c76", 1},
      {bytesOf(0, 3LL << 20), text, 520000,
       "ec14c318888ee2c55bc4e86431c18f9b95aa7ba8d2928372cc4d86d1c41c8956",
       "ce1832a1357dff44b2e0d56e6e00dacabc7af7530b55fb1b4798f893234eee97", 1 + 32 + 13},
  };
  ORVEX_PreparedStatement* p = connection_->createPreparedStatement();
  ASSERT_EQ(p->prepare("CALL LOB_DIGEST(?, ?)", LOB_SQL), ORVEX_OK) << p->error().getErrorText();
  std::int64_t atExecute[2] = {-2, -100};
  char token[2][8];
  ASSERT_EQ(p->bindParameter(1, ORVEX_HOSTTYPE_BINARY, token[0], &atExecute[0], 8), ORVEX_OK);
  ASSERT_EQ(p->bindParameter(2, ORVEX_HOSTTYPE_UTF8, token[1], &atExecute[1], 8), ORVEX_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.size());
    ASSERT_EQ(p->execute(), ORVEX_NEED_DATA) << p->error().getErrorText();
    const std::ptrdiff_t before = system_->requests("a");
    void* address = nullptr;
    std::int16_t index = 0;
    ORVEX_Retcode rc;
    while ((rc = p->nextParameter(index, address)) == ORVEX_NEED_DATA) {
      EXPECT_EQ(address, token[index - 1]);
      // The text repeats 22 bytes: 2,978 of them to a piece.
      putInPieces(p, index == 1 ? c.data : c.text, index == 1 ? 64 << 10 : 22 * 2978);
    }
    ASSERT_EQ(rc, ORVEX_OK) << p->error().getErrorText();
    EXPECT_GE(system_->requests("a") - before, c.fewestRequests);
    ORVEX_ResultSet* r = p->getResultSet();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->next(), ORVEX_OK) << r->error().getErrorText();
    std::int64_t bytes = 0;
    std::int64_t codePoints = 0;
    char digests[2][65] = {};
    std::int64_t indicator = 0;
    EXPECT_EQ(r->getObject(1, ORVEX_HOSTTYPE_INT8, &bytes, &indicator, 8, false), ORVEX_OK);
    EXPECT_EQ(r->getObject(2, ORVEX_HOSTTYPE_ASCII, digests[0], &indicator, 65, true), ORVEX_OK);
    EXPECT_EQ(r->getObject(3, ORVEX_HOSTTYPE_INT8, &codePoints, &indicator, 8, false), ORVEX_OK);
    EXPECT_EQ(r->getObject(4, ORVEX_HOSTTYPE_ASCII, digests[1], &indicator, 65, true), ORVEX_OK);
    EXPECT_EQ(bytes, static_cast<std::int64_t>(c.data.size()));
    EXPECT_STREQ(digests[0], c.dataDigest);
    EXPECT_EQ(codePoints, c.codePoints);
    EXPECT_STREQ(digests[1], c.textDigest);
  }
  connection_->releaseStatement(p);

  // A query finds the row of the whole value put, not that of a value that
  // begins as the first piece does.
  const std::string value = bytesOf(0, 3LL << 20);
  insertBlob(1, value);
  insertBlob(2, value.substr(0, 64 << 10));
  ORVEX_PreparedStatement* q = connection_->createPreparedStatement();
  ASSERT_EQ(q->prepare("SELECT K FROM L WHERE B = ?", LOB_SQL), ORVEX_OK)
      << q->error().getErrorText();
  ASSERT_EQ(q->bindParameter(1, ORVEX_HOSTTYPE_BINARY, token[0], &atExecute[0], 8), ORVEX_OK);
  ASSERT_EQ(q->execute(), ORVEX_NEED_DATA) << q->error().getErrorText();
  void* address = nullptr;
  std::int16_t index = 0;
  ASSERT_EQ(q->nextParameter(index, address), ORVEX_NEED_DATA);
  putInPieces(q, value, 64 << 10);
  ASSERT_EQ(q->nextParameter(index, address), ORVEX_OK) << q->error().getErrorText();
  ORVEX_ResultSet* r = q->getResultSet();
  ASSERT_NE(r, nullptr);
  std::vector<std::int32_t> keys;
  while (r->next() == ORVEX_OK) {
    std::int32_t k = 0;
    std::int64_t indicator = 0;
    EXPECT_EQ(r->getObject(1, ORVEX_HOSTTYPE_INT4, &k, &indicator, 4, false), ORVEX_OK);
    keys.push_back(k);
  }
  EXPECT_EQ(keys, std::vector<std::int32_t>{1});
  connection_->releaseStatement(q);
}

TEST_F(LOBsAgainstTheServer, CharacterLOBsReadAsUtf8AndSearched) {
  // 700 two-byte characters: the row's 1,024 bytes end between characters.
  std::string text;
  for (int i = 0; i < 700; ++i) text += "\xC3\xA9";
  text += "needle";
  const std::string sql = "INSERT INTO L (K, C, N) VALUES (1, 'ab', '" + text + "')";
  run({sql.c_str()});
  ORVEX_Statement* s = connection_->createStatement();
  ASSERT_EQ(s->execute("SELECT C, N FROM L", LOB_SQL), ORVEX_OK) << s->error().getErrorText();
  ORVEX_ResultSet* r = s->getResultSet();
  ASSERT_EQ(r->next(), ORVEX_OK);
  std::string read;
  char piece[101];
  ORVEX_Retcode rc = ORVEX_DATA_TRUNC;
  while (rc == ORVEX_DATA_TRUNC) {
    std::int64_t indicator = 0;
    rc = r->getObject(2, ORVEX_HOSTTYPE_UTF8, piece, &indicator, sizeof piece, true);
    ASSERT_TRUE(rc == ORVEX_OK || rc == ORVEX_DATA_TRUNC) << r->error().getErrorText();
    read += piece;
  }
  EXPECT_EQ(read, text);
  ORVEX_LOB lob;
  std::int64_t indicator = 0;
  ASSERT_EQ(r->getObject(2, ORVEX_HOSTTYPE_UTF8_CLOB, &lob, &indicator, sizeof lob, false),
            ORVEX_OK);
  EXPECT_EQ(lob.getLength(), 706);
  std::int64_t found = 0;
  char after[7];
  EXPECT_EQ(lob.getData(after, &indicator, sizeof after, 1, "needle", 6, &found, true), ORVEX_OK);
  EXPECT_EQ(found, 701);
  EXPECT_STREQ(after, "needle");
  EXPECT_EQ(lob.getData(after, &indicator, 0, 1, "absent", 6, &found, true), ORVEX_NO_DATA_FOUND);
  EXPECT_EQ(found, 701);
  connection_->releaseStatement(s);
}

TEST_F(LOBsAgainstTheServer, KeptAliveAcrossStatementsUntilClosed) {
  insertBlob(1, bytesOf(0, 3000));
  insertBlob(2, bytesOf(7, 10));
  ORVEX_Statement* s = connection_->createStatement();
  ASSERT_EQ(s->execute("SELECT B FROM L ORDER BY K", LOB_SQL), ORVEX_OK);
  ORVEX_ResultSet* r = s->getResultSet();
  ASSERT_EQ(r->next(), ORVEX_OK);
  ORVEX_LOB kept;
  std::int64_t indicator = 0;
  ASSERT_EQ(r->getObject(1, ORVEX_HOSTTYPE_BLOB, &kept, &indicator, sizeof kept, false), ORVEX_OK);
  ORVEX_LOB dropped = kept;
  EXPECT_EQ(kept.setKeepAlive(true), ORVEX_OK);
  EXPECT_EQ(kept.setKeepAlive(true), ORVEX_NOT_OK);  // already kept alive
  // The result set moves on and ends; other statements run.
  ASSERT_EQ(r->next(), ORVEX_OK);
  connection_->releaseStatement(s);
  run({"INSERT INTO L (K) VALUES (3)"});
  EXPECT_EQ(kept.getLength(), 3000);
  EXPECT_EQ(kept.getPreferredDataSize(), 1047552);
  std::string read(3000, '\0');
  EXPECT_EQ(kept.getData(read.data(), &indicator, 3000, false), ORVEX_OK);
  EXPECT_EQ(read, bytesOf(0, 3000));
  char tail[4];
  EXPECT_EQ(kept.getData(tail, &indicator, sizeof tail, 2997, false), ORVEX_OK);
  EXPECT_EQ(std::string(tail, 4), bytesOf(2996, 4));
  EXPECT_EQ(kept.close(), ORVEX_OK);
  EXPECT_EQ(kept.close(), ORVEX_INVALID_OBJECT);
  (void)dropped;
}

// A LOB kept alive outlives its result set but not its transaction: the
// commit or rollback refuses it and drops the cursor its closed result
// set had to leave open (one request more than the transaction's end); a
// LOB of a result set still open stays its result set's and readable.
TEST_F(LOBsAgainstTheServer, KeptAliveUntilTheTransactionEnds) {
  insertBlob(1, bytesOf(0, 3000));
  insertBlob(2, bytesOf(7, 2000));
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    connection_->setAutoCommit(false);
    ORVEX_Statement* keptFrom = connection_->createStatement();
    ORVEX_Statement* openOne = connection_->createStatement();
    ASSERT_EQ(keptFrom->execute("SELECT B FROM L ORDER BY K", LOB_SQL), ORVEX_OK);
    ASSERT_EQ(openOne->execute("SELECT B FROM L WHERE K = 2", LOB_SQL), ORVEX_OK);
    ORVEX_ResultSet* r = keptFrom->getResultSet();
    ORVEX_ResultSet* open = openOne->getResultSet();
    ASSERT_EQ(r->next(), ORVEX_OK);
    ASSERT_EQ(open->next(), ORVEX_OK);
    ORVEX_LOB kept;
    ORVEX_LOB own;
    std::int64_t indicator = 0;
    ASSERT_EQ(r->getObject(1, ORVEX_HOSTTYPE_BLOB, &kept, &indicator, sizeof kept, false),
              ORVEX_OK);
    ASSERT_EQ(open->getObject(1, ORVEX_HOSTTYPE_BLOB, &own, &indicator, sizeof own, false),
              ORVEX_OK);
    ASSERT_EQ(kept.setKeepAlive(true), ORVEX_OK);
    connection_->releaseStatement(keptFrom);
    EXPECT_EQ(kept.getLength(), 3000);

    const std::ptrdiff_t before = system_->requests("a");
    ASSERT_EQ(commit ? connection_->commit() : connection_->rollback(), ORVEX_OK)
        << connection_->error().getErrorText();
    EXPECT_EQ(system_->requests("a") - before, 2);
    EXPECT_EQ(kept.getLength(), -1);
    EXPECT_EQ(connection_->error().getErrorCode(), -10318);  // "Invalid LOB object"
    char piece[8];
    EXPECT_EQ(kept.getData(piece, &indicator, sizeof piece, false), ORVEX_NOT_OK);
    EXPECT_EQ(kept.close(), ORVEX_INVALID_OBJECT);
    EXPECT_EQ(own.getLength(), 2000);
    std::string read(2000, '\0');
    EXPECT_EQ(own.getData(read.data(), &indicator, 2000, false), ORVEX_OK);
    EXPECT_EQ(read, bytesOf(7, 2000));
    connection_->releaseStatement(openOne);
    connection_->setAutoCommit(true);
  }
}

TEST_F(LOBsAgainstTheServer, AHandleWrittenInPiecesAndRefusedAfterItsTransaction) {
  connection_->setAutoCommit(false);
  ORVEX_PreparedStatement* p = connection_->createPreparedStatement();
  ASSERT_EQ(p->prepare("INSERT INTO L (K, B) VALUES (?, ?)", LOB_SQL), ORVEX_OK);
  std::int32_t k = 1;
  ORVEX_LOB lob;
  p->bindParameter(1, ORVEX_HOSTTYPE_INT4, &k, nullptr, 4);
  p->bindParameter(2, ORVEX_HOSTTYPE_BLOB, &lob, nullptr, sizeof lob);
  ASSERT_EQ(p->execute(), ORVEX_OK) << p->error().getErrorText();
  for (std::int64_t at = 0; at < 5000; at += 1000) {
    std::string piece = bytesOf(at, 1000);
    std::int64_t n = 1000;
    ASSERT_EQ(lob.putData(piece.data(), &n), ORVEX_OK) << p->error().getErrorText();
  }
  EXPECT_EQ(lob.close(), ORVEX_OK) << p->error().getErrorText();
  ASSERT_EQ(connection_->commit(), ORVEX_OK);
  // A second value left open when the transaction ends is refused.
  k = 2;
  ASSERT_EQ(p->execute(), ORVEX_OK) << p->error().getErrorText();
  std::int64_t n = 3;
  ASSERT_EQ(lob.putData("abc", &n), ORVEX_OK) << p->error().getErrorText();
  ASSERT_EQ(connection_->commit(), ORVEX_OK);
  EXPECT_EQ(lob.putData("def", &n), ORVEX_NOT_OK);
  EXPECT_EQ(p->error().getErrorCode(), 9115) << p->error().getErrorText();
  connection_->releaseStatement(p);
  connection_->setAutoCommit(true);
  ORVEX_Statement* s = connection_->createStatement();
  ASSERT_EQ(s->execute("SELECT K, B FROM L ORDER BY K", LOB_SQL), ORVEX_OK);
  ORVEX_ResultSet* r = s->getResultSet();
  ASSERT_EQ(r->next(), ORVEX_OK);
  std::string read(6000, '\0');
  std::int64_t indicator = 0;
  EXPECT_EQ(r->getObject(2, ORVEX_HOSTTYPE_BINARY, read.data(), &indicator, 6000, false), ORVEX_OK);
  EXPECT_EQ(indicator, 5000);
  EXPECT_EQ(read.substr(0, 5000), bytesOf(0, 5000));
  connection_->releaseStatement(s);
}

TEST_F(LOBsAgainstTheServer, SixtyFourMegabytesWrittenAndReadInPieces) {
  // Written through a handle in pieces of 8 MB the application makes one
  // at a time, read back in pieces of the preferred size. Packets of 8 MB:
  // the test server stores a value anew with every WRITELOB request, so
  // fewer, larger requests keep its share of the time small.
  environment_.releaseConnection(connection_);
  connection_ = environment_.createConnection();
  ASSERT_NE(connection_, nullptr);
  ORVEX_ConnectProperties props;
  props.setProperty("PACKETSIZE", "8388608");
  ASSERT_EQ(connectToTheSystem(*connection_, props), ORVEX_OK)
      << connection_->error().getErrorText();
  ORVEX_PreparedStatement* p = connection_->createPreparedStatement();
  ASSERT_EQ(p->prepare("INSERT INTO L (K, B) VALUES (1, ?)", LOB_SQL), ORVEX_OK);
  ORVEX_LOB lob;
  p->bindParameter(1, ORVEX_HOSTTYPE_BLOB, &lob, nullptr, sizeof lob);
  ASSERT_EQ(p->execute(), ORVEX_OK) << p->error().getErrorText();
  constexpr std::int64_t kPiece = 8 << 20;
  for (std::int64_t at = 0; at < kLarge; at += kPiece) {
    std::string piece = bytesOf(at, kPiece);
    std::int64_t n = kPiece;
    ASSERT_EQ(lob.putData(piece.data(), &n), ORVEX_OK) << p->error().getErrorText();
  }
  ASSERT_EQ(lob.close(), ORVEX_OK) << p->error().getErrorText();
  connection_->releaseStatement(p);

  ORVEX_Statement* s = connection_->createStatement();
  ASSERT_EQ(s->execute("SELECT B FROM L", LOB_SQL), ORVEX_OK);
  ORVEX_ResultSet* r = s->getResultSet();
  ASSERT_EQ(r->next(), ORVEX_OK);
  ORVEX_LOB read;
  std::int64_t indicator = 0;
  ASSERT_EQ(r->getObject(1, ORVEX_HOSTTYPE_BLOB, &read, &indicator, sizeof read, false), ORVEX_OK);
  EXPECT_EQ(read.getLength(), kLarge);
  const std::int64_t piece = read.getPreferredDataSize();
  std::string buffer(static_cast<std::size_t>(piece), '\0');
  std::int64_t at = 0;
  ORVEX_Retcode rc = ORVEX_DATA_TRUNC;
  while (rc == ORVEX_DATA_TRUNC) {
    rc = read.getData(buffer.data(), &indicator, piece, false);
    ASSERT_TRUE(rc == ORVEX_OK || rc == ORVEX_DATA_TRUNC) << r->error().getErrorText();
    const std::int64_t n = rc == ORVEX_OK ? indicator : piece;
    ASSERT_EQ(buffer.compare(0, static_cast<std::size_t>(n), bytesOf(at, n)), 0) << at;
    at += n;
  }
  EXPECT_EQ(at, kLarge);
  connection_->releaseStatement(s);
}

}  // namespace
}  // namespace ORVEX
