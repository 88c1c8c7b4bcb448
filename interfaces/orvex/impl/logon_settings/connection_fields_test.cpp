// The connection fields: reset brings every field back to what a new
// connection starts with, and the secrets' bytes are wiped, not only
// forgotten.
#include "interfaces/orvex/impl/logon_settings/connection_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/logon_settings/testing/encoded_text.h"

namespace ORVEX {
namespace {

using testing::encodedText;

TEST(ConnectionFields, ResetWipesTheSecretsAndRestoresTheDefaults) {
  zqtc::allocator& heap = zqtc::allocator::get_default();
  const ConnectionFields fresh(heap);
  ConnectionFields fields(heap);
  fields.distributionMode = DISTRIBUTION_ALL;
  fields.maxBatchRowCount = LARGE_MAX_BATCH_ROW_COUNT;
  fields.nodeConnectTimeout = 5;
  fields.prefetch = false;
  fields.decimalPointSeparator = ',';
  fields.sqlModeChangeCount = 4;
  fields.ignoredServerWarnings.push_back(12);
  ConnectionFields::setText(fields.keyStorePassword, "keystoreSecret");
  ConnectionFields::setText(fields.proxyPassword, "proxySecret");
  ConnectionFields::setText(fields.networkGroup, "group");
  const char* keyStoreBytes = fields.keyStorePassword.buffer();
  const char* proxyBytes = fields.proxyPassword.buffer();

  fields.reset();

  // The buffers stay with their strings; their bytes are zero now.
  ASSERT_EQ(fields.keyStorePassword.buffer(), keyStoreBytes);
  ASSERT_EQ(fields.proxyPassword.buffer(), proxyBytes);
  EXPECT_EQ(std::string(keyStoreBytes, 14), std::string(14, '\0'));
  EXPECT_EQ(std::string(proxyBytes, 11), std::string(11, '\0'));
  for (const EncodedString* text : {&fields.keyStorePassword, &fields.proxyPassword,
                                    &fields.networkGroup, &fields.databaseName}) {
    EXPECT_EQ(encodedText(*text), "<null>");
  }
  EXPECT_TRUE(fields.ignoredServerWarnings.empty());
  EXPECT_EQ(fields.distributionMode, fresh.distributionMode);
  EXPECT_EQ(fields.maxBatchRowCount, DEFAULT_MAX_BATCH_ROW_COUNT);
  EXPECT_EQ(fields.nodeConnectTimeout, fresh.nodeConnectTimeout);
  EXPECT_EQ(fields.prefetch, fresh.prefetch);
  EXPECT_EQ(fields.decimalPointSeparator, '.');
  EXPECT_EQ(fields.sqlModeChangeCount, 0u);
}

}  // namespace
}  // namespace ORVEX
