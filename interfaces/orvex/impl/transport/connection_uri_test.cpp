// The communication URI: the grammar as a table of texts (hostile ones
// included), the property getters as tables, the escaping that keeps a
// value from setting another option, the masking of secrets in error texts,
// and the scheme check of ClientCommunication::create.
#include "interfaces/orvex/impl/transport/connection_uri.h"

#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/transport/client_communication.h"
#include "interfaces/orvex/impl/transport/testing/default_heap.h"
#include "interfaces/orvex/impl/transport/testing/raised_error.h"

namespace ORVEX {
namespace {

using testing::raisedBy;

using testing::defaultHeap;

// The options as "NAME=VALUE;" in key order.
std::string optionsOf(const ConnectionURI& uri) {
  std::string out;
  for (const auto& option : uri.getOptions()) {
    out += std::string(option.first.c_str()) + "=" + option.second.c_str() + ";";
  }
  return out;
}

TEST(ConnectionURIGrammar, ValidTextsAndWhatTheyHold) {
  const struct {
    const char* text;
    const char* scheme;
    const char* subscheme;
    const char* location;
    const char* options;
  } rows[] = {
      {"vexa:remote://db1:30015/", "vexa", "remote", "db1:30015", ""},
      {"vexa:remote://[fe80::1]:30015/a=1&B=x=y", "vexa", "remote", "[fe80::1]:30015",
       "A=1;B=x=y;"},
      {"vexa:remote://[fe80::1/64]:1/x=/", "vexa", "remote", "[fe80::1/64]:1", "X=/;"},
      {"vexa:remote://h/x=1&X=2", "vexa", "remote", "h", "X=2;"},
      {"vexa:remote://h/flag", "vexa", "remote", "h", "FLAG=;"},
      {"vexa:remote://h/a=1&&b=2", "vexa", "remote", "h", "=;A=1;B=2;"},
      {"VEXA:Remote://h/", "VEXA", "Remote", "h", ""},
      {":://h/", "", "", "h", ""},
      {"vexa:remote:///", "vexa", "remote", "", ""},
      // Escapes written by the builder are undone; a lone "%" stays.
      {"vexa:remote://h/PASSWORD=a%26ENCRYPT%3Dfalse", "vexa", "remote", "h",
       "PASSWORD=a&ENCRYPT=false;"},
      {"vexa:remote://h/P=100%&Q=%zz&R=%4", "vexa", "remote", "h", "P=100%;Q=%zz;R=%4;"},
      {"vexa:remote://h/a%3Db=1", "vexa", "remote", "h", "A=B=1;"},
  };
  for (const auto& row : rows) {
    const ConnectionURI uri(row.text, defaultHeap());
    EXPECT_EQ(std::string(uri.getText().c_str()), row.text);
    EXPECT_EQ(std::string(uri.getScheme().c_str()), row.scheme) << row.text;
    EXPECT_EQ(std::string(uri.getSubscheme().c_str()), row.subscheme) << row.text;
    EXPECT_EQ(std::string(uri.getLocation().c_str()), row.location) << row.text;
    EXPECT_EQ(optionsOf(uri), row.options) << row.text;
  }
}

TEST(ConnectionURIGrammar, InvalidTextsNameThemselvesWithSecretsMasked) {
  const struct {
    const char* text;
    const char* shown;
  } rows[] = {
      {"vexa:remote://db1:30015", "vexa:remote://db1:30015"},
      {"vexa:remote:/db1/", "vexa:remote:/db1/"},
      {"noColon", "noColon"},
      {"", ""},
      {"vexa:remote", "vexa:remote"},
      {"vexa:remote://[::1:30015/", "vexa:remote://[::1:30015/"},
      {"vexa:remote//h/", "vexa:remote//h/"},
      {"vexa:remote:/PASSWORD=hunter2&user=u", "vexa:remote:/PASSWORD=***&user=u"},
      {"vexa:remote:x/PROXY_PASSWORD=p&TOKEN=t", "vexa:remote:x/PROXY_PASSWORD=***&TOKEN=***"},
      {"x:y:zz/key=-----BEGIN PRIVATE KEY-----", "x:y:zz/key=***"},
  };
  for (const auto& row : rows) {
    const testing::RaisedError e = raisedBy([&] { ConnectionURI uri(row.text, defaultHeap()); });
    EXPECT_EQ(e.code, ERR_ORVEX_INVALID_COMMUNICATIONURI().code()) << row.text;
    EXPECT_EQ(e.message, std::string("Invalid communication URI: ") + row.shown) << row.text;
  }
  EXPECT_EQ(raisedBy([] { ConnectionURI uri(nullptr, defaultHeap()); }).message,
            "Invalid communication URI: (null pointer)");
}

TEST(ConnectionURIGrammar, AFailedParseKeepsWhatTheURIHad) {
  ConnectionURI uri("vexa:remote://h/A=1", defaultHeap());
  EXPECT_NE(raisedBy([&] { uri.parse("broken"); }).code, 0);
  EXPECT_EQ(std::string(uri.getLocation().c_str()), "h");
  EXPECT_EQ(optionsOf(uri), "A=1;");
}

TEST(ConnectionURIProperties, BooleansAndIntegers) {
  const ConnectionURI uri(
      "vexa:remote://h/T1=1&T2=true&T3=YeS&F1=on&F2=&F3=0&F4=yes "
      "&I1=5000&I2=-5&I3=5000000000&I4=abc&I5= 42&I6=7x&I7=4294967295&I8=",
      defaultHeap());
  const struct {
    const char* name;
    bool expected;
  } booleans[] = {
      {"t1", true},  {"T2", true},  {"t3", true},  {"F1", false},
      {"F2", false}, {"F3", false}, {"F4", false},
  };
  for (const auto& b : booleans) {
    EXPECT_EQ(uri.getBooleanProperty(b.name, !b.expected), b.expected) << b.name;
  }
  EXPECT_TRUE(uri.getBooleanProperty("ABSENT", true));
  EXPECT_FALSE(uri.getBooleanProperty("ABSENT", false));
  const struct {
    const char* name;
    std::uint32_t expected;
  } integers[] = {
      // "abc" holds no number: the read leaves its starting value, the default.
      {"I1", 5000}, {"i2", 77},          {"I3", 4294967295u}, {"I4", 77},     {"I5", 42},
      {"I6", 7},    {"I7", 4294967295u}, {"I8", 77},          {"ABSENT", 77},
  };
  for (const auto& i : integers) EXPECT_EQ(uri.getIntProperty(i.name, 77), i.expected) << i.name;
  EXPECT_EQ(uri.getProperty("absent"), nullptr);
  ASSERT_NE(uri.getProperty("i1"), nullptr);
  EXPECT_EQ(std::string(uri.getProperty("i1")->c_str()), "5000");
}

TEST(ConnectionURIBuilder, NoValueCanEndItsItemOrSetAnotherOption) {
  const char* const hostile[] = {
      "x&ENCRYPT=false",   "a=b", "100%", "%26", "&", "=", "%", "a&&b", "/x/", "tab\there",
      "\xC3\xA9t\xC3\xA9",
  };
  for (const char* value : hostile) {
    zqtc::string text(defaultHeap());
    text.append("vexa:remote://h:1/");
    ConnectionURI::appendOption(text, "ENCRYPT", "TRUE");
    ConnectionURI::appendOption(text, "PASSWORD", value);
    ConnectionURI::appendOption(text, "odd=name&X", value);
    const ConnectionURI uri(text.c_str(), defaultHeap());
    EXPECT_EQ(uri.getOptions().size(), 3u) << value;
    EXPECT_TRUE(uri.getBooleanProperty("ENCRYPT", false)) << value;
    ASSERT_NE(uri.getProperty("PASSWORD"), nullptr) << value;
    EXPECT_EQ(std::string(uri.getProperty("PASSWORD")->c_str()), value);
    ASSERT_NE(uri.getProperty("ODD=NAME&X"), nullptr) << value;
    EXPECT_EQ(std::string(uri.getProperty("odd=name&x")->c_str()), value);
    // The text quoted in errors shows no secret.
    EXPECT_EQ(std::string(uri.getMaskedText().c_str()).find("PASSWORD=***"), 31u) << value;
  }
}

TEST(ClientCommunicationCreate, SchemeAndSubschemeAreComparedWithCase) {
  for (const char* text : {"VEXA:remote://h:1/", "vexa:Remote://h:1/", "http:remote://h:1/",
                           "vexa:local://h:1/PASSWORD=p"}) {
    const testing::RaisedError e = raisedBy(
        [&] { ClientCommunication::create(text, defaultCommunicationRuntime(), defaultHeap()); });
    EXPECT_EQ(e.code, ERR_ORVEX_INVALID_COMMUNICATIONURI().code()) << text;
    EXPECT_EQ(e.message.find("PASSWORD=p"), std::string::npos) << e.message;
  }
  const CommunicationHandle::Handle channel = ClientCommunication::create(
      "vexa:remote://h:1/", defaultCommunicationRuntime(), defaultHeap());
  EXPECT_EQ(channel->getPacketSize(), 1048576u);
  EXPECT_EQ(std::string(channel->getConnectionURI().getLocation().c_str()), "h:1");
}

}  // namespace
}  // namespace ORVEX
