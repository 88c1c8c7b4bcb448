// The connect properties as data: one row per property that any layer of
// the client reads, with its name, the one alias that setting accepts, the
// kind of value and the reading rule, what an absent property reads as, the
// setting it fills and whether its value is a secret. The maps' alias
// replacement (property_names.h), the masking of secrets
// (property_masking.h) and every typed reader (property_readers.h) read
// these rows; a reader is asked for a property by its ConnectProperty id,
// so that the name, the rule and the default come from one place. A new
// property is one more row, one line.
//
// Rules the table keeps:
// * Names are unique in any letter case; an alias names no other property.
// * `absent` is a text read by the row's own reader, so a default follows
//   the same rule as a value ("60000" read in any base is 60000). Null: the
//   kind's empty reading (no text, 0, false). Where one caller's rule asks
//   for another default (ENCRYPT is on for a WebSocket), that caller names
//   it.
// * `field` names the connection setting or channel setting the value goes
//   to, for the reader of the table; null where the value is only
//   consulted.
// * A secret row's name masks every key that ends in it (any case), so
//   "KEY" also masks MYKEY.
// Everything here is constant; any thread may read it.
//
// The library orvex_properties (interfaces/orvex/impl/properties/) holds connect-property and
// client-info maps with their names and masking; the connect property table
// (connect_property_table.h: one row per property with its name, alias, kind, reading rule,
// default, field and secret flag) and the typed readers that every layer reads a property through
// (property_readers.h, one per kind of value).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ORVEX {

// What a property's value is.
enum class PropertyKind : std::uint8_t {
  Unsigned,  // a 32-bit unsigned number (PropertyReaders::readUnsigned)
  Signed,    // a signed number (readSigned)
  Boolean,   // "1", "TRUE", "YES" (readBoolean; isSwitchedOff for "0", "OFF", "NO", "FALSE")
  Scope,     // a distribution scope word (readScope)
  Port,      // a TCP port, 1 to 65535 (readPort)
  Text,      // a text, a word or a name (readText; words compared by equalsWord)
};

// How the characters of a number are read. Each is a conversion of the C
// library or of a formatted stream, with every result defined.
enum class NumberRule : std::uint8_t {
  None,       // not a number
  Decimal,    // strtoul base 10 with a 32-bit long: blanks, a sign, digits; no digit 0;
              // above 4294967295 4294967295; "-" negates modulo 2^32
  AnyBase,    // as Decimal, with the base from the prefix: "0x" 16, "0" 8, else 10
  Stream,     // a 64-bit stream extraction starting from the default: no digit keeps
              // the default, a negative number gives it, above 4294967295 4294967295
  Int,        // atoi with a 32-bit int: as Decimal with a sign, clamped to the int range
  Wide,       // strtoll base 10: as Int in 64 bits
  StreamInt,  // one int by a stream extraction: no digit or outside the int range
              // reads as no value (the default)
};

// clang-format off
// ROW(id, name, alias, kind, rule, absent, field, secret)
#define ORVEX_CONNECT_PROPERTY_ROWS(ROW) \
  ROW(ANCHORCONNID,                      "ANCHORCONNID",                      nullptr,                  Signed,   Wide,      "0",          nullptr,                          false) \
  ROW(ANCHORLOCHOST,                     "ANCHORLOCHOST",                     nullptr,                  Text,     None,      nullptr,      nullptr,                          false) \
  ROW(ANCHORLOCPORT,                     "ANCHORLOCPORT",                     nullptr,                  Signed,   Wide,      "0",          nullptr,                          false) \
  ROW(ASSOCIATEDCONNECTIONID,            "ASSOCIATEDCONNECTIONID",            nullptr,                  Signed,   Wide,      nullptr,      "hasAssociatedConnection",        false) \
  ROW(AUTOCOMMIT,                        "AUTOCOMMIT",                        nullptr,                  Boolean,  None,      nullptr,      "autoCommit",                     false) \
  ROW(BINDADDRESS,                       "BINDADDRESS",                       nullptr,                  Text,     None,      nullptr,      "bindAddress",                    false) \
  ROW(BRISCTIMEFORMAT,                   "BRISCTIMEFORMAT",                   nullptr,                  Boolean,  None,      "0",          "briscTimeFormat",                false) \
  ROW(CACHEDVIEWTS,                      "CACHEDVIEWTS",                      nullptr,                  Boolean,  None,      "1",          "cachedViewTimestamps",           false) \
  ROW(CAPTUREREPLAYSTATE,                "CAPTUREREPLAYSTATE",                nullptr,                  Text,     None,      nullptr,      "captureMode",                    false) \
  ROW(CAPTUREREPLAYTESTNAME,             "CAPTUREREPLAYTESTNAME",             nullptr,                  Text,     None,      nullptr,      nullptr,                          false) \
  ROW(CESU8SQL,                          "CESU8SQL",                          nullptr,                  Boolean,  None,      "1",          "cesu8Sql",                       false) \
  ROW(CHOPBLANKS,                        "CHOPBLANKS",                        nullptr,                  Boolean,  None,      "0",          "chopBlanks",                     false) \
  ROW(CHOPBLANKSINPUT,                   "CHOPBLANKSINPUT",                   nullptr,                  Boolean,  None,      "0",          "chopBlanksInput",                false) \
  ROW(CLIENTRECONNECTWAITTIMEOUT,        "CLIENTRECONNECTWAITTIMEOUT",        nullptr,                  Signed,   Int,       nullptr,      "initialReconnectWaitTimeout",    false) \
  ROW(CLIENTSIDE_ENCRYPTION_ALTER_TABLE_BATCHSIZE, "CLIENTSIDE_ENCRYPTION_ALTER_TABLE_BATCHSIZE", "cseAlterTableBatchsize", Signed, StreamInt, "0", "cseAlterTableBatchSize", false) \
  ROW(CLIENTSIDE_ENCRYPTION_KEYSTORE_FILENAME, "CLIENTSIDE_ENCRYPTION_KEYSTORE_FILENAME", "cseKeyStoreFilename", Text, None, nullptr, nullptr,                           false) \
  ROW(CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD, "CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD", "cseKeyStorePassword", Text, None, nullptr, "keyStorePassword",                true)  \
  ROW(CLIENTSIDE_ENCRYPTION_PROTOCOL_VERSION, "CLIENTSIDE_ENCRYPTION_PROTOCOL_VERSION", nullptr,      Unsigned, Decimal,   "3",          nullptr,                          false) \
  ROW(COMMUNICATIONTIMEOUT,              "COMMUNICATIONTIMEOUT",              nullptr,                  Unsigned, Decimal,   "0",          "communicationTimeout",           false) \
  ROW(COMPATIBLEMETADATA,                "COMPATIBLEMETADATA",                nullptr,                  Boolean,  None,      "0",          "compatibleMetadata",             false) \
  ROW(COMPLETEARRAYEXECUTION,            "COMPLETEARRAYEXECUTION",            nullptr,                  Boolean,  None,      "0",          nullptr,                          false) \
  ROW(COMPRESS,                          "COMPRESS",                          nullptr,                  Boolean,  None,      "0",          nullptr,                          false) \
  ROW(COMPRESSLOCAL,                     "COMPRESSLOCAL",                     nullptr,                  Boolean,  None,      "0",          nullptr,                          false) \
  ROW(CONNECTOPTIONS_ORIGINAL_ANCHORCONNID, "CONNECTOPTIONS_ORIGINAL_ANCHORCONNID", nullptr,           Signed,   Wide,      "0",          nullptr,                          false) \
  ROW(CONNECTOPTIONS_RECONNECTTIMEOUT,   "CONNECTOPTIONS_RECONNECTTIMEOUT",   nullptr,                  Signed,   Wide,      nullptr,      nullptr,                          false) \
  ROW(CONNECTTIMEOUT,                    "CONNECTTIMEOUT",                    nullptr,                  Unsigned, AnyBase,   "0",          "connectTimeout",                 false) \
  ROW(CS,                                "CS",                                nullptr,                  Text,     None,      nullptr,      "currentSchema",                  false) \
  ROW(CURRENTSCHEMA,                     "CURRENTSCHEMA",                     nullptr,                  Text,     None,      nullptr,      "currentSchema",                  false) \
  ROW(CURSORHOLDABILITYTYPE,             "CURSORHOLDABILITYTYPE",             nullptr,                  Text,     None,      nullptr,      "cursorHoldability",              false) \
  ROW(connDownRollbackError,             "connDownRollbackError",             nullptr,                  Boolean,  None,      "0",          "connDownRollbackError",          false) \
  ROW(DATABASENAME,                      "DATABASENAME",                      nullptr,                  Text,     None,      nullptr,      "databaseName",                   false) \
  ROW(DATAFORMATSUPPORT,                 "DATAFORMATSUPPORT",                 nullptr,                  Signed,   Int,       "8",          nullptr,                          false) \
  ROW(DECIMALPOINTSEPARATOR,             "DECIMALPOINTSEPARATOR",             nullptr,                  Text,     None,      ".",          "decimalPointSeparator",          false) \
  ROW(DESCRIBETABLEOUTPUTPARAMETER,      "DESCRIBETABLEOUTPUTPARAMETER",      nullptr,                  Boolean,  None,      "0",          nullptr,                          false) \
  ROW(DISABLEDATETOCHARACTER,            "DISABLEDATETOCHARACTER",            nullptr,                  Boolean,  None,      "0",          "disableDateToCharacter",         false) \
  ROW(DISTRIBUTION,                      "DISTRIBUTION",                      nullptr,                  Scope,    None,      nullptr,      "distributionMode",               false) \
  ROW(EMPTYTIMESTAMPISNULL,              "EMPTYTIMESTAMPISNULL",              nullptr,                  Boolean,  None,      "1",          "emptyTimestampIsNull",           false) \
  ROW(ENCRYPT,                           "ENCRYPT",                           nullptr,                  Boolean,  None,      "0",          "encrypt",                        false) \
  ROW(FETCHSIZE,                         "FETCHSIZE",                         nullptr,                  Unsigned, Decimal,   "0",          "fetchSize",                      false) \
  ROW(HEARTBEATSENDER,                   "HEARTBEATSENDER",                   nullptr,                  Text,     None,      nullptr,      nullptr,                          false) \
  ROW(HEARTBEATTIME,                     "HEARTBEATTIME",                     nullptr,                  Unsigned, Stream,    "0",          "idlePingInterval",               false) \
  ROW(HINTROUTED,                        "HINTROUTED",                        nullptr,                  Boolean,  None,      "0",          nullptr,                          false) \
  ROW(HINTROUTINGBACKOFFMAX,             "HINTROUTINGBACKOFFMAX",             nullptr,                  Unsigned, Decimal,   "300",        "maximum",                        false) \
  ROW(HINTROUTINGBACKOFFMIN,             "HINTROUTINGBACKOFFMIN",             nullptr,                  Unsigned, Decimal,   "5",          "minimum",                        false) \
  ROW(IGNORESERVERWARNINGS,              "IGNORESERVERWARNINGS",              nullptr,                  Text,     None,      nullptr,      "ignoredServerWarnings",          false) \
  ROW(IGNORETOPOLOGY,                    "IGNORETOPOLOGY",                    nullptr,                  Boolean,  None,      "0",          "ignoreTopology",                 false) \
  ROW(IS_SECONDARY_CONNECTION,           "IS_SECONDARY_CONNECTION",           nullptr,                  Boolean,  None,      "0",          nullptr,                          false) \
  ROW(ISOLATIONLEVEL,                    "ISOLATIONLEVEL",                    nullptr,                  Unsigned, AnyBase,   "1",          nullptr,                          false) \
  ROW(ISOTIMESTAMPOUTPUT,                "ISOTIMESTAMPOUTPUT",                nullptr,                  Boolean,  None,      "0",          "isoTimestampOutput",             false) \
  ROW(KEY,                               "KEY",                               nullptr,                  Text,     None,      nullptr,      nullptr,                          true)  \
  ROW(LARGENUMBEROFPARAMETERSUPPORT,     "LARGENUMBEROFPARAMETERSUPPORT",     nullptr,                  Boolean,  None,      "0",          nullptr,                          false) \
  ROW(LOBSupportedDatabaseProcedure,     "LOBSupportedDatabaseProcedure",     nullptr,                  Boolean,  None,      "0",          "lobSupportedDatabaseProcedure",  false) \
  ROW(LOCALE,                            "LOCALE",                            nullptr,                  Text,     None,      nullptr,      nullptr,                          false) \
  ROW(lockUserStoreOnKeyRead,            "lockUserStoreOnKeyRead",            nullptr,                  Boolean,  None,      "1",          "lockUserStoreOnKeyRead",         false) \
  ROW(maxLazyDroppedStatements,          "maxLazyDroppedStatements",          nullptr,                  Signed,   Int,       "50",         "maxLazyDroppedStatements",       false) \
  ROW(NETWORKGROUP,                      "NETWORKGROUP",                      nullptr,                  Text,     None,      nullptr,      "networkGroup",                   false) \
  ROW(NODECONNECTTIMEOUT,                "NODECONNECTTIMEOUT",                nullptr,                  Unsigned, AnyBase,   "60000",      "nodeConnectTimeout",             false) \
  ROW(NONTRANSACTIONALPREPARE,           "NONTRANSACTIONALPREPARE",           nullptr,                  Boolean,  None,      "0",          nullptr,                          false) \
  ROW(PACKETSIZE,                        "PACKETSIZE",                        nullptr,                  Unsigned, Stream,    "1048576",    "packetSize",                     false) \
  ROW(PACKETSIZELIMIT,                   "PACKETSIZELIMIT",                   nullptr,                  Unsigned, Stream,    "2147483647", "packetSizeLimit",                false) \
  ROW(PARTITION_AWARE_CONNECTION_SELECT, "PARTITION_AWARE_CONNECTION_SELECT", nullptr,                  Boolean,  None,      "1",          "partitionAwareConnectionSelect", false) \
  ROW(PARTITIONSELECTSTRATEGY,           "PARTITIONSELECTSTRATEGY",           nullptr,                  Text,     None,      "ROUNDROBIN", "partitionSelectStrategy",        false) \
  ROW(PBKDF2ITERATIONLIMIT,              "PBKDF2ITERATIONLIMIT",              nullptr,                  Unsigned, Stream,    "1000000",    "iterationLimit",                 false) \
  ROW(PREFETCH,                          "PREFETCH",                          nullptr,                  Boolean,  None,      "1",          "prefetch",                       false) \
  ROW(PRIMARYCONNECTION,                 "PRIMARYCONNECTION",                 nullptr,                  Text,     None,      "ANCHOR",     "primaryConnectionStrategy",      false) \
  ROW(PRIMARYCONNID,                     "PRIMARYCONNID",                     nullptr,                  Signed,   Wide,      "0",          nullptr,                          false) \
  ROW(PRIMARYLOCHOST,                    "PRIMARYLOCHOST",                    nullptr,                  Text,     None,      nullptr,      nullptr,                          false) \
  ROW(PRIMARYLOCPORT,                    "PRIMARYLOCPORT",                    nullptr,                  Signed,   Wide,      "0",          nullptr,                          false) \
  ROW(PROXY_HOST,                        "PROXY_HOST",                        "proxyHostname",          Text,     None,      nullptr,      "proxyHost",                      false) \
  ROW(PROXY_NIMBO_ACCOUNT,               "PROXY_NIMBO_ACCOUNT",               "proxyNimboAccount",      Text,     None,      nullptr,      "proxyNimboAccount",              false) \
  ROW(PROXY_PASSWORD,                    "PROXY_PASSWORD",                    "proxyPassword",          Text,     None,      nullptr,      "proxyPassword",                  true)  \
  ROW(PROXY_PORT,                        "PROXY_PORT",                        "proxyPort",              Port,     None,      "1080",       "proxyPort",                      false) \
  ROW(PROXY_USERID,                      "PROXY_USERID",                      "proxyUserName",          Text,     None,      nullptr,      "proxyUserId",                    false) \
  ROW(proxyHttp,                         "proxyHttp",                         nullptr,                  Boolean,  None,      "0",          "proxyHttp",                      false) \
  ROW(RECONNECT,                         "RECONNECT",                         nullptr,                  Boolean,  None,      "1",          "reconnectEnabled",               false) \
  ROW(REPLAYCONTEXTINFO,                 "REPLAYCONTEXTINFO",                 nullptr,                  Text,     None,      nullptr,      nullptr,                          false) \
  ROW(REPORTDECFLOATSCALE,               "REPORTDECFLOATSCALE",               nullptr,                  Boolean,  None,      "0",          "reportDecFloatScale",            false) \
  ROW(resolveHostName,                   "resolveHostName",                   nullptr,                  Text,     None,      nullptr,      "resolvePolicy",                  false) \
  ROW(routeDirectExecute,                "routeDirectExecute",                nullptr,                  Boolean,  None,      "0",          "routeDirectExecute",             false) \
  ROW(ROWSLOTIMAGERESULT,                "ROWSLOTIMAGERESULT",                nullptr,                  Boolean,  None,      "0",          nullptr,                          false) \
  ROW(SCROLLABLERESULT,                  "SCROLLABLERESULT",                  nullptr,                  Boolean,  None,      "0",          "scrollableResultSetSupported",   false) \
  ROW(secondarySessionFallback,          "secondarySessionFallback",          nullptr,                  Boolean,  None,      nullptr,      "secondarySessionFallback",       false) \
  ROW(SESSIONVARIABLE_APPLICATIONUSER,   "SESSIONVARIABLE:APPLICATIONUSER",   nullptr,                  Text,     None,      nullptr,      nullptr,                          false) \
  ROW(SIMULATE_NODATAFOUND,              "SIMULATE_NODATAFOUND",              nullptr,                  Boolean,  None,      "1",          "simulateNoDataFound",            false) \
  ROW(SITETYPE,                          "SITETYPE",                          nullptr,                  Text,     None,      nullptr,      nullptr,                          false) \
  ROW(SPACEOPTION,                       "SPACEOPTION",                       nullptr,                  Boolean,  None,      "0",          "spaceOption",                    false) \
  ROW(SPATIALTYPES,                      "SPATIALTYPES",                      nullptr,                  Boolean,  None,      "0",          "spatialTypes",                   false) \
  ROW(SPLITBATCHCOMMANDS,                "SPLITBATCHCOMMANDS",                nullptr,                  Boolean,  None,      "1",          "splitBatchCommands",             false) \
  ROW(SPLITBATCHTHRESHOLD,               "SPLITBATCHTHRESHOLD",               nullptr,                  Signed,   Int,       "0",          "splitBatchThreshold",            false) \
  ROW(SQLMODE,                           "SQLMODE",                           nullptr,                  Text,     None,      "INTERNAL",   "sqlMode",                        false) \
  ROW(sslCreateSelfSignedCertificate,    "sslCreateSelfSignedCertificate",    nullptr,                  Boolean,  None,      "0",          nullptr,                          false) \
  ROW(sslCryptoProvider,                 "sslCryptoProvider",                 nullptr,                  Text,     None,      nullptr,      nullptr,                          false) \
  ROW(sslDatabaseReplication,            "sslDatabaseReplication",            nullptr,                  Boolean,  None,      "0",          nullptr,                          false) \
  ROW(sslHostNameInCertificate,          "sslHostNameInCertificate",          nullptr,                  Text,     None,      nullptr,      nullptr,                          false) \
  ROW(sslInternalKeyStore,               "sslInternalKeyStore",               nullptr,                  Text,     None,      nullptr,      nullptr,                          true)  \
  ROW(sslInternalTrustStore,             "sslInternalTrustStore",             nullptr,                  Text,     None,      nullptr,      nullptr,                          true)  \
  ROW(sslKeyStore,                       "sslKeyStore",                       nullptr,                  Text,     None,      nullptr,      nullptr,                          true)  \
  ROW(sslSNIHostname,                    "sslSNIHostname",                    nullptr,                  Text,     None,      nullptr,      nullptr,                          false) \
  ROW(sslSNIRequest,                     "sslSNIRequest",                     nullptr,                  Boolean,  None,      "1",          nullptr,                          false) \
  ROW(sslTrustStore,                     "sslTrustStore",                     nullptr,                  Text,     None,      nullptr,      nullptr,                          true)  \
  ROW(sslValidateCertificate,            "sslValidateCertificate",            nullptr,                  Boolean,  None,      "1",          nullptr,                          false) \
  ROW(STALE_PARAMETER_REEXECUTE,         "STALE_PARAMETER_REEXECUTE",         "staleParameterReexecute", Boolean, None,      "1",          "staleParameterReexecute",        false) \
  ROW(STATEMENTCACHESIZE,                "STATEMENTCACHESIZE",                nullptr,                  Signed,   StreamInt, "0",          nullptr,                          false) \
  ROW(STATEMENTCACHETRACKSIZE,           "STATEMENTCACHETRACKSIZE",           nullptr,                  Signed,   StreamInt, "0",          nullptr,                          false) \
  ROW(SYSTEMREPLICATION_ANCHOR_SYSTEMTYPE, "SYSTEMREPLICATION_ANCHOR_SYSTEMTYPE", nullptr,              Signed,   Wide,      "0",          nullptr,                          false) \
  ROW(SYSTEMREPLICATION_PROTOCOL_VERSION, "SYSTEMREPLICATION_PROTOCOL_VERSION", nullptr,                Unsigned, AnyBase,   "2",          "systemReplicationProtocolVersion", false) \
  ROW(TABLEOUTPUTPARAMETERSUPPORT,       "TABLEOUTPUTPARAMETERSUPPORT",       nullptr,                  Boolean,  None,      "0",          nullptr,                          false) \
  ROW(tableInputParameterSupport,        "tableInputParameterSupport",        nullptr,                  Boolean,  None,      "0",          "tableInputParameterSupport",     false) \
  ROW(TCPKEEPALIVECOUNT,                 "TCPKEEPALIVECOUNT",                 nullptr,                  Unsigned, Stream,    "5",          "keepAlive.count",                false) \
  ROW(TCPKEEPALIVEIDLE,                  "TCPKEEPALIVEIDLE",                  nullptr,                  Unsigned, Stream,    "200",        "keepAlive.idleSeconds",          false) \
  ROW(TCPKEEPALIVEINTERVAL,              "TCPKEEPALIVEINTERVAL",              nullptr,                  Unsigned, Stream,    "4",          "keepAlive.interval",             false) \
  ROW(VARCHARMODE,                       "VARCHARMODE",                       nullptr,                  Text,     None,      nullptr,      nullptr,                          false) \
  ROW(VIRTUALHOSTNAME,                   "VIRTUALHOSTNAME",                   nullptr,                  Text,     None,      nullptr,      nullptr,                          false) \
  ROW(WEBSOCKETPINGTIMEOUT,              "WEBSOCKETPINGTIMEOUT",              nullptr,                  Unsigned, Stream,    "30000",      "webSocketPingTimeout",           false) \
  ROW(WEBSOCKETURL,                      "WEBSOCKETURL",                      nullptr,                  Text,     None,      nullptr,      "webSocketUrl",                   false)
// clang-format on

// One id per row, in table order.
enum class ConnectProperty : std::uint8_t {
#define ORVEX_CONNECT_PROPERTY_ID(id, name, alias, kind, rule, absent, field, secret) id,
  ORVEX_CONNECT_PROPERTY_ROWS(ORVEX_CONNECT_PROPERTY_ID)
#undef ORVEX_CONNECT_PROPERTY_ID
};

struct ConnectPropertyRow {
  ConnectProperty id;
  const char* name;   // as the maps and the URI are asked for it
  const char* alias;  // the other name setting accepts, or null
  PropertyKind kind;
  NumberRule rule;     // None for every kind but Unsigned and Signed
  const char* absent;  // what an absent property reads as, or null
  const char* field;   // the setting the value fills, or null
  bool secret;         // masked wherever the value could be shown
};

namespace ConnectPropertyTable {

#define ORVEX_CONNECT_PROPERTY_ONE(id, name, alias, kind, rule, absent, field, secret) +1
inline constexpr std::size_t ROW_COUNT = 0 ORVEX_CONNECT_PROPERTY_ROWS(ORVEX_CONNECT_PROPERTY_ONE);
#undef ORVEX_CONNECT_PROPERTY_ONE

// Every row, in id order.
extern const ConnectPropertyRow ROWS[ROW_COUNT];

// The row of `id`.
const ConnectPropertyRow& row(ConnectProperty id) noexcept;
// The name of `id` (row(id).name).
inline const char* nameOf(ConnectProperty id) noexcept { return row(id).name; }

}  // namespace ConnectPropertyTable

}  // namespace ORVEX
