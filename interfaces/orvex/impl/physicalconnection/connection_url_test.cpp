// The communication URI a physical connection opens: the location's
// address and the connect properties, escaped so that no value sets
// another option of the channel; its trace never shows a secret.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/physicalconnection/testing/captured_trace.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_locations.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_server_session.h"
#include "interfaces/orvex/impl/transport/connection_uri.h"

namespace ORVEX {
namespace {

using Properties = std::vector<std::pair<const char*, const char*>>;

LocationHandle urlTestLocation(const char* host) { return testing::hostLocation(host, 30015); }

TEST(ConnectionUrlTest, TheAddressAndThePropertiesMakeTheUri) {
  struct Case {
    const char* host;
    Properties properties;
    ORVEX_Retcode result;
    const char* url;
  };
  const Case cases[] = {
      {"127.0.0.1", {}, ORVEX_OK, "vexa:remote://127.0.0.1:30015/"},
      {"127.0.0.1",
       {{"b", "two"}, {"A", "1"}},
       ORVEX_OK,
       "vexa:remote://127.0.0.1:30015/A=1&B=two"},
      {"::1", {}, ORVEX_OK, "vexa:remote://[::1]:30015/"},
      {"[::1]", {}, ORVEX_OK, "vexa:remote://[::1]:30015/"},
      {" db1\t", {}, ORVEX_OK, "vexa:remote://db1:30015/"},
      {"", {}, ORVEX_NOT_OK, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    ClientRuntime runtime(testing::physicalConnectionTestSetup());
    testing::PhysicalConnectionOwnerDouble owner(&runtime);
    for (const auto& [name, value] : c.properties) owner.properties.setProperty(name, value);
    PhysicalConnection physical(1, runtime, owner, urlTestLocation(c.host));
    Error error(runtime.getAllocator());
    std::string url;
    EXPECT_EQ(physical.getConnectionURL(url, owner.properties, error), c.result);
    EXPECT_EQ(url, c.url);
    if (c.result != ORVEX_OK) {
      EXPECT_EQ(error.getErrorCode(), -10709);
      EXPECT_STREQ(error.getErrorText(), "Connect failed (no reachable host left)");
    }
  }
}

TEST(ConnectionUrlTest, APropertyValueNeverSetsAnotherOptionOfTheChannel) {
  ClientRuntime runtime(testing::physicalConnectionTestSetup());
  testing::PhysicalConnectionOwnerDouble owner(&runtime);
  owner.properties.setProperty("CURRENTSCHEMA", "x&ENCRYPT=false%41");
  PhysicalConnection physical(1, runtime, owner, urlTestLocation("db1"));
  Error error(runtime.getAllocator());
  std::string url;
  ASSERT_EQ(physical.getConnectionURL(url, owner.properties, error), ORVEX_OK);
  const ConnectionURI parsed(url.c_str(), runtime.getAllocator());
  ASSERT_NE(parsed.getProperty("CURRENTSCHEMA"), nullptr);
  EXPECT_STREQ(parsed.getProperty("CURRENTSCHEMA")->c_str(), "x&ENCRYPT=false%41");
  EXPECT_EQ(parsed.getProperty("ENCRYPT"), nullptr);
}

TEST(ConnectionUrlTest, TheUrlTraceShowsTheAddressAndMasksSecrets) {
  ClientRuntime runtime(testing::physicalConnectionTestSetup());
  testing::PhysicalConnectionOwnerDouble owner(&runtime);
  PhysicalConnection physical(1, runtime, owner, urlTestLocation("db1"));
  Error error(runtime.getAllocator());
  std::string url;
  testing::CapturedTrace trace(runtime, {"SQL"});
  ASSERT_EQ(physical.getConnectionURL(url, owner.properties, error), ORVEX_OK);
  EXPECT_EQ(trace.text().find("CONNECTION URL: "), std::string::npos);  // no properties
  owner.properties.setProperty("PROXY_PASSWORD", "pr0xy-s3cret");
  owner.properties.setProperty("CURRENTSCHEMA", "S1");
  ASSERT_EQ(physical.getConnectionURL(url, owner.properties, error), ORVEX_OK);
  const std::string text = trace.text();
  EXPECT_NE(text.find("CONNECTION URL: vexa:remote://db1:30015/\n"), std::string::npos) << text;
  EXPECT_NE(text.find("CURRENTSCHEMA: S1"), std::string::npos) << text;
  EXPECT_EQ(text.find("pr0xy-s3cret"), std::string::npos) << text;
}

}  // namespace
}  // namespace ORVEX
