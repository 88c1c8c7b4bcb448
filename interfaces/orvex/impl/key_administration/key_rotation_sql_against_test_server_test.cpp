// The building blocks of key rotation on a connection to the test server:
// the session user, a key id table of the user's filled in batches, and
// its drop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/connected_system_connection.h"
#include "interfaces/orvex/impl/encryption/key_cache.h"
#include "interfaces/orvex/impl/key_administration/internal_sql.h"
#include "interfaces/orvex/impl/key_administration/key_operations.h"
#include "interfaces/orvex/impl/keystore/testing/store_fixture.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_server_session.h"
#include "interfaces/orvex/keystore/key_store.h"

namespace ORVEX::KeyAdministration {
namespace {

class KeyRotationSqlAgainstTheServer : public ORVEX::testing::StoreFixture {
 protected:
  class Quiet : public ConnectionItem {
   public:
    ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return nullptr; }
  } item_;
};

TEST_F(KeyRotationSqlAgainstTheServer, AKeyIdTableIsTheUsersAndHoldsEveryId) {
  ORVEX_SKIP_UNLESS(ORVEX::testing::testServerMissing("system.py"));
  ORVEX::testing::ConnectedSystemConnection s;
  ASSERT_EQ(s.connect(), ORVEX_OK) << s.c.error().getErrorText();
  std::unique_ptr<KeyStore> store(createKeyStore());
  store->setFileName(path().c_str());
  ClientEncryption::ClientEncryptionKeyCache cache(*store);
  Error error(s.c.getAllocator());
  const Session::KeyAdministrationCall call{s.c.roles(), "Store-Pass1", "", item_, error};
  KeyOperations operations(call, cache);
  zqtc::allocator& a = s.c.getAllocator();

  zqtc::string user(a);
  ASSERT_EQ(operations.getCurrentUser(user), ORVEX_OK);
  EXPECT_STREQ(user.c_str(), "logon-user");

  // 25,000 ids: two full batches and a part.
  std::vector<UUIDHandle> ids;
  for (std::uint64_t i = 0; i < 25000; ++i) {
    ids.push_back(UUIDHandle::adopt(zqtc::new_object<ClientEncryption::UUID>(a, a, i * 7919, ~i)));
  }
  zqtc::string table(a);
  ASSERT_EQ(operations.createKeyIdTable(table, ids, true), ORVEX_OK) << error.getErrorText();
  const std::string name = table.c_str();
  ASSERT_EQ(name.size(), std::string("LOGON-USER.__KEYIDS_").size() + 32);
  EXPECT_EQ(name.rfind("LOGON-USER.__KEYIDS_", 0), 0u) << name;

  try {
    InternalStatement query(s.c.roles());
    const std::string local = "\"" + name.substr(name.find('.') + 1) + "\"";
    const zqtc::string sql(("SELECT CAST(COUNT(*) AS TEXT), MIN(ENCRYPTED_WITH_KEYPAIR_ID), "
                            "MAX(ENCRYPTED_WITH_KEYPAIR_ID) "
                            "FROM " +
                            local)
                               .c_str(),
                           a);
    ASSERT_TRUE(query.query(sql));
    std::size_t length = 0;
    const Conversion::OwnedBytes count = readStringColumn(query, 1, length, a, "count");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(count.data()), length), "25000");
    const Conversion::OwnedBytes first = readStringColumn(query, 2, length, a, "first");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.data()), length),
              ids[0]->toHexString().c_str());
    query.closeResult();
  } catch (const zqtc::exception& e) {
    FAIL() << messageOf(e).c_str();
  }

  EXPECT_EQ(operations.dropTemporaryTable(table), ORVEX_OK);
  EXPECT_NE(operations.dropTemporaryTable(table), ORVEX_OK);
}

}  // namespace
}  // namespace ORVEX::KeyAdministration
