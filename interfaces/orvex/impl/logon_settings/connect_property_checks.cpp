#include "interfaces/orvex/impl/logon_settings/connect_property_checks.h"

#include <cstring>

#include "basisclient/ascii_case.h"
#include "basisclient/environment.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/logon_settings/connect_property_services.h"
#include "interfaces/orvex/impl/logon_settings/connection_fields.h"
#include "interfaces/orvex/impl/logon_settings/sql_mode_names.h"
#include "interfaces/orvex/impl/properties/client_info.h"
#include "interfaces/orvex/impl/properties/property_names.h"
#include "interfaces/orvex/impl/properties/property_readers.h"
#include "interfaces/orvex/impl/properties/property_value_text.h"

namespace ORVEX {
namespace {

using Property = ConnectProperty;
using PropertyReaders::equalsWord;
using PropertyReaders::readBoolean;
using PropertyReaders::readSigned;
using PropertyReaders::readText;
using PropertyReaders::readUnsigned;
constexpr auto kAscii = ORVEX_StringEncodingType::Ascii;
constexpr char kCorvidMode[] = "TESSANCORVID";
constexpr char kSessionVariablePrefix[] = "SESSIONVARIABLE:";

// The properties the TESSANCORVID mode forces, with their values.
constexpr const char* kCorvidModeProperties[][2] = {
    {"CHOPBLANKSINPUT", "1"},
    {"SPACEOPTION", "0"},
    {"SIMULATE_NODATAFOUND", "0"},
    {"BRISCTIMEFORMAT", "1"},
    {"REPORTDECFLOATSCALE", "1"},
    {"TABLEOUTPUTPARAMETERSUPPORT", "1"},
    {"DESCRIBETABLEOUTPUTPARAMETER", "1"},
};

// Whether the property has a value that is not empty.
bool hasValue(const ConnectProperties& properties, ConnectProperty id) noexcept {
  return valueIn(properties, id).isPresent();
}

// The property's value as 8-bit text (absent: the row's absent text).
zqtc::string textOf(const ConnectProperties& properties, ConnectProperty id) {
  bool present = false;
  return readText(properties, id, present);
}

}  // namespace

// ---- checkProperties ----

ORVEX_Retcode ConnectPropertyChecks::checkProperties() noexcept {
  try {
    ConnectProperties& p = c_.properties;
    ConnectionFields& f = c_.fields;
    completeClientInfo();
    p.setProperty("COMPLETEARRAYEXECUTION", "1");
    p.setProperty("LARGENUMBEROFPARAMETERSUPPORT", "1");
    const bool corvid = textOf(p, Property::SQLMODE) == kCorvidMode;
    if (corvid) {
      if (!p.containsProperty("DATAFORMATSUPPORT")) {
        if (!p.containsProperty("COMPATIBLEMETADATA")) p.setProperty("COMPATIBLEMETADATA", "1");
      } else if (PropertyReaders::signedOf(Property::DATAFORMATSUPPORT,
                                           valueIn(p, Property::DATAFORMATSUPPORT), 0) >= 3 &&
                 !p.containsProperty("DISABLEDATETOCHARACTER")) {
        p.setProperty("DISABLEDATETOCHARACTER", "1");
      }
      p.setProperty("TABLEOUTPUTPARAMETERSUPPORT", "1");
      p.setProperty("DESCRIBETABLEOUTPUTPARAMETER", "1");
    }
    readDistributionAndTopology();
    f.cachedViewTimestamps = rewriteBoolean(Property::CACHEDVIEWTS);
    f.splitBatchCommands = readBoolean(p, Property::SPLITBATCHCOMMANDS);
    f.partitionAwareConnectionSelect = readBoolean(p, Property::PARTITION_AWARE_CONNECTION_SELECT);
    f.ignoreTopology = readBoolean(p, Property::IGNORETOPOLOGY);
    f.prefetch = readBoolean(p, Property::PREFETCH);
    f.emptyTimestampIsNull = readBoolean(p, Property::EMPTYTIMESTAMPISNULL);
    f.isoTimestampOutput = readBoolean(p, Property::ISOTIMESTAMPOUTPUT);
    f.lobSupportedDatabaseProcedure = readBoolean(p, Property::LOBSupportedDatabaseProcedure);
    // The off words read as 0 in any base; a version above 2 is ignored.
    const std::uint32_t replication =
        readUnsigned(p, Property::SYSTEMREPLICATION_PROTOCOL_VERSION, 3);
    if (replication < 3)
      f.systemReplicationProtocolVersion = static_cast<std::int32_t>(replication);
    if (equalsWord(p, Property::PARTITIONSELECTSTRATEGY, "ROUNDROBIN")) {
      f.partitionSelectStrategy = 2;
    } else {
      f.partitionSelectStrategy =
          equalsWord(p, Property::PARTITIONSELECTSTRATEGY, "FIRSTFIT") ? 1 : 3;
    }
    f.primaryConnectionStrategy = 1;
    if (equalsWord(p, Property::PRIMARYCONNECTION, "LASTPRIMARY")) {
      f.primaryConnectionStrategy = 3;
    } else if (equalsWord(p, Property::PRIMARYCONNECTION, "LASTEXECUTE")) {
      f.primaryConnectionStrategy = 2;
    }
    readTimeouts();
    const zqtc::string separator = textOf(p, Property::DECIMALPOINTSEPARATOR);
    f.decimalPointSeparator = separator.empty() ? '.' : separator[0];
    f.hasAssociatedConnection = p.containsProperty("ASSOCIATEDCONNECTIONID");
    f.fetchSize = readUnsigned(p, Property::FETCHSIZE);
    f.spatialTypes = getSpatialTypesProperty();
    if (p.containsProperty("IGNORESERVERWARNINGS")) setIgnoreServerWarnings();
    readProxy();
    checkPropertiesWebSocket();
    f.cesu8Sql = readBoolean(p, Property::CESU8SQL);
    readStatementCacheSizes();
    readKeyStore();
    if (hasValue(p, Property::CLIENTRECONNECTWAITTIMEOUT)) {
      f.reconnectWaitTimeoutSet = true;
      f.initialReconnectWaitTimeout =
          static_cast<std::int32_t>(readSigned(p, Property::CLIENTRECONNECTWAITTIMEOUT));
      f.reconnectWaitTimeout = f.initialReconnectWaitTimeout;
    }
    f.staleParameterReexecute = readBoolean(p, Property::STALE_PARAMETER_REEXECUTE);
    if (f.ignoreTopology) {
      f.distributionMode = DISTRIBUTION_OFF;
      p.setProperty("IGNORETOPOLOGY", "1");
      p.setProperty("DISTRIBUTION", PropertyNames::distributionScopeName(DISTRIBUTION_OFF));
    }
    f.tableInputParameterSupport = readBoolean(p, Property::tableInputParameterSupport);
    f.lockUserStoreOnKeyRead = readBoolean(p, Property::lockUserStoreOnKeyRead);
    return checkPropertiesNetworkGroup();
  } catch (const zqtc::exception&) {
    c_.error.addMemoryAllocationFailed(1);
    return ORVEX_NOT_OK;
  }
}

void ConnectPropertyChecks::completeClientInfo() {
  ClientInfo& info = c_.clientInfo;
  if (!info.containsProperty("APPLICATION", true)) {
    info.setProperty("APPLICATION", Basis::getExecutableName(true), kAscii);
  }
  if (!info.containsProperty("APPLICATIONUSER", true)) {
    info.setProperty("APPLICATIONUSER", c_.services.operatingSystemUserName(), kAscii);
  }
  info.setProperty("DRIVERVERSION", DRIVER_VERSION, kAscii);
  const std::size_t prefixLength = sizeof kSessionVariablePrefix - 1;
  for (const auto& [key, value] : c_.properties.entries()) {
    if (!key.startsWith(kSessionVariablePrefix)) continue;
    // Keys are stored as ASCII: the name is what follows the first colon.
    const zqtc::string name(key.buffer() + prefixLength,
                            static_cast<std::size_t>(key.byteLength()) - prefixLength);
    if (value.isNull()) {
      info.setProperty(name.c_str(), nullptr, 0, value.encoding());
    } else {
      info.setProperty(name.c_str(), value.buffer(), value.byteLength(), value.encoding());
    }
  }
}

void ConnectPropertyChecks::readDistributionAndTopology() {
  ConnectProperties& p = c_.properties;
  // Both are written in, so that the server and the connection features see
  // the setting in force.
  if (!hasValue(p, Property::DISTRIBUTION)) p.setProperty("DISTRIBUTION", "STATEMENT");
  c_.fields.distributionMode = PropertyReaders::readScope(p, Property::DISTRIBUTION);
  if (!hasValue(p, Property::ISOLATIONLEVEL)) p.setProperty("ISOLATIONLEVEL", "1");
  c_.fields.splitBatchThreshold = readSigned(p, Property::SPLITBATCHTHRESHOLD);
}

void ConnectPropertyChecks::readTimeouts() {
  ConnectProperties& p = c_.properties;
  ConnectionFields& f = c_.fields;
  f.connectTimeout = readUnsigned(p, Property::CONNECTTIMEOUT);
  f.communicationTimeout = readUnsigned(p, Property::COMMUNICATIONTIMEOUT);
  f.nodeConnectTimeout = readUnsigned(p, Property::NODECONNECTTIMEOUT);
  if (f.communicationTimeout != 0 &&
      (f.communicationTimeout < f.nodeConnectTimeout || f.nodeConnectTimeout == 0)) {
    f.nodeConnectTimeout = f.communicationTimeout;
  }
}

void ConnectPropertyChecks::readProxy() {
  ConnectProperties& p = c_.properties;
  ConnectionFields& f = c_.fields;
  setAscii(f.proxyHost, Property::PROXY_HOST);
  if (f.proxyHost.isEmpty()) return;
  f.proxyHttp = readBoolean(p, Property::proxyHttp);
  if (f.proxyHttp && !PropertyReaders::readSwitchedOff(p, Property::ENCRYPT)) {
    f.encrypt = true;
    p.setProperty("ENCRYPT", "1");
  }
  // A port outside 1-65535 is kept as 0: the channel refuses it when it is
  // made, with the reason (socket_communication.h).
  f.proxyPort = PropertyReaders::readPort(p, Property::PROXY_PORT).port;
  setAscii(f.proxyUserId, Property::PROXY_USERID);
  setSecret(f.proxyPassword, Property::PROXY_PASSWORD);
  setAscii(f.proxyNimboAccount, Property::PROXY_NIMBO_ACCOUNT);
}

void ConnectPropertyChecks::readStatementCacheSizes() {
  // The two texts are read back as two integers from one text, each
  // followed by a line break, the way a formatted stream reads them.
  zqtc::string both = textOf(c_.properties, Property::STATEMENTCACHESIZE);
  both += '\n';
  both += textOf(c_.properties, Property::STATEMENTCACHETRACKSIZE);
  both += '\n';
  const char* at = both.c_str();
  std::int32_t size = 0;
  std::int32_t trackSize = 0;
  if (PropertyReaders::readStreamInt(at, size) && PropertyReaders::readStreamInt(at, trackSize)) {
    c_.services.resizeStatementCache(size, trackSize);
  }
}

void ConnectPropertyChecks::readKeyStore() {
  ConnectProperties& p = c_.properties;
  if (!p.containsProperty("CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD")) return;
  setSecret(c_.fields.keyStorePassword, Property::CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD);
  if (p.containsProperty("CLIENTSIDE_ENCRYPTION_KEYSTORE_FILENAME")) {
    const zqtc::string name = textOf(p, Property::CLIENTSIDE_ENCRYPTION_KEYSTORE_FILENAME);
    c_.services.setKeyStoreFileName(name.c_str());
  } else {
    c_.services.setKeyStoreFileName(nullptr);
  }
}

void ConnectPropertyChecks::checkPropertiesWebSocket() {
  ConnectionFields& f = c_.fields;
  setAscii(f.webSocketUrl, Property::WEBSOCKETURL);
  if (f.webSocketUrl.isEmpty()) return;
  f.encrypt =
      rewriteBoolean(Property::ENCRYPT, true);  // a WebSocket is encrypted unless switched off
  f.webSocketPingTimeout = readUnsigned(c_.properties, Property::WEBSOCKETPINGTIMEOUT);
  f.reconnectEnabled = rewriteBoolean(Property::RECONNECT);
  if (f.distributionMode == DISTRIBUTION_CONNECTION || f.distributionMode == DISTRIBUTION_ALL) {
    c_.trace.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO,
                  "WEBSOCKET CONNECTIONS DO NOT SUPPORT CONNECTION DISTRIBUTION - DISABLING "
                  "CONNECTION DISTRIBUTION");
    f.distributionMode =
        f.distributionMode == DISTRIBUTION_ALL ? DISTRIBUTION_STATEMENT : DISTRIBUTION_OFF;
    c_.properties.setProperty("DISTRIBUTION",
                              PropertyNames::distributionScopeName(f.distributionMode));
  }
}

ORVEX_Retcode ConnectPropertyChecks::checkPropertiesNetworkGroup() {
  ConnectProperties& p = c_.properties;
  if (!p.containsProperty("NETWORKGROUP")) {
    const char* group = nullptr;
    if (!c_.fields.webSocketUrl.isEmpty()) {
      group = "websocket";
    } else {
      const char* environment = Basis::getenv("WYD_NETWORK_GROUP");
      if (environment != nullptr && environment[0] != '\0') group = environment;
    }
    if (group == nullptr) return ORVEX_OK;
    p.setProperty("NETWORKGROUP", group);
  }
  zqtc::string group = textOf(p, Property::NETWORKGROUP);
  const EncodedString* value = p.findValue("NETWORKGROUP", false);
  const bool printable = value == nullptr || PropertyValueText::isPrintableAscii(*value);
  if (!printable) {
    c_.error.setRuntimeError(c_.item, RuntimeError::INVALID_NETWORK_GROUP);
    return ORVEX_NOT_OK;
  }
  for (char& ch : group) ch = Basis::toLowerASCII(ch);
  p.setProperty("NETWORKGROUP", group.c_str());
  ConnectionFields::setText(c_.fields.networkGroup, group.c_str());
  return ORVEX_OK;
}

// ---- Every logon ----

ORVEX_Retcode ConnectPropertyChecks::setFlagsFromConnectionProperties(bool isReconnect) noexcept {
  try {
    ConnectProperties& p = c_.properties;
    ConnectionFields& f = c_.fields;
    if (equalsWord(p, Property::SQLMODE, kCorvidMode)) {
      setCorvidModeProperties();
    } else if (equalsWord(p, Property::SQLMODE, "ANSI")) {
      f.sqlMode = SQLMODE_ANSI;
    } else if (equalsWord(p, Property::SQLMODE, "DB2")) {
      f.sqlMode = SQLMODE_DB2;
    } else if (equalsWord(p, Property::SQLMODE, "ORACLE")) {
      f.sqlMode = SQLMODE_ORACLE;
    } else {
      f.sqlMode = SQLMODE_INTERNAL;
    }
    if (p.containsProperty("CURSORHOLDABILITYTYPE")) {
      static constexpr struct {
        const char* name;
        std::int32_t value;
      } kHoldability[] = {
          {"COMMIT", 20}, {"ROLLBACK", 22}, {"COMMIT_AND_ROLLBACK", 23}, {"NONE", 21}};
      for (const auto& row : kHoldability) {
        if (equalsWord(p, Property::CURSORHOLDABILITYTYPE, row.name))
          f.cursorHoldability = row.value;
      }
    }
    f.chopBlanksInput = readBoolean(p, Property::CHOPBLANKSINPUT);
    f.spaceOption = readBoolean(p, Property::SPACEOPTION);
    f.simulateNoDataFound = readBoolean(p, Property::SIMULATE_NODATAFOUND);
    f.chopBlanks = readBoolean(p, Property::CHOPBLANKS);
    f.autoCommit = readBoolean(p, Property::AUTOCOMMIT, f.autoCommit);
    f.briscTimeFormat = readBoolean(p, Property::BRISCTIMEFORMAT);
    f.reportDecFloatScale = readBoolean(p, Property::REPORTDECFLOATSCALE);
    f.compatibleMetadata = readBoolean(p, Property::COMPATIBLEMETADATA);
    f.disableDateToCharacter = readBoolean(p, Property::DISABLEDATETOCHARACTER);
    f.splitBatchCommands = readBoolean(p, Property::SPLITBATCHCOMMANDS);
    f.scrollableResultSetSupported = readBoolean(p, Property::SCROLLABLERESULT);
    f.cachedViewTimestamps = readBoolean(p, Property::CACHEDVIEWTS);
    f.spatialTypes = getSpatialTypesProperty();
    f.encrypt = readBoolean(p, Property::ENCRYPT);
    f.routeDirectExecute = readBoolean(p, Property::routeDirectExecute);
    f.connDownRollbackError = readBoolean(p, Property::connDownRollbackError);
    const std::uint32_t replication = readUnsigned(p, Property::SYSTEMREPLICATION_PROTOCOL_VERSION);
    f.systemReplicationProtocolVersion =
        replication < 3 ? static_cast<std::int32_t>(replication) : 2;
    if (!isReconnect) {
      const bool current = p.containsProperty("CURRENTSCHEMA");
      f.noSchemaConfigured = !current && !p.containsProperty("CS");
      if (f.noSchemaConfigured) {
        ConnectionFields::setText(f.currentSchema, "");
      } else {
        setAscii(f.currentSchema, current ? Property::CURRENTSCHEMA : Property::CS);
      }
    }
    c_.trace.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO, "setFlagsFromConnectionProperties");
    c_.trace.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO,
                  "  CLIENT_SQLMODE:  ", sqlModeName(f.sqlMode));
    c_.trace.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO,
                  "  CHOPBLANK_INPUT: ", f.chopBlanksInput);
    c_.trace.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO, "  SPACEOPTION:     ", f.spaceOption);
    c_.trace.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO, "  CHOPBLANKS:      ", f.chopBlanks);
    return ORVEX_OK;
  } catch (const zqtc::exception&) {
    c_.error.addMemoryAllocationFailed(1);
    return ORVEX_NOT_OK;
  }
}

void ConnectPropertyChecks::setSQLMode(std::int32_t mode) {
  c_.error.clear();
  ConnectionFields& f = c_.fields;
  if (f.sqlMode == SQLMODE_TESSANCORVID) clearCorvidModeProperties();
  f.sqlMode = mode >= SQLMODE_ANSI && mode <= SQLMODE_TESSANCORVID ? mode : SQLMODE_INTERNAL;
  c_.properties.setProperty("SQLMODE", sqlModeName(f.sqlMode));
  ++f.sqlModeChangeCount;
}

void ConnectPropertyChecks::setCorvidModeProperties() {
  for (const auto& row : kCorvidModeProperties) c_.properties.setProperty(row[0], row[1]);
  c_.fields.corvidModeApplied = true;
  c_.fields.sqlMode = SQLMODE_TESSANCORVID;
}

void ConnectPropertyChecks::clearCorvidModeProperties() {
  for (const auto& row : kCorvidModeProperties) c_.properties.eraseProperty(row[0]);
}

// ---- Server warnings to ignore ----

void ConnectPropertyChecks::setIgnoreServerWarnings() {
  ConnectProperties& p = c_.properties;
  if (!p.containsProperty("IGNORESERVERWARNINGS")) return;
  zqtc::vector<std::int32_t>& list = c_.fields.ignoredServerWarnings;
  list.clear();
  if (equalsWord(p, Property::IGNORESERVERWARNINGS, "0")) return;
  if (readBoolean(p, Property::IGNORESERVERWARNINGS)) {
    list.push_back(0);
    return;
  }
  const zqtc::string text = textOf(p, Property::IGNORESERVERWARNINGS);
  std::size_t i = 0;
  while (i <= text.size()) {
    std::int64_t code = 0;
    bool valid = true;
    for (; i < text.size() && text[i] != ','; ++i) {
      const char ch = text[i];
      if (ch < '0' || ch > '9') {
        valid = false;
      } else if (valid) {
        code = code * 10 + (ch - '0');
        // A code beyond the int range is no SQL code; reading on would
        // wrap it into some other code.
        if (code > 2147483647) valid = false;
      }
      if (!valid) {
        c_.trace.line(TRACE_SHIFT_SQL, TRACE_LEVEL_ERROR, "INVALID SQLCODE FOUND NEAR POSITION ",
                      static_cast<std::uint64_t>(i + 1),
                      " IN THE IGNORESERVERWARNINGS CONNECTION OPTION VALUE. INVALID NUMBERS WILL "
                      "BE SKIPPED");
        while (i < text.size() && text[i] != ',') ++i;
        break;
      }
    }
    if (valid && code > 0) {
      list.push_back(static_cast<std::int32_t>(code));
      c_.trace.line(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG, "sqlcode=", code);
    }
    ++i;  // past the comma (or the end)
  }
}

bool ConnectPropertyChecks::isIgnoredServerWarning(std::int32_t sqlCode) const noexcept {
  for (const std::int32_t code : c_.fields.ignoredServerWarnings) {
    if (code == 0 || code == sqlCode) return true;
  }
  return false;
}

// ---- Readers of the connect loop ----

std::uint32_t ConnectPropertyChecks::getIsolationLevelProperty() const {
  bool present = false;
  const zqtc::string text = readText(c_.properties, Property::ISOLATIONLEVEL, present);
  if (!present) return 1;
  if (text[0] >= '0' && text[0] <= '9')
    return readUnsigned(c_.properties, Property::ISOLATIONLEVEL);
  if (text == "TRANSACTION_REPEATABLE_READ") return 2;
  if (text == "TRANSACTION_SERIALIZABLE") return 3;
  return 1;
}

std::int32_t ConnectPropertyChecks::getSpatialTypesProperty() const {
  if (equalsWord(c_.properties, Property::SPATIALTYPES, "2")) return 2;
  return readBoolean(c_.properties, Property::SPATIALTYPES) ? 1 : 0;
}

bool ConnectPropertyChecks::isConnectionDistribution() const noexcept {
  return c_.fields.distributionMode == DISTRIBUTION_CONNECTION ||
         c_.fields.distributionMode == DISTRIBUTION_ALL;
}

std::int32_t ConnectPropertyChecks::getRequestedSiteType(bool preferAnchor) const {
  const std::uint32_t anchor = c_.fields.anchorSiteVolumeId;
  if (preferAnchor && (anchor & 0xFFFFFFu) != 0xFFFFFFu && (anchor >> 24) != 0xFFu) {
    return static_cast<std::int32_t>(c_.fields.anchorSiteType);
  }
  static constexpr const char* kTypes[] = {"PRIMARY", "SECONDARY", "TERTIARY"};
  for (std::int32_t type = 1; type <= 3; ++type) {
    if (equalsWord(c_.properties, Property::SITETYPE, kTypes[type - 1])) return type;
  }
  return 0;
}

void ConnectPropertyChecks::setSiteTypeError(std::int32_t siteType) {
  static constexpr const char* kNames[] = {"ANY", "PRIMARY", "SECONDARY", "TERTIARY"};
  bool present = false;
  const zqtc::string text = readText(c_.properties, Property::SITETYPE, present);
  const char* name = siteType >= 1 && siteType <= 3 ? kNames[siteType] : kNames[0];
  c_.error.setRuntimeError(c_.item, RuntimeError::NO_SERVER_OF_SITE_TYPE,
                           present ? text.c_str() : name);
}

// ---- Helpers ----

bool ConnectPropertyChecks::rewriteBoolean(ConnectProperty id) {
  return rewriteBoolean(id, PropertyReaders::absentBoolean(id));
}

bool ConnectPropertyChecks::rewriteBoolean(ConnectProperty id, bool absent) {
  const bool value = readBoolean(c_.properties, id, absent);
  c_.properties.setProperty(ConnectPropertyTable::nameOf(id), value ? "1" : "0");
  return value;
}

void ConnectPropertyChecks::setAscii(EncodedString& field, ConnectProperty id) {
  const zqtc::string text = textOf(c_.properties, id);
  ConnectionFields::setText(field, text.c_str(), static_cast<std::int64_t>(text.size()));
}

void ConnectPropertyChecks::setSecret(EncodedString& field, ConnectProperty id) {
  ConnectionFields::wipe(field);
  ConnectionFields::setText(field, "");
  const EncodedString* value = c_.properties.findValue(ConnectPropertyTable::nameOf(id), false);
  // Converted straight into the field: no other copy of the secret is made.
  if (value != nullptr && !field.append(*value)) ConnectionFields::setText(field, "");
}

std::int64_t textCharacterCount(ORVEX_StringEncodingType::Encoding encoding,
                                const void* text) noexcept {
  if (text == nullptr) return 0;
  const auto* bytes = static_cast<const unsigned char*>(text);
  std::int64_t count = 0;
  switch (encoding) {
    case ORVEX_StringEncodingType::Ascii:
      return static_cast<std::int64_t>(std::strlen(static_cast<const char*>(text)));
    case ORVEX_StringEncodingType::UCS2:
    case ORVEX_StringEncodingType::UCS2_LE:
      while (bytes[0] != 0 || bytes[1] != 0) {
        ++count;
        bytes += 2;
      }
      return count;
    case ORVEX_StringEncodingType::UTF8:
    case ORVEX_StringEncodingType::CESU8:
      for (const unsigned char* at = bytes; *at != 0; ++at) {
        if ((*at & 0xC0) == 0x80) continue;  // a continuation byte
        // The second half of a CESU-8 surrogate pair (ED B0-BF ..) right
        // after a first half (ED A0-AF ..) belongs to the same character.
        const bool secondHalf = encoding == ORVEX_StringEncodingType::CESU8 && at - bytes >= 3 &&
                                at[0] == 0xED && (at[1] & 0xF0) == 0xB0 && at[-3] == 0xED &&
                                (at[-2] & 0xF0) == 0xA0;
        if (!secondHalf) ++count;
      }
      return count;
    default:
      return 0;
  }
}

}  // namespace ORVEX
