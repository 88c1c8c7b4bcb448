// The six trace topics: names, descriptions, registration and start level.
#include "crypto/shared/common/crypto_trace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CryptoTraceTopics, NamesDescriptionsAndLevelZero) {
  struct Case {
    Diagnose::TraceTopic& topic;
    const char* name;
    const char* description;
  };
  const Case cases[] = {
      {TRACE_AUTHENTICATION, "Authentication",
       "Detailed information about authentication processes"},
      {TRACE_AUTHENTICATION_CODEC, "AuthenticationCodec",
       "Detailed information about authentication SQL codec"},
      {TRACE_CRYPTO, "Crypto", "Detailed information about cryptographic processes"},
      {TRACE_CRYPTO_KVLT, "CryptoKVLT",
       "Detailed information about Secure Storage File System (KVLT)"},
      {TRACE_CRYPTO_SSL_PACKET, "CryptoSSLPacket", "Detailed information about SSL packets"},
      {TRACE_VCX, "Vaultcore", "Detailed information about the common cryptographic library"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.topic.getName(), c.name);
    EXPECT_STREQ(c.topic.getDescription(), c.description);
    EXPECT_TRUE(c.topic.isInitialized()) << c.name;
    EXPECT_TRUE(Diagnose::impl::isRegisteredTopic(c.topic)) << c.name;
    EXPECT_EQ(c.topic.getLevel(), 0) << c.name;
    EXPECT_TRUE(c.topic.isTraced(Diagnose::TraceTopic::Fatal));
    EXPECT_FALSE(c.topic.isTraced(Diagnose::TraceTopic::Error));
  }
}

}  // namespace
