// LOBs as an application uses them, against the test server through the
// exported interface alone: BLOB, CLOB and NCLOB values of 0, 1, one chunk
// (the 1,024 bytes a row brings), one chunk and one, and 64 MB, written in
// pieces (from a bound buffer and through a LOB handle) and read in
// pieces; searched and measured; kept alive across statements and closed;
// a value still being written refused once its transaction ended. One
// server for the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_server_session.h"
#include "interfaces/orvex/orvex.h"

namespace ORVEX {
namespace {

using testing::kSystemPassword;
using testing::kSystemUser;
using testing::TestServerSystem;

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

class LOBsAgainstTheServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { system_ = new TestServerSystem({"a,master"}); }
  static void TearDownTestSuite() {
    delete system_;
    system_ = nullptr;
  }

  void SetUp() override {
    ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
    ASSERT_TRUE(system_->started()) << system_->output();
    connection_ = environment_.createConnection();
    ASSERT_NE(connection_, nullptr);
    ORVEX_ConnectProperties props;
    ASSERT_EQ(connection_->connect(system_->hostList({"a"}).c_str(), "", kSystemUser,
                                   kSystemPassword, props),
              ORVEX_OK)
        << connection_->error().getErrorText();
    run({"DROP TABLE IF EXISTS L", "CREATE TABLE L (K INTEGER, B BLOB, C CLOB, N NCLOB)"});
  }
  void TearDown() override {
    if (connection_ != nullptr) environment_.releaseConnection(connection_);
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

  static TestServerSystem* system_;
  ClientRuntime runtime_{testing::physicalConnectionTestSetup()};
  ORVEX_Environment environment_{&runtime_};
  ORVEX_Connection* connection_ = nullptr;
};

TestServerSystem* LOBsAgainstTheServer::system_ = nullptr;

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
  ASSERT_EQ(connection_->connect(system_->hostList({"a"}).c_str(), "", kSystemUser,
                                 kSystemPassword, props),
            ORVEX_OK)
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
