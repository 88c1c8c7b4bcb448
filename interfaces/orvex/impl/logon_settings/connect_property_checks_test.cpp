// The connect property checks: what a connection without properties
// settles on, each property read with good values and a bad value of its
// kind, the one refusal (the network group), the server warnings to
// ignore, the settings of every logon, the SQL mode, the readers of the
// connect loop, and that no secret reaches the trace.
#include "interfaces/orvex/impl/logon_settings/connect_property_checks.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "basisclient/environment.h"
#include "interfaces/orvex/impl/logon_settings/testing/connection_test_objects.h"
#include "zqt/base/sstream.h"

namespace ORVEX {
namespace {

using testing::ConnectionTestObjects;
using Probe = std::function<std::string(ConnectionTestObjects&)>;

// Keeps WYD_NETWORK_GROUP out of the checks unless a test sets it.
class PropertyChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* value = getenv("WYD_NETWORK_GROUP");
    saved_ = value != nullptr;
    if (saved_) savedValue_ = value;
    unsetenv("WYD_NETWORK_GROUP");
  }
  void TearDown() override {
    if (saved_) {
      setenv("WYD_NETWORK_GROUP", savedValue_.c_str(), 1);
    } else {
      unsetenv("WYD_NETWORK_GROUP");
    }
  }
  // Sets "NAME=value" entries separated by ";".
  static void setAll(ConnectProperties& properties, const std::string& list) {
    std::size_t from = 0;
    while (from < list.size()) {
      std::size_t end = list.find(';', from);
      if (end == std::string::npos) end = list.size();
      const std::string entry = list.substr(from, end - from);
      const std::size_t eq = entry.find('=');
      properties.setProperty(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str());
      from = end + 1;
    }
  }

 private:
  bool saved_ = false;
  std::string savedValue_;
};

// A field of ConnectionScalarFields or of the StatementSettings it is made of.
template <class T, class Fields>
Probe field(T Fields::*member) {
  return [member](ConnectionTestObjects& o) {
    return std::to_string(static_cast<std::int64_t>(o.fields.*member));
  };
}
Probe text(EncodedString ConnectionFields::*member) {
  return [member](ConnectionTestObjects& o) { return testing::encodedText(o.fields.*member); };
}
Probe property(const char* name) {
  return [name](ConnectionTestObjects& o) { return o.property(name); };
}
Probe clientInfo(const char* name) {
  return [name](ConnectionTestObjects& o) { return o.clientInfoValue(name); };
}

using F = ConnectionScalarFields;

TEST_F(PropertyChecks, WithoutPropertiesEverySettingTakesItsDefault) {
  ConnectionTestObjects o;
  ASSERT_EQ(o.checks().checkProperties(), ORVEX_OK);
  const struct {
    const char* what;
    Probe probe;
    std::string expected;
  } rows[] = {
      {"DISTRIBUTION", property("DISTRIBUTION"), "STATEMENT"},
      {"distributionMode", field(&F::distributionMode), "2"},
      {"ISOLATIONLEVEL", property("ISOLATIONLEVEL"), "1"},
      {"CACHEDVIEWTS", property("CACHEDVIEWTS"), "1"},
      {"COMPLETEARRAYEXECUTION", property("COMPLETEARRAYEXECUTION"), "1"},
      {"LARGENUMBEROFPARAMETERSUPPORT", property("LARGENUMBEROFPARAMETERSUPPORT"), "1"},
      {"NETWORKGROUP", property("NETWORKGROUP"), "<absent>"},
      {"ENCRYPT", property("ENCRYPT"), "<absent>"},
      {"COMPATIBLEMETADATA", property("COMPATIBLEMETADATA"), "<absent>"},
      {"nodeConnectTimeout", field(&F::nodeConnectTimeout), "60000"},
      {"connectTimeout", field(&F::connectTimeout), "0"},
      {"communicationTimeout", field(&F::communicationTimeout), "0"},
      {"cachedViewTimestamps", field(&F::cachedViewTimestamps), "1"},
      {"splitBatchCommands", field(&F::splitBatchCommands), "1"},
      {"partitionAwareConnectionSelect", field(&F::partitionAwareConnectionSelect), "1"},
      {"ignoreTopology", field(&F::ignoreTopology), "0"},
      {"prefetch", field(&F::prefetch), "1"},
      {"emptyTimestampIsNull", field(&F::emptyTimestampIsNull), "1"},
      {"systemReplicationProtocolVersion", field(&F::systemReplicationProtocolVersion), "2"},
      {"partitionSelectStrategy", field(&F::partitionSelectStrategy), "2"},
      {"primaryConnectionStrategy", field(&F::primaryConnectionStrategy), "1"},
      {"decimalPointSeparator", field(&F::decimalPointSeparator), "46"},
      {"hasAssociatedConnection", field(&F::hasAssociatedConnection), "0"},
      {"proxyPort (no proxy read)", field(&F::proxyPort), "0"},
      {"proxyHost", text(&ConnectionFields::proxyHost), ""},
      {"cesu8Sql", field(&F::cesu8Sql), "1"},
      {"staleParameterReexecute", field(&F::staleParameterReexecute), "1"},
      {"lockUserStoreOnKeyRead", field(&F::lockUserStoreOnKeyRead), "1"},
      {"reconnectWaitTimeoutSet", field(&F::reconnectWaitTimeoutSet), "0"},
      {"keyStorePassword", text(&ConnectionFields::keyStorePassword), "<null>"},
      {"networkGroup", text(&ConnectionFields::networkGroup), "<null>"},
      {"APPLICATION", clientInfo("APPLICATION"), Basis::getExecutableName(true)},
      {"APPLICATIONUSER", clientInfo("APPLICATIONUSER"), "osuser"},
      {"DRIVERVERSION", clientInfo("DRIVERVERSION"), "2.5.86"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.probe(o), row.expected) << row.what;
  EXPECT_EQ(o.services.cacheSizes, std::vector<std::string>{"0/0"});
  EXPECT_TRUE(o.services.keyStoreFileNames.empty());
  EXPECT_EQ(o.firstErrorCode(), 0);
}

TEST_F(PropertyChecks, EachPropertyIsReadWithItsKindAndBadValuesTakeThatKindsReading) {
  const struct {
    const char* properties;
    const char* what;
    Probe probe;
    std::string expected;
  } rows[] = {
      // Distribution: words in any case; an unknown word is OFF.
      {"DISTRIBUTION=Statement_Only", "mode", field(&F::distributionMode), "2"},
      {"DISTRIBUTION=connection", "mode", field(&F::distributionMode), "1"},
      {"DISTRIBUTION=all", "mode", field(&F::distributionMode), "3"},
      {"DISTRIBUTION=sideways", "mode", field(&F::distributionMode), "0"},
      {"DISTRIBUTION=ALL;WEBSOCKETURL=/ws", "mode", field(&F::distributionMode), "2"},
      {"DISTRIBUTION=ALL;WEBSOCKETURL=/ws", "DISTRIBUTION", property("DISTRIBUTION"), "STATEMENT"},
      {"DISTRIBUTION=CONNECTION;WEBSOCKETURL=/ws", "mode", field(&F::distributionMode), "0"},
      {"DISTRIBUTION=ALL;IGNORETOPOLOGY=1", "mode", field(&F::distributionMode), "0"},
      {"DISTRIBUTION=ALL;IGNORETOPOLOGY=yes", "DISTRIBUTION", property("DISTRIBUTION"), "OFF"},
      {"DISTRIBUTION=ALL;IGNORETOPOLOGY=yes", "IGNORETOPOLOGY", property("IGNORETOPOLOGY"), "1"},
      {"ISOLATIONLEVEL=3", "ISOLATIONLEVEL", property("ISOLATIONLEVEL"), "3"},
      // Signed numbers as atoi reads them, defined beyond the int range.
      {"SPLITBATCHTHRESHOLD=12", "threshold", field(&F::splitBatchThreshold), "12"},
      {"SPLITBATCHTHRESHOLD=-7x", "threshold", field(&F::splitBatchThreshold), "-7"},
      {"SPLITBATCHTHRESHOLD=many", "threshold", field(&F::splitBatchThreshold), "0"},
      {"SPLITBATCHTHRESHOLD=99999999999", "threshold", field(&F::splitBatchThreshold),
       "2147483647"},
      // Booleans: "1", "TRUE", "YES" in any case, anything else false.
      {"CACHEDVIEWTS=no", "cachedViewTimestamps", field(&F::cachedViewTimestamps), "0"},
      {"CACHEDVIEWTS=maybe", "CACHEDVIEWTS", property("CACHEDVIEWTS"), "0"},
      {"CACHEDVIEWTS=Yes", "CACHEDVIEWTS", property("CACHEDVIEWTS"), "1"},
      {"PREFETCH=0", "prefetch", field(&F::prefetch), "0"},
      {"IGNORETOPOLOGY=true", "ignoreTopology", field(&F::ignoreTopology), "1"},
      {"ISOTIMESTAMPOUTPUT=TRUE", "isoTimestampOutput", field(&F::isoTimestampOutput), "1"},
      {"LOBSupportedDatabaseProcedure=1", "lobSupportedDatabaseProcedure",
       field(&F::lobSupportedDatabaseProcedure), "1"},
      {"EMPTYTIMESTAMPISNULL=off", "emptyTimestampIsNull", field(&F::emptyTimestampIsNull), "0"},
      {"SPLITBATCHCOMMANDS=0", "splitBatchCommands", field(&F::splitBatchCommands), "0"},
      {"PARTITION_AWARE_CONNECTION_SELECT=2", "partitionAwareConnectionSelect",
       field(&F::partitionAwareConnectionSelect), "0"},
      {"CESU8SQL=false", "cesu8Sql", field(&F::cesu8Sql), "0"},
      {"STALE_PARAMETER_REEXECUTE=no", "staleParameterReexecute",
       field(&F::staleParameterReexecute), "0"},
      {"tableInputParameterSupport=1", "tableInputParameterSupport",
       field(&F::tableInputParameterSupport), "1"},
      {"lockUserStoreOnKeyRead=0", "lockUserStoreOnKeyRead", field(&F::lockUserStoreOnKeyRead),
       "0"},
      // The system replication version: off words 0, base 0, taken below 3.
      {"SYSTEMREPLICATION_PROTOCOL_VERSION=OFF", "version",
       field(&F::systemReplicationProtocolVersion), "0"},
      {"SYSTEMREPLICATION_PROTOCOL_VERSION=0x1", "version",
       field(&F::systemReplicationProtocolVersion), "1"},
      {"SYSTEMREPLICATION_PROTOCOL_VERSION=5", "version",
       field(&F::systemReplicationProtocolVersion), "2"},
      {"SYSTEMREPLICATION_PROTOCOL_VERSION=abc", "version",
       field(&F::systemReplicationProtocolVersion), "0"},
      // Words of the routing strategies; unknown words take the fallback.
      {"PARTITIONSELECTSTRATEGY=firstfit", "strategy", field(&F::partitionSelectStrategy), "1"},
      {"PARTITIONSELECTSTRATEGY=RoundRobin", "strategy", field(&F::partitionSelectStrategy), "2"},
      {"PARTITIONSELECTSTRATEGY=best", "strategy", field(&F::partitionSelectStrategy), "3"},
      {"PRIMARYCONNECTION=lastprimary", "primary", field(&F::primaryConnectionStrategy), "3"},
      {"PRIMARYCONNECTION=LastExecute", "primary", field(&F::primaryConnectionStrategy), "2"},
      {"PRIMARYCONNECTION=first", "primary", field(&F::primaryConnectionStrategy), "1"},
      // Time-outs: connect and node time-outs in base 0, the communication
      // time-out in base 10; the node time-out follows a smaller one.
      {"COMMUNICATIONTIMEOUT=5000", "node", field(&F::nodeConnectTimeout), "5000"},
      {"COMMUNICATIONTIMEOUT=0", "node", field(&F::nodeConnectTimeout), "60000"},
      {"COMMUNICATIONTIMEOUT=5000;NODECONNECTTIMEOUT=0", "node", field(&F::nodeConnectTimeout),
       "5000"},
      {"COMMUNICATIONTIMEOUT=90000", "node", field(&F::nodeConnectTimeout), "60000"},
      {"NODECONNECTTIMEOUT=0x10", "node", field(&F::nodeConnectTimeout), "16"},
      {"COMMUNICATIONTIMEOUT=0x10", "communication", field(&F::communicationTimeout), "0"},
      {"CONNECTTIMEOUT=010", "connect", field(&F::connectTimeout), "8"},
      {"CONNECTTIMEOUT=-1", "connect", field(&F::connectTimeout), "4294967295"},
      {"CONNECTTIMEOUT=soon", "connect", field(&F::connectTimeout), "0"},
      {"DECIMALPOINTSEPARATOR=,x", "separator", field(&F::decimalPointSeparator), "44"},
      {"ASSOCIATEDCONNECTIONID=5", "associated", field(&F::hasAssociatedConnection), "1"},
      {"FETCHSIZE=40000", "fetchSize", field(&F::fetchSize), "40000"},
      {"FETCHSIZE=lots", "fetchSize", field(&F::fetchSize), "0"},
      {"SPATIALTYPES=2", "spatial", field(&F::spatialTypes), "2"},
      {"SPATIALTYPES=TRUE", "spatial", field(&F::spatialTypes), "1"},
      {"SPATIALTYPES=3", "spatial", field(&F::spatialTypes), "0"},
      // The proxy is read only with a host; HTTP turns encryption on
      // unless it is switched off.
      {"PROXY_HOST=gate;proxyHttp=1", "encrypt", field(&F::encrypt), "1"},
      {"PROXY_HOST=gate;proxyHttp=1", "ENCRYPT", property("ENCRYPT"), "1"},
      {"PROXY_HOST=gate;proxyHttp=1;ENCRYPT=Off", "encrypt", field(&F::encrypt), "0"},
      {"PROXY_HOST=gate;proxyHttp=1;ENCRYPT=Off", "ENCRYPT", property("ENCRYPT"), "Off"},
      {"PROXY_HOST=gate", "port", field(&F::proxyPort), "1080"},
      {"PROXY_HOST=gate;PROXY_PORT=3128", "port", field(&F::proxyPort), "3128"},
      {"PROXY_PORT=3128", "port without host", field(&F::proxyPort), "0"},
      // A port outside 1-65535 is no port: the channel refuses it.
      {"PROXY_HOST=gate;PROXY_PORT=70000", "port beyond 65535", field(&F::proxyPort), "0"},
      {"PROXY_HOST=gate;PROXY_PORT=-1", "negative port", field(&F::proxyPort), "0"},
      {"PROXY_HOST=gate;PROXY_USERID=u1", "user", text(&ConnectionFields::proxyUserId), "u1"},
      {"PROXY_HOST=gate;PROXY_PASSWORD=pp", "password", text(&ConnectionFields::proxyPassword),
       "pp"},
      {"PROXY_HOST=gate;PROXY_NIMBO_ACCOUNT=acc", "account",
       text(&ConnectionFields::proxyNimboAccount), "acc"},
      // WebSocket keys.
      {"WEBSOCKETURL=/ws", "encrypt", field(&F::encrypt), "1"},
      {"WEBSOCKETURL=/ws", "ENCRYPT", property("ENCRYPT"), "1"},
      {"WEBSOCKETURL=/ws;ENCRYPT=no", "ENCRYPT", property("ENCRYPT"), "0"},
      {"WEBSOCKETURL=/ws", "ping", field(&F::webSocketPingTimeout), "30000"},
      {"WEBSOCKETURL=/ws;WEBSOCKETPINGTIMEOUT=100", "ping", field(&F::webSocketPingTimeout), "100"},
      // Read as the channel reads it: no number or a negative one is the
      // default.
      {"WEBSOCKETURL=/ws;WEBSOCKETPINGTIMEOUT=-5", "negative ping", field(&F::webSocketPingTimeout),
       "30000"},
      {"WEBSOCKETURL=/ws;WEBSOCKETPINGTIMEOUT=soon", "no ping number",
       field(&F::webSocketPingTimeout), "30000"},
      {"WEBSOCKETURL=/ws;RECONNECT=0", "reconnect", field(&F::reconnectEnabled), "0"},
      {"WEBSOCKETURL=/ws", "RECONNECT", property("RECONNECT"), "1"},
      {"RECONNECT=0", "RECONNECT without WebSocket", property("RECONNECT"), "0"},
      {"WEBSOCKETURL=/ws", "url", text(&ConnectionFields::webSocketUrl), "/ws"},
      {"CLIENTRECONNECTWAITTIMEOUT=30", "set", field(&F::reconnectWaitTimeoutSet), "1"},
      {"CLIENTRECONNECTWAITTIMEOUT=30", "wait", field(&F::reconnectWaitTimeout), "30"},
      {"CLIENTRECONNECTWAITTIMEOUT=30", "initial", field(&F::initialReconnectWaitTimeout), "30"},
      // The TESSANCORVID branches compare the SQL mode with case.
      {"SQLMODE=TESSANCORVID", "COMPATIBLEMETADATA", property("COMPATIBLEMETADATA"), "1"},
      {"SQLMODE=TESSANCORVID;COMPATIBLEMETADATA=0", "COMPATIBLEMETADATA",
       property("COMPATIBLEMETADATA"), "0"},
      {"SQLMODE=TESSANCORVID", "TABLEOUTPUTPARAMETERSUPPORT",
       property("TABLEOUTPUTPARAMETERSUPPORT"), "1"},
      {"SQLMODE=TESSANCORVID", "DESCRIBETABLEOUTPUTPARAMETER",
       property("DESCRIBETABLEOUTPUTPARAMETER"), "1"},
      {"SQLMODE=TESSANCORVID;DATAFORMATSUPPORT=4", "DISABLEDATETOCHARACTER",
       property("DISABLEDATETOCHARACTER"), "1"},
      {"SQLMODE=TESSANCORVID;DATAFORMATSUPPORT=4", "COMPATIBLEMETADATA",
       property("COMPATIBLEMETADATA"), "<absent>"},
      {"SQLMODE=TESSANCORVID;DATAFORMATSUPPORT=2", "DISABLEDATETOCHARACTER",
       property("DISABLEDATETOCHARACTER"), "<absent>"},
      {"SQLMODE=tessancorvid", "COMPATIBLEMETADATA", property("COMPATIBLEMETADATA"), "<absent>"},
      {"SQLMODE=tessancorvid", "TABLEOUTPUTPARAMETERSUPPORT",
       property("TABLEOUTPUTPARAMETERSUPPORT"), "<absent>"},
      // Session variables reach the client information by their name.
      {"SESSIONVARIABLE:APPUSER=bob", "client info", clientInfo("APPUSER"), "bob"},
      {"SESSIONVARIABLE:A:B=c", "client info", clientInfo("A:B"), "c"},
      // The network group is lower-cased.
      {"NETWORKGROUP=MyGroup", "NETWORKGROUP", property("NETWORKGROUP"), "mygroup"},
      {"NETWORKGROUP=MyGroup", "networkGroup", text(&ConnectionFields::networkGroup), "mygroup"},
      {"WEBSOCKETURL=/ws", "NETWORKGROUP", property("NETWORKGROUP"), "websocket"},
      // The key store password is kept.
      {"CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD=s3cret", "keyStorePassword",
       text(&ConnectionFields::keyStorePassword), "s3cret"},
  };
  for (const auto& row : rows) {
    ConnectionTestObjects o;
    setAll(o.properties, row.properties);
    ASSERT_EQ(o.checks().checkProperties(), ORVEX_OK) << row.properties;
    EXPECT_EQ(row.probe(o), row.expected) << row.properties << ": " << row.what;
  }
}

TEST_F(PropertyChecks, AGivenApplicationIsKeptAndTheDriverVersionAlwaysSet) {
  ConnectionTestObjects o;
  o.clientInfo.setProperty("APPLICATION", "myapp", ORVEX_StringEncodingType::Ascii);
  o.clientInfo.setProperty("DRIVERVERSION", "0.0", ORVEX_StringEncodingType::Ascii);
  ASSERT_EQ(o.checks().checkProperties(), ORVEX_OK);
  EXPECT_EQ(o.clientInfoValue("APPLICATION"), "myapp");
  EXPECT_EQ(o.clientInfoValue("DRIVERVERSION"), "2.5.86");
}

TEST_F(PropertyChecks, StatementCacheSizesAndKeyStoreReachTheirServices) {
  const struct {
    const char* properties;
    std::vector<std::string> cacheSizes;
    std::vector<std::string> keyStoreFileNames;
  } rows[] = {
      {"STATEMENTCACHESIZE=5;STATEMENTCACHETRACKSIZE=7", {"5/7"}, {}},
      {"STATEMENTCACHESIZE= +5;STATEMENTCACHETRACKSIZE=-7", {"5/-7"}, {}},
      {"STATEMENTCACHESIZE=five", {}, {}},
      {"STATEMENTCACHESIZE=5;STATEMENTCACHETRACKSIZE=99999999999", {}, {}},
      {"CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD=pw", {"0/0"}, {"<default>"}},
      {"CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD=pw;CLIENTSIDE_ENCRYPTION_KEYSTORE_FILENAME=/k/s",
       {"0/0"},
       {"/k/s"}},
      {"CLIENTSIDE_ENCRYPTION_KEYSTORE_FILENAME=/k/s", {"0/0"}, {}},
  };
  for (const auto& row : rows) {
    ConnectionTestObjects o;
    setAll(o.properties, row.properties);
    ASSERT_EQ(o.checks().checkProperties(), ORVEX_OK) << row.properties;
    EXPECT_EQ(o.services.cacheSizes, row.cacheSizes) << row.properties;
    EXPECT_EQ(o.services.keyStoreFileNames, row.keyStoreFileNames) << row.properties;
  }
}

TEST_F(PropertyChecks, ANetworkGroupWithAByteOutsidePrintableAsciiIsRefused) {
  const struct {
    const char* property;     // NETWORKGROUP, or null
    const char* environment;  // WYD_NETWORK_GROUP, or null
    ORVEX_Retcode result;
    std::string group;  // NETWORKGROUP afterwards
  } rows[] = {
      {"a\tb", nullptr, ORVEX_NOT_OK, "a\tb"},
      {"caf\xC3\xA9", nullptr, ORVEX_NOT_OK, "caf\xC3\xA9"},
      {"del\x7F", nullptr, ORVEX_NOT_OK, "del\x7F"},
      {" ~ok~ ", nullptr, ORVEX_OK, " ~ok~ "},
      {nullptr, "EnvGroup", ORVEX_OK, "envgroup"},
      {nullptr, "bad\x01", ORVEX_NOT_OK, "bad\x01"},
      {nullptr, "", ORVEX_OK, "<absent>"},
      {"Given", "EnvGroup", ORVEX_OK, "given"},
  };
  for (const auto& row : rows) {
    const std::string label = std::string(row.property ? row.property : "<none>") + " / " +
                              (row.environment ? row.environment : "<none>");
    ConnectionTestObjects o;
    if (row.property != nullptr) o.properties.setProperty("NETWORKGROUP", row.property);
    if (row.environment != nullptr) setenv("WYD_NETWORK_GROUP", row.environment, 1);
    EXPECT_EQ(o.checks().checkProperties(), row.result) << label;
    unsetenv("WYD_NETWORK_GROUP");
    EXPECT_EQ(o.property("NETWORKGROUP"), row.group) << label;
    EXPECT_EQ(o.firstErrorCode(), row.result == ORVEX_OK ? 0 : -10727) << label;
  }
  // Characters count, not bytes: a UCS-2 value is read as its letters, and
  // a character without an 8-bit form is refused, not dropped.
  const struct {
    const char16_t* value;
    ORVEX_Retcode result;
    std::string group;
  } wide[] = {{u"AbC", ORVEX_OK, "abc"}, {u"a\u0100", ORVEX_NOT_OK, ""}};
  for (const auto& row : wide) {
    ConnectionTestObjects o;
    o.properties.setProperty("NETWORKGROUP", row.value, ORVEX_StringEncodingType::UCS2_LE, false);
    EXPECT_EQ(o.checks().checkProperties(), row.result);
    if (row.result == ORVEX_OK) {
      EXPECT_EQ(o.property("NETWORKGROUP"), row.group);
    } else {
      EXPECT_EQ(o.firstErrorCode(), -10727);
    }
  }
  // The refusal names the rule.
  ConnectionTestObjects o;
  o.properties.setProperty("NETWORKGROUP", "a\nb");
  ASSERT_EQ(o.checks().checkProperties(), ORVEX_NOT_OK);
  EXPECT_STREQ(o.error.getErrorText(0),
               "Invalid character in the networkGroup value (the value must consist of only "
               "printable 7-bit ASCII characters)");
}

TEST_F(PropertyChecks, IgnoredServerWarningsAreReadFromTheirList) {
  const struct {
    const char* value;
    std::vector<std::int32_t> list;
    const char* traced;  // a piece of the ERROR line, or null for none
  } rows[] = {
      {"1", {0}, nullptr},
      {"true", {0}, nullptr},
      {"0", {}, nullptr},
      {"12,x3,,7", {12, 7}, "INVALID SQLCODE FOUND NEAR POSITION 4 IN THE IGNORESERVERWARNINGS"},
      {"-5,3", {3}, "NEAR POSITION 1 "},
      {"0,0,8", {8}, nullptr},
      {"4a2,9", {9}, "NEAR POSITION 2 "},
      // A code beyond the int range is skipped, not wrapped into another.
      {"99999999999,4", {4}, "NEAR POSITION 10 "},
      {"2147483647", {2147483647}, nullptr},
  };
  for (const auto& row : rows) {
    ConnectionTestObjects o;
    o.runtime.setTraceFlags(traceLevelBits(TRACE_SHIFT_SQL, TRACE_LEVEL_ERROR));
    o.fields.ignoredServerWarnings.push_back(55);  // replaced by every reading
    o.properties.setProperty("IGNORESERVERWARNINGS", row.value);
    o.checks().setIgnoreServerWarnings();
    const std::vector<std::int32_t> list(o.fields.ignoredServerWarnings.begin(),
                                         o.fields.ignoredServerWarnings.end());
    EXPECT_EQ(list, row.list) << row.value;
    const std::string trace = o.runtime.trace();
    if (row.traced == nullptr) {
      EXPECT_EQ(trace.find("INVALID SQLCODE"), std::string::npos) << row.value << trace;
    } else {
      EXPECT_NE(trace.find(row.traced), std::string::npos) << row.value << trace;
    }
  }
  ConnectionTestObjects o;
  o.fields.ignoredServerWarnings.push_back(55);
  o.checks().setIgnoreServerWarnings();
  EXPECT_EQ(o.fields.ignoredServerWarnings.size(), 1u) << "absent: the list stays";
}

TEST_F(PropertyChecks, AnIgnoredWarningIsOneOfTheListOrAllOfThem) {
  ConnectionTestObjects o;
  EXPECT_FALSE(o.checks().isIgnoredServerWarning(0));
  o.fields.ignoredServerWarnings.push_back(12);
  EXPECT_TRUE(o.checks().isIgnoredServerWarning(12));
  EXPECT_FALSE(o.checks().isIgnoredServerWarning(13));
  o.fields.ignoredServerWarnings.push_back(0);
  EXPECT_TRUE(o.checks().isIgnoredServerWarning(13));
}

TEST_F(PropertyChecks, EveryLogonReadsItsSettingsAgain) {
  const struct {
    const char* properties;
    bool isReconnect;
    const char* what;
    Probe probe;
    std::string expected;
  } rows[] = {
      {"SQLMODE=tessancorvid", false, "sqlMode", field(&F::sqlMode), "6"},
      {"SQLMODE=tessancorvid", false, "applied", field(&F::corvidModeApplied), "1"},
      {"SQLMODE=TessanCorvid", false, "CHOPBLANKSINPUT", property("CHOPBLANKSINPUT"), "1"},
      {"SQLMODE=TessanCorvid;SPACEOPTION=1", false, "SPACEOPTION", property("SPACEOPTION"), "0"},
      {"SQLMODE=TessanCorvid", false, "chopBlanksInput", field(&F::chopBlanksInput), "1"},
      {"SQLMODE=TessanCorvid", false, "simulateNoDataFound", field(&F::simulateNoDataFound), "0"},
      {"SQLMODE=ansi", false, "sqlMode", field(&F::sqlMode), "3"},
      {"SQLMODE=Db2", false, "sqlMode", field(&F::sqlMode), "4"},
      {"SQLMODE=ORACLE", false, "sqlMode", field(&F::sqlMode), "5"},
      {"SQLMODE=COBOL", false, "sqlMode", field(&F::sqlMode), "2"},
      {"SQLMODE=ansi", false, "SPACEOPTION", property("SPACEOPTION"), "<absent>"},
      {"CURSORHOLDABILITYTYPE=commit_and_rollback", false, "hold", field(&F::cursorHoldability),
       "23"},
      {"CURSORHOLDABILITYTYPE=None", false, "hold", field(&F::cursorHoldability), "21"},
      {"CURSORHOLDABILITYTYPE=ROLLBACK", false, "hold", field(&F::cursorHoldability), "22"},
      {"CURSORHOLDABILITYTYPE=forever", false, "hold", field(&F::cursorHoldability), "0"},
      {"", false, "autoCommit kept", field(&F::autoCommit), "0"},
      {"AUTOCOMMIT=1", false, "autoCommit", field(&F::autoCommit), "1"},
      {"SIMULATE_NODATAFOUND=0", false, "simulate", field(&F::simulateNoDataFound), "0"},
      {"", false, "simulate default", field(&F::simulateNoDataFound), "1"},
      {"SCROLLABLERESULT=1", false, "scrollable", field(&F::scrollableResultSetSupported), "1"},
      {"ENCRYPT=TRUE", false, "encrypt", field(&F::encrypt), "1"},
      {"routeDirectExecute=1", false, "route", field(&F::routeDirectExecute), "1"},
      {"connDownRollbackError=yes", false, "rollback", field(&F::connDownRollbackError), "1"},
      {"SYSTEMREPLICATION_PROTOCOL_VERSION=7", false, "version",
       field(&F::systemReplicationProtocolVersion), "2"},
      {"SYSTEMREPLICATION_PROTOCOL_VERSION=1", false, "version",
       field(&F::systemReplicationProtocolVersion), "1"},
      {"CURRENTSCHEMA=S1;CS=S2", false, "schema", text(&ConnectionFields::currentSchema), "S1"},
      {"CS=S2", false, "schema", text(&ConnectionFields::currentSchema), "S2"},
      {"CS=S2", false, "no schema", field(&F::noSchemaConfigured), "0"},
      {"", false, "schema", text(&ConnectionFields::currentSchema), ""},
      {"", false, "no schema", field(&F::noSchemaConfigured), "1"},
      {"CS=S2", true, "schema on reconnect", text(&ConnectionFields::currentSchema), "OLD"},
  };
  for (const auto& row : rows) {
    ConnectionTestObjects o;
    if (row.properties[0] != '\0') setAll(o.properties, row.properties);
    o.fields.autoCommit = false;
    ConnectionFields::setText(o.fields.currentSchema, "OLD");
    o.fields.simulateNoDataFound = false;
    ASSERT_EQ(o.checks().setFlagsFromConnectionProperties(row.isReconnect), ORVEX_OK);
    EXPECT_EQ(row.probe(o), row.expected) << row.properties << ": " << row.what;
  }
}

TEST_F(PropertyChecks, TheLogonSettingsAreTracedForDistribution) {
  ConnectionTestObjects o;
  o.properties.setProperty("SQLMODE", "ANSI");
  o.properties.setProperty("CHOPBLANKS", "1");
  o.runtime.setTraceFlags(traceLevelBits(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO));
  ASSERT_EQ(o.checks().setFlagsFromConnectionProperties(false), ORVEX_OK);
  const std::string trace = o.runtime.trace();
  EXPECT_NE(trace.find("::setFlagsFromConnectionProperties "), std::string::npos) << trace;
  EXPECT_NE(trace.find("\n  CLIENT_SQLMODE:  ANSI\n  CHOPBLANK_INPUT: 0\n  SPACEOPTION:     0\n"
                       "  CHOPBLANKS:      1\n"),
            std::string::npos)
      << trace;
}

TEST_F(PropertyChecks, SettingTheSqlModeLeavesTheForcedPropertiesOfTheOldMode) {
  ConnectionTestObjects o;
  ConnectPropertyChecks checks = o.checks();
  o.properties.setProperty("SQLMODE", "TESSANCORVID");
  ASSERT_EQ(checks.setFlagsFromConnectionProperties(false), ORVEX_OK);
  ASSERT_EQ(o.property("REPORTDECFLOATSCALE"), "1");
  o.error.addMemoryAllocationFailed(1);
  checks.setSQLMode(SQLMODE_ORACLE);
  EXPECT_EQ(o.fields.sqlMode, SQLMODE_ORACLE);
  EXPECT_EQ(o.property("SQLMODE"), "ORACLE");
  EXPECT_EQ(o.fields.sqlModeChangeCount, 1u);
  EXPECT_EQ(o.firstErrorCode(), 0) << "the error list is cleared";
  for (const char* forced :
       {"CHOPBLANKSINPUT", "SPACEOPTION", "SIMULATE_NODATAFOUND", "BRISCTIMEFORMAT",
        "REPORTDECFLOATSCALE", "TABLEOUTPUTPARAMETERSUPPORT", "DESCRIBETABLEOUTPUTPARAMETER"}) {
    EXPECT_EQ(o.property(forced), "<absent>") << forced;
  }
  // Setting 6 does not force the properties; an unknown mode is INTERNAL.
  checks.setSQLMode(SQLMODE_TESSANCORVID);
  EXPECT_EQ(o.property("CHOPBLANKSINPUT"), "<absent>");
  checks.setSQLMode(9);
  EXPECT_EQ(o.fields.sqlMode, SQLMODE_INTERNAL);
  EXPECT_EQ(o.property("SQLMODE"), "INTERNAL");
  EXPECT_EQ(o.fields.sqlModeChangeCount, 3u);
}

TEST_F(PropertyChecks, TheConnectLoopReadersFollowTheirProperties) {
  const struct {
    const char* isolation;  // ISOLATIONLEVEL or null
    std::uint32_t level;
  } levels[] = {
      {nullptr, 1},
      {"transaction_serializable", 1},
      {"TRANSACTION_SERIALIZABLE", 3},
      {"TRANSACTION_REPEATABLE_READ", 2},
      {"TRANSACTION_READ_COMMITTED", 1},
      {"2", 2},
      {"0x3", 3},
  };
  for (const auto& row : levels) {
    ConnectionTestObjects o;
    if (row.isolation != nullptr) o.properties.setProperty("ISOLATIONLEVEL", row.isolation);
    EXPECT_EQ(o.checks().getIsolationLevelProperty(), row.level)
        << (row.isolation ? row.isolation : "<absent>");
  }
  const struct {
    const char* siteType;  // SITETYPE or null
    std::uint32_t anchor;  // anchorSiteVolumeId
    bool preferAnchor;
    std::int32_t expected;
  } sites[] = {
      {"secondary", 0xFFFFFFFFu, true, 2}, {"PRIMARY", 0x01000005u, false, 1},
      {"tertiary", 0x01000005u, true, 1},  {"Tertiary", 0x01FFFFFFu, true, 3},
      {"SECONDARY", 0xFF000005u, true, 2}, {"any", 0x01000005u, false, 0},
      {nullptr, 0x02000001u, true, 1},     {nullptr, 0xFFFFFFFFu, true, 0},
  };
  for (const auto& row : sites) {
    ConnectionTestObjects o;
    if (row.siteType != nullptr) o.properties.setProperty("SITETYPE", row.siteType);
    o.fields.anchorSiteVolumeId = row.anchor;
    o.fields.anchorSiteType = 1;
    EXPECT_EQ(o.checks().getRequestedSiteType(row.preferAnchor), row.expected)
        << (row.siteType ? row.siteType : "<absent>") << " " << row.anchor;
  }
  const struct {
    std::int32_t mode;
    bool connectionDistribution;
  } modes[] = {{0, false}, {1, true}, {2, false}, {3, true}};
  for (const auto& row : modes) {
    ConnectionTestObjects o;
    o.fields.distributionMode = row.mode;
    EXPECT_EQ(o.checks().isConnectionDistribution(), row.connectionDistribution) << row.mode;
  }
}

TEST_F(PropertyChecks, TheSiteTypeErrorNamesTheRequestedType) {
  const struct {
    const char* siteType;
    std::int32_t type;
    const char* message;
  } rows[] = {
      {"tertiary", 3, "Could not connect to a server of the requested siteType: tertiary"},
      {nullptr, 2, "Could not connect to a server of the requested siteType: SECONDARY"},
      {nullptr, 0, "Could not connect to a server of the requested siteType: ANY"},
      {nullptr, 7, "Could not connect to a server of the requested siteType: ANY"},
  };
  for (const auto& row : rows) {
    ConnectionTestObjects o;
    if (row.siteType != nullptr) o.properties.setProperty("SITETYPE", row.siteType);
    o.checks().setSiteTypeError(row.type);
    EXPECT_EQ(o.firstErrorCode(), -10724);
    EXPECT_STREQ(o.error.getErrorText(0), row.message);
  }
}

TEST_F(PropertyChecks, TextCharacterCountCountsCharactersOfEachEncoding) {
  using E = ORVEX_StringEncodingType;
  const char16_t ucs2[] = u"ab\u00e9";
  const struct {
    E::Encoding encoding;
    const void* text;
    std::int64_t count;
  } rows[] = {
      {E::Ascii, "abc", 3},
      {E::Ascii, "", 0},
      {E::UCS2_LE, ucs2, 3},
      {E::UCS2, ucs2, 3},
      {E::UTF8, "a\xC3\xA9\xE2\x82\xAC", 3},
      {E::CESU8, "\xED\xA0\xBD\xED\xB8\x80z", 2},
      {E::UTF8, "\xED\xA0\xBD\xED\xB8\x80", 2},
      {E::UCS4, "abc", 0},
      {E::UTF8, nullptr, 0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(textCharacterCount(row.encoding, row.text), row.count) << row.encoding;
  }
}

TEST_F(PropertyChecks, SecretsAreTracedMaskedAndNeverInTheChecksLines) {
  ConnectionTestObjects o;
  o.runtime.setTraceFlags(0xFFFFFFFFu);
  o.properties.setProperty("KEY", "userkey1");
  o.properties.setProperty("CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD", "ksSecret");
  o.properties.setProperty("PROXY_PASSWORD", "pxSecret");
  o.properties.setProperty("PROXY_HOST", "gate");
  o.properties.setProperty("IGNORESERVERWARNINGS", "1,x");
  o.properties.setProperty("WEBSOCKETURL", "/ws");
  o.properties.setProperty("DISTRIBUTION", "ALL");
  ASSERT_EQ(o.checks().checkProperties(), ORVEX_OK);
  ASSERT_EQ(o.checks().setFlagsFromConnectionProperties(false), ORVEX_OK);
  const std::string lines = o.runtime.trace();
  EXPECT_NE(lines.find("WEBSOCKET CONNECTIONS DO NOT SUPPORT"), std::string::npos) << lines;
  for (const char* secret : {"userkey1", "ksSecret", "pxSecret"}) {
    EXPECT_EQ(lines.find(secret), std::string::npos) << secret << " in " << lines;
  }
  zqtc::ostringstream out(zqtc::allocator::get_default());
  o.properties.trace(out);
  const zqtc::string traced = out.str();
  const std::string text(traced.data(), traced.size());
  for (const char* masked :
       {"KEY: ***\n", "CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD: ***\n", "PROXY_PASSWORD: ***\n"}) {
    EXPECT_NE(text.find(masked), std::string::npos) << masked << " in " << text;
  }
  for (const char* secret : {"userkey1", "ksSecret", "pxSecret"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
  }
  EXPECT_NE(text.find("PROXY_HOST: gate\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace ORVEX
