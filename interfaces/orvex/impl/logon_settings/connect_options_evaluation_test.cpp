// The evaluation of the server's connect options: a table of server option
// sets (written with the option part's writers) and the fields, properties,
// errors and reconnect decisions they give; the server version text; the
// fall-back decision for failed secondary requests; and the trace of a
// primary evaluation.
#include "interfaces/orvex/impl/logon_settings/connect_options_evaluation.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/logon_settings/testing/connect_options_builder.h"
#include "interfaces/orvex/impl/logon_settings/testing/connection_test_objects.h"
#include "interfaces/orvex/impl/logon_settings/testing/recording_connect_reply_connection.h"

namespace ORVEX {
namespace {

using testing::ConnectionTestObjects;
using testing::ConnectOptionsBuilder;
using testing::RecordingConnectReplyConnection;
using Id = Communication::Protocol::ConnectOptionsEnum;
constexpr char kVersion250[] = "2.00.050.00.1234567890";

// Every field and property an evaluation may change, by name.
std::map<std::string, std::string> outcomeOf(ConnectionTestObjects& o,
                                             const RecordingConnectReplyConnection& physical) {
  const ConnectionFields& f = o.fields;
  auto n = [](auto value) { return std::to_string(static_cast<std::int64_t>(value)); };
  return {
      {"serverId", n(physical.serverId)},
      {"compressed", n(physical.compressed)},
      {"dataFormatVersion", n(f.dataFormatVersion)},
      {"systemReplicationProtocolVersion", n(f.systemReplicationProtocolVersion)},
      {"maxBatchRowCount", n(f.maxBatchRowCount)},
      {"serverIgnoresUnknownParts", n(f.serverIgnoresUnknownParts)},
      {"briscVarcharMode", n(f.briscVarcharMode)},
      {"BRISCVARCHARMODE", o.clientInfoValue("BRISCVARCHARMODE")},
      {"distributionMode", n(f.distributionMode)},
      {"distributionNotSupportedByServer", n(f.distributionNotSupportedByServer)},
      {"DISTRIBUTION", o.property("DISTRIBUTION")},
      {"splitBatchCommands", n(f.splitBatchCommands)},
      {"ktxEnabled", n(f.ktxEnabled)},
      {"briscItabParameterSupported", n(f.briscItabParameterSupported)},
      {"scrollableResultSetSupported", n(f.scrollableResultSetSupported)},
      {"clientInfoNullValueSupported", n(f.clientInfoNullValueSupported)},
      {"nonTransactionalPrepare", n(f.nonTransactionalPrepare)},
      {"implicitLobStreaming", n(f.implicitLobStreaming)},
      {"serverIsBigEndian", n(f.serverIsBigEndian)},
      {"cachedViewTimestamps", n(f.cachedViewTimestamps)},
      {"masterCommitRedirectionSupported", n(f.masterCommitRedirectionSupported)},
      {"queryTimeoutSupported", n(f.queryTimeoutSupported)},
      {"implicitXASessionSupported", n(f.implicitXASessionSupported)},
      {"xaTransactionSupported", n(f.xaTransactionSupported)},
      {"reconnectWaitTimeout", n(f.reconnectWaitTimeout)},
      {"initialReconnectWaitTimeout", n(f.initialReconnectWaitTimeout)},
      {"reconnectEnabled", n(f.reconnectEnabled)},
      {"serverMajorVersion", n(f.serverMajorVersion)},
      {"serverRevision", n(f.serverRevision)},
      {"serverPatch", n(f.serverPatch)},
      {"serverBuildEpoch", n(f.serverBuildEpoch)},
      {"vantorServer", n(f.vantorServer)},
      {"serverBeforeRevision40", n(f.serverBeforeRevision40)},
      {"secondarySessionFallback", n(f.secondarySessionFallback)},
      {"clientSideEncryptionVersion", n(f.clientSideEncryptionVersion)},
      {"CLIENTSIDE_ENCRYPTION_PROTOCOL_VERSION",
       o.property("CLIENTSIDE_ENCRYPTION_PROTOCOL_VERSION")},
      {"cseAlterTableBatchSize", n(f.cseAlterTableBatchSize)},
      {"databaseName", testing::encodedText(f.databaseName)},
      {"maxLazyDroppedStatements", n(f.maxLazyDroppedStatements)},
      {"holdCursorOverRollbackSupported", n(f.holdCursorOverRollbackSupported)},
      {"supports32BitFetchSize", n(f.supports32BitFetchSize)},
      {"fetchSize", n(f.fetchSize)},
      {"implicitXAJoinOnPrepareSupported", n(f.implicitXAJoinOnPrepareSupported)},
      {"serverSupportsSessionContextOnSecondary", n(f.serverSupportsSessionContextOnSecondary)},
      {"tableInputParameterSupport", n(f.tableInputParameterSupport)},
      {"idlePingInterval", n(f.idlePingInterval)},
      {"idlePingDuringRequest", n(f.idlePingDuringRequest)},
      {"prefetch", n(f.prefetch)},
      {"communicationTimeout", n(f.communicationTimeout)},
      {"errorCode", n(o.firstErrorCode())},
      {"errorText", o.error.getErrorText(0)},
  };
}

using Setup = std::function<void(ConnectOptionsBuilder&, ConnectionTestObjects&)>;

struct OptionSet {
  const char* name;
  Setup setup;
  bool primary;
  std::int32_t indexServerCount;
  ORVEX_Retcode result;
  bool reconnectRequired;
  std::vector<std::pair<std::string, std::string>> expected;
};

// The options every complete server sends: array execution and a version.
void standard(ConnectOptionsBuilder& b, const char* version = kVersion250) {
  b.boolean(Id::CompleteArrayExecution, true).text(Id::FullVersionString, version);
}
void flagSet(ConnectOptionsBuilder& b, std::int32_t flags) {
  standard(b);
  b.integer(Id::FlagSet1, flags);
}

const OptionSet kOptionSets[] = {
    {"a plain 2.00.050 server",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects&) {
       standard(b);
       b.integer(Id::ConnectionID, 4711);
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"serverId", "4711"},
      {"serverMajorVersion", "2"},
      {"serverRevision", "50"},
      {"serverPatch", "0"},
      {"serverBuildEpoch", "1234567890"},
      {"secondarySessionFallback", "1"},
      {"serverBeforeRevision40", "0"},
      {"maxBatchRowCount", "32767"},
      {"dataFormatVersion", "0"},
      {"distributionMode", "0"},
      {"distributionNotSupportedByServer", "1"},
      {"cachedViewTimestamps", "0"},
      {"scrollableResultSetSupported", "0"},
      {"reconnectWaitTimeout", "0"},
      {"maxLazyDroppedStatements", "0"},
      {"compressed", "0"},
      {"errorCode", "0"}}},
    {"without complete array execution the evaluation goes on and records nothing",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects&) {
       b.text(Id::FullVersionString, kVersion250);
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"errorCode", "0"}, {"errorText", ""}, {"serverRevision", "50"}}},
    {"capabilities",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects&) {
       standard(b);
       b.boolean(Id::SupportsLargeBulkOperations, true)
           .integer(Id::IgnoreUnknownParts, 1)
           .boolean(Id::BriscVarcharMode, true)
           .boolean(Id::KtxEnabled, true)
           .boolean(Id::ItabParameter, true)
           .boolean(Id::ScrollableResultSet, true)
           .boolean(Id::ClientInfoNullValueSupported, true)
           .boolean(Id::NonTransactionalPrepare, true)
           .boolean(Id::ImplicitLobStreaming, true)
           .integer(Id::Endianness, 0)
           .boolean(Id::CachedViewProperty, true)
           .boolean(Id::MasterCommitRedirectionSupported, true)
           .boolean(Id::QueryTimeoutSupported, true)
           .boolean(Id::ImplicitXASessionSupported, true)
           .boolean(Id::XOpenXAProtocolSupported, true)
           .integer(Id::ClientReconnectWaitTimeout, 12)
           .integer(Id::ActiveActiveProtocolVersion, 1)
           .integer(Id::DataFormatVersion, 4)
           .integer(Id::DataFormatVersion2, 8)
           .integer(Id::CompressionLevelAndFlags, 0x300);
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"maxBatchRowCount", "2147483647"},
      {"serverIgnoresUnknownParts", "1"},
      {"briscVarcharMode", "1"},
      {"BRISCVARCHARMODE", "TRUE"},
      {"ktxEnabled", "1"},
      {"briscItabParameterSupported", "1"},
      {"scrollableResultSetSupported", "1"},
      {"clientInfoNullValueSupported", "1"},
      {"nonTransactionalPrepare", "1"},
      {"implicitLobStreaming", "1"},
      {"serverIsBigEndian", "1"},
      {"cachedViewTimestamps", "1"},
      {"masterCommitRedirectionSupported", "1"},
      {"queryTimeoutSupported", "1"},
      {"implicitXASessionSupported", "1"},
      {"xaTransactionSupported", "1"},
      {"reconnectWaitTimeout", "12"},
      {"initialReconnectWaitTimeout", "12"},
      {"systemReplicationProtocolVersion", "1"},
      {"dataFormatVersion", "8"},
      {"compressed", "1"}}},
    {"an ITAB parameter without fast data access, a given BRISC entry, half compression",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       standard(b);
       b.boolean(Id::ItabParameter, true)
           .boolean(Id::BriscVarcharMode, true)
           .integer(Id::Endianness, 1)
           .integer(Id::DataFormatVersion, 4)
           .integer(Id::CompressionLevelAndFlags, 0x100);
       o.clientInfo.setProperty("BRISCVARCHARMODE", "FALSE", ORVEX_StringEncodingType::Ascii);
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"briscItabParameterSupported", "0"},
      {"BRISCVARCHARMODE", "FALSE"},
      {"serverIsBigEndian", "0"},
      {"dataFormatVersion", "4"},
      {"compressed", "0"}}},
    {"the application's RECONNECT and the database name the server names",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       standard(b);
       b.text(Id::DatabaseName, "DB1");
       o.properties.setProperty("RECONNECT", "no");
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"reconnectEnabled", "0"}, {"databaseName", "DB1"}}},
    {"a database name already chosen stays",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       standard(b);
       b.text(Id::DatabaseName, "DB1");
       ConnectionFields::setText(o.fields.databaseName, "MINE");
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"databaseName", "MINE"}, {"reconnectEnabled", "1"}}},
    {"the version before revision 50 keeps the fall-back off",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects&) {
       standard(b, "2.00.045.00.1234567890");
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"serverRevision", "45"},
      {"secondarySessionFallback", "0"},
      {"serverBeforeRevision40", "0"}}},
    {"the version before revision 40, with the fall-back asked for",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       standard(b, "2.00.037.00.1234567890");
       o.properties.setProperty("secondarySessionFallback", "1");
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"serverBeforeRevision40", "1"}, {"secondarySessionFallback", "1"}}},
    {"a major-4 server",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects&) {
       standard(b, "4.00.000.00.1700000000");
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"vantorServer", "1"}, {"serverBeforeRevision40", "0"}, {"secondarySessionFallback", "1"}}},
    {"no version at all counts as 0",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects&) {
       b.boolean(Id::CompleteArrayExecution, true)
           .integer(Id::ClientSideColumnEncryptionVersion, 1);
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"serverMajorVersion", "0"},
      {"serverBeforeRevision40", "1"},
      {"secondarySessionFallback", "0"},
      {"clientSideEncryptionVersion", "1"},
      {"CLIENTSIDE_ENCRYPTION_PROTOCOL_VERSION", "<absent>"}}},
    {"client-side encryption from revision 29 is downgraded",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects&) {
       standard(b, "2.00.029.00.1234567890");
       b.integer(Id::ClientSideColumnEncryptionVersion, 1);
     },
     true,
     1,
     ORVEX_OK,
     true,
     {{"clientSideEncryptionVersion", "0"}, {"CLIENTSIDE_ENCRYPTION_PROTOCOL_VERSION", "0"}}},
    {"client-side encryption from revision 30 stays",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects&) {
       standard(b, "2.00.030.00.1234567890");
       b.integer(Id::ClientSideColumnEncryptionVersion, 1);
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"clientSideEncryptionVersion", "1"},
      {"CLIENTSIDE_ENCRYPTION_PROTOCOL_VERSION", "<absent>"}}},
    {"a data format the engine cannot give fails",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       standard(b);
       b.integer(Id::EngineDataFormatVersion, 3)
           .integer(Id::ClientSideColumnEncryptionVersion, 1)
           .integer(Id::FlagSet1, 0x2);
       o.properties.setProperty("DATAFORMATSUPPORT", "4");
     },
     true,
     1,
     ORVEX_NOT_OK,
     false,
     {{"errorCode", "-10709"},
      {"errorText", "Maximum supported data format 3 is less than client requested 4"},
      {"clientSideEncryptionVersion", "0"},
      {"maxLazyDroppedStatements", "0"}}},
    {"a data format the engine gives passes",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       standard(b);
       b.integer(Id::EngineDataFormatVersion, 4);
       o.properties.setProperty("DATAFORMATSUPPORT", "4");
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"errorCode", "0"}}},
    {"data format 2 never fails",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       standard(b);
       o.properties.setProperty("DATAFORMATSUPPORT", "2");
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"errorCode", "0"}}},
    {"STATEMENT over CONNECTION with one index server: no reconnect",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       standard(b);
       b.integer(Id::ClientDistributionMode, 2);
       o.fields.distributionMode = DISTRIBUTION_CONNECTION;
       o.properties.setProperty("DISTRIBUTION", "CONNECTION");
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"distributionMode", "2"},
      {"DISTRIBUTION", "STATEMENT"},
      {"distributionNotSupportedByServer", "0"}}},
    {"STATEMENT over CONNECTION with three index servers: reconnect",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       standard(b);
       b.integer(Id::ClientDistributionMode, 2);
       o.fields.distributionMode = DISTRIBUTION_CONNECTION;
     },
     true,
     3,
     ORVEX_OK,
     true,
     {{"distributionMode", "2"}, {"DISTRIBUTION", "STATEMENT"}}},
    {"STATEMENT over OFF with three index servers: no reconnect",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       standard(b);
       b.integer(Id::ClientDistributionMode, 2);
       o.fields.distributionMode = DISTRIBUTION_OFF;
     },
     true,
     3,
     ORVEX_OK,
     false,
     {{"distributionMode", "2"}}},
    {"the same mode again leaves DISTRIBUTION as it is",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       standard(b);
       b.integer(Id::ClientDistributionMode, 3);
       o.fields.distributionMode = DISTRIBUTION_ALL;
       o.properties.setProperty("DISTRIBUTION", "all");
     },
     true,
     3,
     ORVEX_OK,
     false,
     {{"distributionMode", "3"}, {"DISTRIBUTION", "all"}}},
    {"a negotiated mode is ignored with IGNORETOPOLOGY",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       standard(b);
       b.integer(Id::ClientDistributionMode, 3);
       o.fields.ignoreTopology = true;
       o.fields.distributionMode = DISTRIBUTION_ALL;
     },
     true,
     3,
     ORVEX_OK,
     false,
     {{"distributionMode", "0"}, {"distributionNotSupportedByServer", "1"}}},
    {"split batches refused by the server",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       standard(b);
       b.boolean(Id::SplitBatchCommands, false);
       o.fields.splitBatchCommands = true;
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"splitBatchCommands", "0"}}},
    {"split batches offered keep the property's choice",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       standard(b);
       b.boolean(Id::SplitBatchCommands, true);
       o.fields.splitBatchCommands = false;
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"splitBatchCommands", "0"}}},
    {"lazy drops: the default of 50",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects&) { flagSet(b, 0x2); },
     true,
     1,
     ORVEX_OK,
     false,
     {{"maxLazyDroppedStatements", "50"}}},
    {"lazy drops: 250 is cut to 100",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       flagSet(b, 0x2);
       o.properties.setProperty("maxLazyDroppedStatements", "250");
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"maxLazyDroppedStatements", "100"}}},
    {"lazy drops: 0 switches them off",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       flagSet(b, 0x2);
       o.properties.setProperty("maxLazyDroppedStatements", "0");
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"maxLazyDroppedStatements", "0"}}},
    {"lazy drops: a text without digits reads 0",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       flagSet(b, 0x2);
       o.properties.setProperty("maxLazyDroppedStatements", "many");
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"maxLazyDroppedStatements", "0"}}},
    {"lazy drops: 7 stays 7",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       flagSet(b, 0x2);
       o.properties.setProperty("maxLazyDroppedStatements", "7");
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"maxLazyDroppedStatements", "7"}}},
    {"the flags that are only ever set",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects&) {
       flagSet(b, 0x1 | 0x80 | 0x100 | 0x200);
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"holdCursorOverRollbackSupported", "1"},
      {"implicitXAJoinOnPrepareSupported", "1"},
      {"serverSupportsSessionContextOnSecondary", "1"},
      {"tableInputParameterSupport", "1"},
      {"maxLazyDroppedStatements", "0"}}},
    {"without the input table bit the property's choice is overridden",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       flagSet(b, 0);
       o.fields.tableInputParameterSupport = true;
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"tableInputParameterSupport", "0"}}},
    {"a large fetch size without 32-bit fetch sizes is reduced",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       flagSet(b, 0);
       o.fields.fetchSize = 40000;
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"fetchSize", "32767"}, {"supports32BitFetchSize", "0"}}},
    {"a large fetch size with 32-bit fetch sizes stays",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       flagSet(b, 0x8);
       o.fields.fetchSize = 40000;
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"fetchSize", "40000"}, {"supports32BitFetchSize", "1"}}},
    {"the idle ping without pings during requests stops prefetch",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects&) {
       flagSet(b, 0x400);
       b.integer(Id::QUILMPingTime, 5);
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"idlePingInterval", "5"},
      {"idlePingDuringRequest", "0"},
      {"prefetch", "0"},
      {"communicationTimeout", "20000"}}},
    {"the idle ping during requests keeps prefetch; HEARTBEATTIME without a ping time",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       flagSet(b, 0x400 | 0x800);
       o.properties.setProperty("HEARTBEATTIME", "9");
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"idlePingInterval", "9"},
      {"idlePingDuringRequest", "1"},
      {"prefetch", "1"},
      {"communicationTimeout", "0"}}},
    {"a negative HEARTBEATTIME asks for no idle ping and keeps prefetch",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       flagSet(b, 0x400);
       o.properties.setProperty("HEARTBEATTIME", "-5");
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"idlePingInterval", "0"}, {"prefetch", "1"}}},
    {"a communication time-out below the ping time's stays",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       standard(b);
       b.integer(Id::QUILMPingTime, 5);
       o.fields.communicationTimeout = 1000;
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"communicationTimeout", "1000"}, {"idlePingInterval", "0"}}},
    {"a communication time-out above the ping time's is lowered",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       standard(b);
       b.integer(Id::QUILMPingTime, 5);
       o.fields.communicationTimeout = 60000;
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"communicationTimeout", "20000"}}},
    {"a long ping time gives the longest time-out, not a wrapped short one",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects&) {
       standard(b);
       b.integer(Id::QUILMPingTime, 1100000);
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"communicationTimeout", "4294967295"}}},
    {"the alter-table batch size",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       standard(b);
       o.properties.setProperty("CLIENTSIDE_ENCRYPTION_ALTER_TABLE_BATCHSIZE", " 250");
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"cseAlterTableBatchSize", "250"}}},
    {"an alter-table batch size of 0 is not taken",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects& o) {
       standard(b);
       o.properties.setProperty("CLIENTSIDE_ENCRYPTION_ALTER_TABLE_BATCHSIZE", "0");
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"cseAlterTableBatchSize", "0"}}},
    {"a further physical connection takes only its id and compression",
     [](ConnectOptionsBuilder& b, ConnectionTestObjects&) {
       standard(b);
       b.integer(Id::ConnectionID, 99)
           .integer(Id::CompressionLevelAndFlags, 0x300)
           .boolean(Id::SupportsLargeBulkOperations, true)
           .integer(Id::FlagSet1, 0x2);
     },
     false,
     1,
     ORVEX_OK,
     false,
     {{"serverId", "99"},
      {"compressed", "1"},
      {"maxBatchRowCount", "32767"},
      {"serverMajorVersion", "0"},
      {"maxLazyDroppedStatements", "0"},
      {"distributionMode", "2"}}},
    {"a further physical connection without options fails silently",
     [](ConnectOptionsBuilder&, ConnectionTestObjects&) {},
     false,
     1,
     ORVEX_NOT_OK,
     false,
     {{"errorCode", "0"}, {"serverId", "-2"}}},
    {"the anchor without options takes the defaults of an old server",
     [](ConnectOptionsBuilder&, ConnectionTestObjects& o) {
       o.fields.maxBatchRowCount = LARGE_MAX_BATCH_ROW_COUNT;
       o.fields.dataFormatVersion = 7;
     },
     true,
     1,
     ORVEX_OK,
     false,
     {{"maxBatchRowCount", "32767"},
      {"dataFormatVersion", "0"},
      {"distributionMode", "0"},
      {"cachedViewTimestamps", "0"},
      {"serverBeforeRevision40", "1"},
      {"secondarySessionFallback", "0"},
      {"errorCode", "0"}}},
    {"the anchor without options fails a requested data format of 3",
     [](ConnectOptionsBuilder&, ConnectionTestObjects& o) {
       o.properties.setProperty("DATAFORMATSUPPORT", "3");
     },
     true,
     1,
     ORVEX_NOT_OK,
     false,
     {{"errorCode", "-10709"},
      {"errorText", "Maximum supported data format 0 is less than client requested 3"}}},
};

TEST(ConnectOptionsEvaluation, EachServerOptionSetGivesItsFields) {
  for (const OptionSet& set : kOptionSets) {
    ConnectionTestObjects o;
    ConnectOptionsBuilder builder;
    set.setup(builder, o);
    RecordingConnectReplyConnection physical;
    Communication::Protocol::ConnectOptionsPart options = builder.part();
    bool reconnect = false;
    EXPECT_EQ(o.evaluation().evaluateConnectOption(physical, options, set.indexServerCount,
                                                   reconnect, set.primary),
              set.result)
        << set.name;
    EXPECT_EQ(reconnect, set.reconnectRequired) << set.name;
    const std::map<std::string, std::string> outcome = outcomeOf(o, physical);
    for (const auto& [name, value] : set.expected) {
      ASSERT_EQ(outcome.count(name), 1u) << name;
      EXPECT_EQ(outcome.at(name), value) << set.name << ": " << name;
    }
  }
}

TEST(ConnectOptionsEvaluation, ServerVersionTexts) {
  const struct {
    const char* text;
    bool parsed;
    std::uint32_t major, revision, patch;
    std::uint64_t epoch;
  } rows[] = {
      {"2.00.050.00.1234567890", true, 2, 50, 0, 1234567890},
      {"2.00.045.03.0000000001", true, 2, 45, 3, 1},
      {"12.01.123.45.9999999999", true, 12, 123, 45, 9999999999ull},
      {".00.050.00.1234567890", true, 0, 50, 0, 1234567890},
      {"2.90.012.00.1234567890", true, 2, 4500, 0, 1234567890},
      {"2.50.012.00.1234567890", true, 2, 5000, 0, 1234567890},
      {"2.91.012.00.1234567890", true, 2, 5000, 0, 1234567890},
      {"2.00.050.00.123456789", false, 0, 0, 0, 0},
      {"2.0.050.00.1234567890", false, 0, 0, 0, 0},
      {"2.00.050.00.1234567890x", false, 0, 0, 0, 0},
      {"2.00.050.00.12345678901", false, 0, 0, 0, 0},
      {"123.00.050.00.1234567890", false, 0, 0, 0, 0},
      {"2.00.50.00.1234567890", false, 0, 0, 0, 0},
      {"2.00.050.0.1234567890", false, 0, 0, 0, 0},
      {"2.00.050.00.1234567890.1", false, 0, 0, 0, 0},
      {"2.00.050.00", false, 0, 0, 0, 0},
      {"2-00.050.00.1234567890", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const auto& row : rows) {
    std::uint32_t major = 9, revision = 9, patch = 9;
    std::uint64_t epoch = 9;
    EXPECT_EQ(
        ConnectOptionsEvaluation::parseServerFullVersionString(
            row.text, std::char_traits<char>::length(row.text), major, revision, patch, epoch),
        row.parsed)
        << row.text;
    EXPECT_EQ(major, row.major) << row.text;
    EXPECT_EQ(revision, row.revision) << row.text;
    EXPECT_EQ(patch, row.patch) << row.text;
    EXPECT_EQ(epoch, row.epoch) << row.text;
  }
  std::uint32_t a = 1, b = 1, c = 1;
  std::uint64_t d = 1;
  EXPECT_FALSE(ConnectOptionsEvaluation::parseServerFullVersionString(nullptr, 5, a, b, c, d));
  EXPECT_EQ(a + b + c + d, 0u);
}

TEST(ConnectOptionsEvaluation, AFailedSecondaryRequestFallsBackOnlyWhenRepeatingItIsHarmless) {
  const struct {
    bool fallback;
    bool writeMember;
    std::uint32_t isolation;
    std::int32_t messageType;
    bool sentWithoutReply;
    std::uint32_t flags;
    bool allowed;
  } rows[] = {
      {true, false, 1, MESSAGE_PREPARE, true, 0, true},
      {true, false, 1, MESSAGE_CLOSERESULTSET, true, 0, true},
      {true, false, 1, MESSAGE_DROPSTATEMENTID, true, 0, true},
      {true, false, 1, MESSAGE_EXECUTEDIRECT, false, 0, true},
      {true, false, 1, MESSAGE_EXECUTEDIRECT, true, 0x4000, false},
      {true, false, 1, MESSAGE_EXECUTE, false, 0, true},
      {true, false, 1, MESSAGE_EXECUTE, true, 0, false},
      {true, false, 1, MESSAGE_EXECUTE, true, 0x4000, true},
      {true, false, 1, 16, false, 0, false},
      {false, false, 1, MESSAGE_PREPARE, false, 0, false},
      {true, true, 1, MESSAGE_PREPARE, false, 0, false},
      {true, false, 2, MESSAGE_PREPARE, false, 0, false},
  };
  for (const auto& row : rows) {
    ConnectionTestObjects o;
    o.fields.secondarySessionFallback = row.fallback;
    EXPECT_EQ(o.evaluation().isSecondarySessionFallbackAllowed(
                  row.writeMember, row.isolation, row.messageType, row.sentWithoutReply, row.flags),
              row.allowed)
        << row.messageType << " fallback " << row.fallback << " write " << row.writeMember
        << " isolation " << row.isolation << " unanswered " << row.sentWithoutReply;
  }
}

TEST(ConnectOptionsEvaluation, ThePrimaryEvaluationIsTraced) {
  ConnectionTestObjects o;
  o.runtime.setTraceFlags(traceLevelBits(TRACE_SHIFT_SQL, TRACE_LEVEL_DEBUG) |
                          traceLevelBits(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR));
  ConnectOptionsBuilder builder;
  standard(builder);
  builder.integer(Id::ConnectionID, 31)
      .boolean(Id::SupportsLargeBulkOperations, true)
      .integer(Id::FlagSet1, 0x400)
      .integer(Id::QUILMPingTime, 2);
  RecordingConnectReplyConnection physical;
  Communication::Protocol::ConnectOptionsPart options = builder.part();
  bool reconnect = false;
  ASSERT_EQ(o.evaluation().evaluateConnectOption(physical, options, 1, reconnect, true), ORVEX_OK);
  const std::string trace = o.runtime.trace();
  for (const char* piece : {
           "PROTOCOL CONNECT OPTIONS RECEIVED FROM SERVER:\n",
           "::CONNECTION REPLY ",
           "\n  SERVER CONNECTION ID: 31\n  CLIENT CONNECTION ID: 7\n",
           "  PHYSICAL CONNECTION - [test]\n",
           "\nLARGE BULK OPERATIONS SUPPORTED\n",
           "\nSCROLLABLE RESULT SET REJECTED BY SERVER\n",
           "\nSecondary Session Fallback: Enabled\nDISTRIBUTION: OFF\n",
           "\nCLIENTSIDE ENCRYPTION NOT SUPPORTED\n",
           "\nSTALE PARAMETER RE-EXECUTE SUPPORTED\n",
           "\nSERVER DOES NOT SUPPORT LAZY DROPPED STATEMENTS\n",
           "\nDISABLING PREFETCH BECAUSE IDLE PING REQUESTED WHEN SERVER DOES NOT SUPPORT IDLE "
           "PING DURING REQUEST\n",
       }) {
    EXPECT_NE(trace.find(piece), std::string::npos) << piece << " in\n" << trace;
  }
  // Distribution lines of level INFO are below the level traced.
  EXPECT_EQ(trace.find("TRANSACTION STATUS DETECTED"), std::string::npos) << trace;
}

// A kernel without complete array execution is a note of the trace: the
// error list, which the application reads as the connect's outcome, stays
// empty.
TEST(ConnectOptionsEvaluation, AKernelWithoutCompleteArrayExecutionIsNotedInTheTraceOnly) {
  ConnectionTestObjects o;
  o.runtime.setTraceFlags(traceLevelBits(TRACE_SHIFT_SQL, TRACE_LEVEL_WARNING));
  ConnectOptionsBuilder builder;
  builder.text(Id::FullVersionString, kVersion250);
  RecordingConnectReplyConnection physical;
  Communication::Protocol::ConnectOptionsPart options = builder.part();
  bool reconnect = false;
  ASSERT_EQ(o.evaluation().evaluateConnectOption(physical, options, 1, reconnect, true), ORVEX_OK);
  EXPECT_EQ(o.error.getErrorCount(), 0u);
  EXPECT_NE(o.runtime.trace().find(
                "Database kernel not supported: complete array execution not enabled\n"),
            std::string::npos)
      << o.runtime.trace();
}

TEST(ConnectOptionsEvaluation, ADistributionChangeThatForcesAReconnectIsTraced) {
  ConnectionTestObjects o;
  o.runtime.setTraceFlags(traceLevelBits(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR));
  o.fields.distributionMode = DISTRIBUTION_ALL;
  bool reconnect = false;
  o.evaluation().updateDistributionMode(DISTRIBUTION_STATEMENT, 4, reconnect);
  EXPECT_TRUE(reconnect);
  EXPECT_NE(o.runtime.trace().find("\nCHANGED FROM ALL TO STATEMENT WITH 4 indexservers, FORCING "
                                   "RECONNECT\n"),
            std::string::npos)
      << o.runtime.trace();
}

}  // namespace
}  // namespace ORVEX
