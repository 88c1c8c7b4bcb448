#include "interfaces/orvex/impl/logon_settings/connect_property_checks.h"

#include <cstring>

#include "basisclient/ascii_case.h"
#include "basisclient/environment.h"
#include "interfaces/orvex/impl/logon_settings/connect_property_services.h"
#include "interfaces/orvex/impl/logon_settings/connection_fields.h"
#include "interfaces/orvex/impl/logon_settings/property_numbers.h"
#include "interfaces/orvex/impl/logon_settings/sql_mode_names.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/properties/client_info.h"
#include "interfaces/orvex/impl/properties/property_names.h"
#include "interfaces/orvex/impl/properties/property_value_text.h"

namespace ORVEX {
namespace {

using PropertyValueText::equalsIgnoreCase;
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
bool hasValue(const ConnectProperties& properties, const char* name) {
  const EncodedString* value = properties.findValue(name, false);
  return value != nullptr && !value->isEmpty();
}

// The property's value as 8-bit text, `fallback` when it has none.
zqtc::string textOr(const ConnectProperties& properties, const char* name, const char* fallback) {
  bool present = false;
  zqtc::string text = asciiValue(properties, name, present);
  if (!present) text = fallback;
  return text;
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
    bool sqlModePresent = false;
    const bool corvid = asciiValue(p, "SQLMODE", sqlModePresent) == kCorvidMode;
    if (corvid) {
      if (!p.containsProperty("DATAFORMATSUPPORT")) {
        if (!p.containsProperty("COMPATIBLEMETADATA")) p.setProperty("COMPATIBLEMETADATA", "1");
      } else if (PropertyNumbers::toInt(textOr(p, "DATAFORMATSUPPORT", "").c_str()) >= 3 &&
                 !p.containsProperty("DISABLEDATETOCHARACTER")) {
        p.setProperty("DISABLEDATETOCHARACTER", "1");
      }
      p.setProperty("TABLEOUTPUTPARAMETERSUPPORT", "1");
      p.setProperty("DESCRIBETABLEOUTPUTPARAMETER", "1");
    }
    readDistributionAndTopology();
    f.cachedViewTimestamps = rewriteBoolean("CACHEDVIEWTS", true);
    f.splitBatchCommands = readBoolean("SPLITBATCHCOMMANDS", true);
    f.partitionAwareConnectionSelect = readBoolean("PARTITION_AWARE_CONNECTION_SELECT", true);
    f.ignoreTopology = readBoolean("IGNORETOPOLOGY", false);
    f.prefetch = readBoolean("PREFETCH", true);
    f.emptyTimestampIsNull = readBoolean("EMPTYTIMESTAMPISNULL", true);
    f.isoTimestampOutput = readBoolean("ISOTIMESTAMPOUTPUT", false);
    f.lobSupportedDatabaseProcedure = readBoolean("LOBSupportedDatabaseProcedure", false);
    if (hasValue(p, "SYSTEMREPLICATION_PROTOCOL_VERSION")) {
      if (p.isPropertyOff("SYSTEMREPLICATION_PROTOCOL_VERSION")) {
        f.systemReplicationProtocolVersion = 0;
      } else {
        const std::uint32_t v = PropertyNumbers::toUnsignedLong(
            textOr(p, "SYSTEMREPLICATION_PROTOCOL_VERSION", "").c_str(), 0);
        if (v < 3) f.systemReplicationProtocolVersion = static_cast<std::int32_t>(v);
      }
    }
    const EncodedString* strategy = p.findValue("PARTITIONSELECTSTRATEGY", false);
    if (strategy == nullptr || strategy->isEmpty() || equalsIgnoreCase(*strategy, "ROUNDROBIN")) {
      f.partitionSelectStrategy = 2;
    } else {
      f.partitionSelectStrategy = equalsIgnoreCase(*strategy, "FIRSTFIT") ? 1 : 3;
    }
    const EncodedString* primary = p.findValue("PRIMARYCONNECTION", false);
    f.primaryConnectionStrategy = 1;
    if (primary != nullptr && equalsIgnoreCase(*primary, "LASTPRIMARY")) {
      f.primaryConnectionStrategy = 3;
    } else if (primary != nullptr && equalsIgnoreCase(*primary, "LASTEXECUTE")) {
      f.primaryConnectionStrategy = 2;
    }
    readTimeouts();
    const zqtc::string separator = textOr(p, "DECIMALPOINTSEPARATOR", ".");
    f.decimalPointSeparator = separator.empty() ? '.' : separator[0];
    f.hasAssociatedConnection = p.containsProperty("ASSOCIATEDCONNECTIONID");
    f.fetchSize = p.getUInt4Property("FETCHSIZE", 0);
    f.spatialTypes = getSpatialTypesProperty();
    if (p.containsProperty("IGNORESERVERWARNINGS")) setIgnoreServerWarnings();
    readProxy();
    checkPropertiesWebSocket();
    f.cesu8Sql = readBoolean("CESU8SQL", true);
    readStatementCacheSizes();
    readKeyStore();
    if (hasValue(p, "CLIENTRECONNECTWAITTIMEOUT")) {
      f.reconnectWaitTimeoutSet = true;
      f.initialReconnectWaitTimeout =
          PropertyNumbers::toInt(textOr(p, "CLIENTRECONNECTWAITTIMEOUT", "").c_str());
      f.reconnectWaitTimeout = f.initialReconnectWaitTimeout;
    }
    f.staleParameterReexecute = readBoolean("STALE_PARAMETER_REEXECUTE", true);
    if (f.ignoreTopology) {
      f.distributionMode = DISTRIBUTION_OFF;
      p.setProperty("IGNORETOPOLOGY", "1");
      p.setProperty("DISTRIBUTION", PropertyNames::distributionScopeName(DISTRIBUTION_OFF));
    }
    f.tableInputParameterSupport = readBoolean("tableInputParameterSupport", false);
    f.lockUserStoreOnKeyRead = readBoolean("lockUserStoreOnKeyRead", true);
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
  if (!hasValue(p, "DISTRIBUTION")) p.setProperty("DISTRIBUTION", "STATEMENT");
  c_.fields.distributionMode =
      PropertyNames::distributionScopeOf(textOr(p, "DISTRIBUTION", "").c_str());
  if (!hasValue(p, "ISOLATIONLEVEL")) p.setProperty("ISOLATIONLEVEL", "1");
  c_.fields.splitBatchThreshold =
      PropertyNumbers::toInt(textOr(p, "SPLITBATCHTHRESHOLD", "0").c_str());
}

void ConnectPropertyChecks::readTimeouts() {
  ConnectProperties& p = c_.properties;
  ConnectionFields& f = c_.fields;
  f.connectTimeout = PropertyNumbers::toUnsignedLong(textOr(p, "CONNECTTIMEOUT", "0").c_str(), 0);
  f.communicationTimeout = p.getUInt4Property("COMMUNICATIONTIMEOUT", 0);
  f.nodeConnectTimeout =
      PropertyNumbers::toUnsignedLong(textOr(p, "NODECONNECTTIMEOUT", "60000").c_str(), 0);
  if (f.communicationTimeout != 0 &&
      (f.communicationTimeout < f.nodeConnectTimeout || f.nodeConnectTimeout == 0)) {
    f.nodeConnectTimeout = f.communicationTimeout;
  }
}

void ConnectPropertyChecks::readProxy() {
  ConnectProperties& p = c_.properties;
  ConnectionFields& f = c_.fields;
  setAscii(f.proxyHost, "PROXY_HOST");
  if (f.proxyHost.isEmpty()) return;
  f.proxyHttp = readBoolean("proxyHttp", false);
  if (f.proxyHttp && !p.isPropertyOff("ENCRYPT")) {
    f.encrypt = true;
    p.setProperty("ENCRYPT", "1");
  }
  f.proxyPort = p.getUInt4Property("PROXY_PORT", 1080);
  setAscii(f.proxyUserId, "PROXY_USERID");
  setSecret(f.proxyPassword, "PROXY_PASSWORD");
  setAscii(f.proxyNimboAccount, "PROXY_NIMBO_ACCOUNT");
}

void ConnectPropertyChecks::readStatementCacheSizes() {
  // The two texts are read back as two integers from one text, each
  // followed by a line break, the way a formatted stream reads them.
  zqtc::string both = textOr(c_.properties, "STATEMENTCACHESIZE", "0");
  both += '\n';
  both += textOr(c_.properties, "STATEMENTCACHETRACKSIZE", "0");
  both += '\n';
  const char* at = both.c_str();
  std::int32_t size = 0;
  std::int32_t trackSize = 0;
  if (PropertyNumbers::readStreamInt(at, size) && PropertyNumbers::readStreamInt(at, trackSize)) {
    c_.services.resizeStatementCache(size, trackSize);
  }
}

void ConnectPropertyChecks::readKeyStore() {
  ConnectProperties& p = c_.properties;
  if (!p.containsProperty("CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD")) return;
  setSecret(c_.fields.keyStorePassword, "CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD");
  if (p.containsProperty("CLIENTSIDE_ENCRYPTION_KEYSTORE_FILENAME")) {
    const zqtc::string name = textOr(p, "CLIENTSIDE_ENCRYPTION_KEYSTORE_FILENAME", "");
    c_.services.setKeyStoreFileName(name.c_str());
  } else {
    c_.services.setKeyStoreFileName(nullptr);
  }
}

void ConnectPropertyChecks::checkPropertiesWebSocket() {
  ConnectionFields& f = c_.fields;
  setAscii(f.webSocketUrl, "WEBSOCKETURL");
  if (f.webSocketUrl.isEmpty()) return;
  f.encrypt = rewriteBoolean("ENCRYPT", true);
  f.webSocketPingTimeout = c_.properties.getUInt4Property("WEBSOCKETPINGTIMEOUT", 30000);
  f.reconnectEnabled = rewriteBoolean("RECONNECT", true);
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
  zqtc::string group = textOr(p, "NETWORKGROUP", "");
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
    const EncodedString* mode = p.findValue("SQLMODE", false);
    if (mode != nullptr && equalsIgnoreCase(*mode, kCorvidMode)) {
      setCorvidModeProperties();
    } else if (mode != nullptr && equalsIgnoreCase(*mode, "ANSI")) {
      f.sqlMode = SQLMODE_ANSI;
    } else if (mode != nullptr && equalsIgnoreCase(*mode, "DB2")) {
      f.sqlMode = SQLMODE_DB2;
    } else if (mode != nullptr && equalsIgnoreCase(*mode, "ORACLE")) {
      f.sqlMode = SQLMODE_ORACLE;
    } else {
      f.sqlMode = SQLMODE_INTERNAL;
    }
    if (const EncodedString* hold = p.findValue("CURSORHOLDABILITYTYPE", false)) {
      static constexpr struct {
        const char* name;
        std::int32_t value;
      } kHoldability[] = {
          {"COMMIT", 20}, {"ROLLBACK", 22}, {"COMMIT_AND_ROLLBACK", 23}, {"NONE", 21}};
      for (const auto& row : kHoldability) {
        if (equalsIgnoreCase(*hold, row.name)) f.cursorHoldability = row.value;
      }
    }
    f.chopBlanksInput = readBoolean("CHOPBLANKSINPUT", false);
    f.spaceOption = readBoolean("SPACEOPTION", false);
    f.simulateNoDataFound = readBoolean("SIMULATE_NODATAFOUND", true);
    f.chopBlanks = readBoolean("CHOPBLANKS", false);
    f.autoCommit = readBoolean("AUTOCOMMIT", f.autoCommit);
    f.briscTimeFormat = readBoolean("BRISCTIMEFORMAT", false);
    f.reportDecFloatScale = readBoolean("REPORTDECFLOATSCALE", false);
    f.compatibleMetadata = readBoolean("COMPATIBLEMETADATA", false);
    f.disableDateToCharacter = readBoolean("DISABLEDATETOCHARACTER", false);
    f.splitBatchCommands = readBoolean("SPLITBATCHCOMMANDS", true);
    f.scrollableResultSetSupported = readBoolean("SCROLLABLERESULT", false);
    f.cachedViewTimestamps = readBoolean("CACHEDVIEWTS", true);
    f.spatialTypes = getSpatialTypesProperty();
    f.encrypt = readBoolean("ENCRYPT", false);
    f.routeDirectExecute = readBoolean("routeDirectExecute", false);
    f.connDownRollbackError = readBoolean("connDownRollbackError", false);
    f.systemReplicationProtocolVersion = 2;
    if (hasValue(p, "SYSTEMREPLICATION_PROTOCOL_VERSION")) {
      const std::uint32_t v = PropertyNumbers::toUnsignedLong(
          textOr(p, "SYSTEMREPLICATION_PROTOCOL_VERSION", "").c_str(), 0);
      if (v < 3) f.systemReplicationProtocolVersion = static_cast<std::int32_t>(v);
    }
    if (!isReconnect) {
      const char* schemaKey = p.containsProperty("CURRENTSCHEMA") ? "CURRENTSCHEMA"
                              : p.containsProperty("CS")          ? "CS"
                                                                  : nullptr;
      f.noSchemaConfigured = schemaKey == nullptr;
      if (schemaKey == nullptr) {
        ConnectionFields::setText(f.currentSchema, "");
      } else {
        setAscii(f.currentSchema, schemaKey);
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
  const EncodedString* value = p.findValue("IGNORESERVERWARNINGS", false);
  if (value == nullptr) return;
  zqtc::vector<std::int32_t>& list = c_.fields.ignoredServerWarnings;
  list.clear();
  if (equalsIgnoreCase(*value, "0")) return;
  if (PropertyValueText::isTrue(*value)) {
    list.push_back(0);
    return;
  }
  const zqtc::string text = textOr(p, "IGNORESERVERWARNINGS", "");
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
  const zqtc::string text = asciiValue(c_.properties, "ISOLATIONLEVEL", present);
  if (!present) return 1;
  if (text[0] >= '0' && text[0] <= '9') return PropertyNumbers::toUnsignedLong(text.c_str(), 0);
  if (text == "TRANSACTION_REPEATABLE_READ") return 2;
  if (text == "TRANSACTION_SERIALIZABLE") return 3;
  return 1;
}

std::int32_t ConnectPropertyChecks::getSpatialTypesProperty() const {
  const EncodedString* value = c_.properties.findValue("SPATIALTYPES", false);
  if (value == nullptr || value->isEmpty()) return 0;
  if (equalsIgnoreCase(*value, "2")) return 2;
  return PropertyValueText::isTrue(*value) ? 1 : 0;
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
  const EncodedString* type = c_.properties.findValue("SITETYPE", false);
  if (type == nullptr) return 0;
  if (equalsIgnoreCase(*type, "PRIMARY")) return 1;
  if (equalsIgnoreCase(*type, "SECONDARY")) return 2;
  if (equalsIgnoreCase(*type, "TERTIARY")) return 3;
  return 0;
}

void ConnectPropertyChecks::setSiteTypeError(std::int32_t siteType) {
  static constexpr const char* kNames[] = {"ANY", "PRIMARY", "SECONDARY", "TERTIARY"};
  bool present = false;
  const zqtc::string text = asciiValue(c_.properties, "SITETYPE", present);
  const char* name = siteType >= 1 && siteType <= 3 ? kNames[siteType] : kNames[0];
  c_.error.setRuntimeError(c_.item, RuntimeError::NO_SERVER_OF_SITE_TYPE,
                           present ? text.c_str() : name);
}

// ---- Helpers ----

bool ConnectPropertyChecks::readBoolean(const char* name, bool defaultValue) const {
  return c_.properties.getBooleanProperty(name, defaultValue);
}

bool ConnectPropertyChecks::rewriteBoolean(const char* name, bool defaultValue) {
  const bool value = readBoolean(name, defaultValue);
  c_.properties.setProperty(name, value ? "1" : "0");
  return value;
}

void ConnectPropertyChecks::setAscii(EncodedString& field, const char* name) {
  bool present = false;
  const zqtc::string text = asciiValue(c_.properties, name, present);
  ConnectionFields::setText(field, text.c_str(), static_cast<std::int64_t>(text.size()));
}

void ConnectPropertyChecks::setSecret(EncodedString& field, const char* name) {
  ConnectionFields::wipe(field);
  ConnectionFields::setText(field, "");
  const EncodedString* value = c_.properties.findValue(name, false);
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
