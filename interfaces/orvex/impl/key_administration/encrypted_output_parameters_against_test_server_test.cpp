// Output parameters of columns encrypted on the client, against the test
// server's SWAP_VALUE procedure: the IN OUT parameter goes encrypted with
// the column's key and comes back as the server stored it, the OUT
// parameter brings the row's earlier cipher text; the client decrypts both,
// into bound buffers at execute and through getObject afterwards, NULL
// included, under random and deterministic encryption. The server's files
// hold the values only encrypted.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/key_administration/testing/key_server_fixture.h"

namespace ORVEX {
namespace {

using testing::Bytes;

class EncryptedOutputParametersAgainstTheServer : public testing::KeyServerFixture {};

// A column type and two values of it in text (nullopt: NULL) as the client
// reads them back.
struct SwapCase {
  const char* type;
  std::string first;
  std::string second;
};

using Text = std::optional<std::string>;

TEST_F(EncryptedOutputParametersAgainstTheServer, InOutAndOutValuesAreDecryptedOnTheClient) {
  ORVEX_Connection* c = connect(path("owner.dat"), "Owner-Store1");
  ASSERT_EQ(run(*c, "CREATE CLIENTSIDE ENCRYPTION KEYPAIR KP_OUT ALGORITHM 'RSA-OAEP-2048'"), ORVEX_OK);
  ASSERT_EQ(run(*c, "CREATE CLIENTSIDE ENCRYPTION COLUMN KEY CALDER.CK_OUT ALGORITHM 'AES-256-CBC' "
                    "ENCRYPTED WITH KEYPAIR KP_OUT"),
            ORVEX_OK);
  const std::vector<SwapCase> cases = {
      {"INT", "-2147483648", "42"},
      {"NVARCHAR(40)", "the first secret out \xC3\xBC", "the second secret out \xE2\x82\xAC"},
      {"DECIMAL(10,2)", "-123.45", "99999999.99"},
      {"BOOLEAN", "1", "0"},
      {"DAYDATE", "2024-02-29", "0001-01-01"},
      {"SECONDTIME", "23:59:59", "00:00:00"},
  };
  int table = 0;
  for (const SwapCase& k : cases) {
    for (const char* mode : {"RANDOM", "DETERMINISTIC"}) {
      const std::string name = "SWAPPED" + std::to_string(++table);
      SCOPED_TRACE(std::string(k.type) + " " + mode);
      ASSERT_EQ(run(*c, "CREATE TABLE " + name + " (ID INT PRIMARY KEY, V " + k.type + ")"), ORVEX_OK);
      ASSERT_EQ(run(*c, "ALTER TABLE " + name + " ALTER (V CLIENTSIDE ENCRYPTION ON WITH CALDER.CK_OUT " +
                            mode + ")"),
                ORVEX_OK);
      ORVEX_PreparedStatement* insert = c->createPreparedStatement();
      ASSERT_EQ(insert->prepare(("INSERT INTO " + name + " VALUES (1, ?)").c_str(), ORVEX_StringEncodingType::UTF8),
                ORVEX_OK)
          << insert->error().getErrorText();
      std::int64_t firstLength = static_cast<std::int64_t>(k.first.size());
      ASSERT_EQ(insert->bindParameter(1, ORVEX_HOSTTYPE_UTF8, const_cast<char*>(k.first.data()), &firstLength,
                                      firstLength, false),
                ORVEX_OK);
      ASSERT_EQ(insert->execute(), ORVEX_OK) << insert->error().getErrorText();
      c->releaseStatement(insert);

      ORVEX_PreparedStatement* swap = c->createPreparedStatement();
      ASSERT_EQ(swap->prepare(("CALL SWAP_VALUE('" + name + "', 'V', ?, ?, ?)").c_str(),
                              ORVEX_StringEncodingType::UTF8),
                ORVEX_OK)
          << swap->error().getErrorText();
      std::int32_t id = 1;
      std::int64_t idLength = 4;
      char value[64] = {};
      char previous[64] = {};
      std::int64_t valueLength = 0;
      std::int64_t previousLength = 0;
      ASSERT_EQ(swap->bindParameter(1, ORVEX_HOSTTYPE_INT4, &id, &idLength, 4), ORVEX_OK);
      ASSERT_EQ(swap->bindParameter(2, ORVEX_HOSTTYPE_UTF8, value, &valueLength, sizeof value, false), ORVEX_OK);
      ASSERT_EQ(swap->bindParameter(3, ORVEX_HOSTTYPE_UTF8, previous, &previousLength, sizeof previous, false),
                ORVEX_OK);
      const auto text = [](const char* buffer, std::int64_t length) -> Text {
        if (length < 0) return std::nullopt;
        return std::string(buffer, static_cast<std::size_t>(length));
      };
      // The first value for the second, then NULL for the second.
      for (const Text& next : {Text(k.second), Text()}) {
        const Text before = next ? Text(k.first) : Text(k.second);
        std::fill(std::begin(value), std::end(value), '\0');
        std::fill(std::begin(previous), std::end(previous), '*');
        if (next) next->copy(value, next->size());
        valueLength = next ? static_cast<std::int64_t>(next->size()) : -1;
        previousLength = 0;
        ASSERT_EQ(swap->execute(), ORVEX_OK) << swap->error().getErrorText();
        EXPECT_EQ(text(value, valueLength), next);
        EXPECT_EQ(text(previous, previousLength), before);
        // Read again after the execute.
        char again[64] = {};
        std::int64_t againLength = 0;
        ASSERT_EQ(swap->getObject(3, ORVEX_HOSTTYPE_UTF8, again, &againLength, sizeof again, false), ORVEX_OK)
            << swap->error().getErrorText();
        EXPECT_EQ(text(again, againLength), before);
        ASSERT_EQ(swap->getObject(2, ORVEX_HOSTTYPE_UTF8, again, &againLength, sizeof again, false), ORVEX_OK)
            << swap->error().getErrorText();
        EXPECT_EQ(text(again, againLength), next);
      }
      c->releaseStatement(swap);
      ASSERT_EQ(c->commit(), ORVEX_OK);
      ORVEX_Statement* select = c->createStatement();
      ASSERT_EQ(select->execute(("SELECT V FROM " + name).c_str()), ORVEX_OK) << select->error().getErrorText();
      ORVEX_ResultSet* rows = select->getResultSet();
      ASSERT_NE(rows, nullptr);
      ASSERT_EQ(rows->next(), ORVEX_OK);
      std::int64_t length = 0;
      ASSERT_EQ(rows->getObject(1, ORVEX_HOSTTYPE_UTF8, value, &length, sizeof value, false), ORVEX_OK)
          << rows->error().getErrorText();
      EXPECT_EQ(length, -1);
      c->releaseStatement(select);
    }
  }
  for (const SwapCase& k : cases) {
    if (k.first.size() < 12) continue;  // long enough not to turn up by chance
    EXPECT_FALSE(serverFilesHold(Bytes(k.first.begin(), k.first.end())));
    EXPECT_FALSE(serverFilesHold(Bytes(k.second.begin(), k.second.end())));
  }
}

}  // namespace
}  // namespace ORVEX
