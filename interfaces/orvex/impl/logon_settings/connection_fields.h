// ORVEX::ConnectionFields: the settings of a logical connection that the
// statement, transaction, routing and encryption code consult. They are set
// at connect time from the connect properties (connect_property_checks.h)
// and from the server's connect options (connect_options_evaluation.h).
//
// Rules this type keeps:
// * Every field starts at its default, and reset() brings every field back
//   to it (the connection's state reset before a connect).
// * Texts are ASCII EncodedStrings on the allocator given at construction,
//   which must outlive the fields. The two secrets (keyStorePassword,
//   proxyPassword) are wiped when they are replaced by reset() and when the
//   fields end.
// * No lock: the owning connection serialises access (its API mutex).
//
// The library orvex_logon_settings (interfaces/orvex/impl/logon_settings/) holds what a connection
// settles before and at its logon: the user-store key resolution, the connection fields and SQL
// mode names, the connect property checks (over ConnectPropertyServices), the evaluation of the
// server's connect options (read through the option part views of orvex_protocol), the budget of
// one candidate location, the SQL text of the session settings.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/logon_settings/statement_settings.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "zqt/base/vector.h"

namespace ORVEX {

// The fields without storage of their own: copied and reset by value. The
// settings statements read are StatementSettings (statement_settings.h).
struct ConnectionScalarFields : StatementSettings {
  // ---- Time-outs (milliseconds, 0 = none) ----
  std::uint32_t connectTimeout = 0;
  std::uint32_t communicationTimeout = 0;
  std::uint32_t nodeConnectTimeout = 60000;
  std::uint32_t webSocketPingTimeout = 30000;
  // Seconds; the server's or the CLIENTRECONNECTWAITTIMEOUT value.
  std::int32_t initialReconnectWaitTimeout = 0;
  std::int32_t reconnectWaitTimeout = 0;
  bool reconnectWaitTimeoutSet = false;
  bool reconnectEnabled = true;

  // ---- Distribution and routing ----
  bool distributionNotSupportedByServer = false;
  bool ignoreTopology = false;
  bool partitionAwareConnectionSelect = true;
  std::int32_t partitionSelectStrategy = 2;    // 1 FIRSTFIT, 2 ROUNDROBIN, 3 other
  std::int32_t primaryConnectionStrategy = 1;  // 1 ANCHOR, 2 LASTEXECUTE, 3 LASTPRIMARY
  bool hasAssociatedConnection = false;
  bool routeDirectExecute = false;
  bool secondarySessionFallback = false;
  std::int32_t systemReplicationProtocolVersion = 2;  // 0 to 2
  std::uint32_t anchorSiteType = 0;
  std::uint32_t anchorSiteVolumeId = 0xFFFFFFFFu;  // not valid until known

  // ---- What the server told at logon ----
  std::int32_t kernelVersion = 0;  // no connect step fills it
  bool serverIgnoresUnknownParts = false;
  bool briscVarcharMode = false;
  bool ktxEnabled = false;
  bool briscItabParameterSupported = false;
  bool clientInfoNullValueSupported = false;
  bool nonTransactionalPrepare = false;
  bool implicitLobStreaming = false;
  bool serverIsBigEndian = false;
  bool masterCommitRedirectionSupported = false;
  bool xaTransactionSupported = false;
  std::uint32_t serverMajorVersion = 0;
  std::uint32_t serverRevision = 0;
  std::uint32_t serverPatch = 0;
  std::uint64_t serverBuildEpoch = 0;
  bool vantorServer = false;
  bool serverBeforeRevision40 = false;
  bool serverSupportsSessionContextOnSecondary = false;
  bool tableInputParameterSupport = false;
  std::uint32_t idlePingInterval = 0;  // seconds, 0 = no idle ping
  bool idlePingDuringRequest = false;

  // ---- Statement and value handling ----
  bool staleParameterReexecute = true;
  bool lobSupportedDatabaseProcedure = false;
  bool disableDateToCharacter = false;
  bool connDownRollbackError = false;

  // ---- SQL mode and cursors ----
  std::uint64_t sqlModeChangeCount = 0;
  bool corvidModeApplied = false;

  // ---- Transport ----
  bool encrypt = false;
  bool proxyHttp = false;
  std::uint32_t proxyPort = 0;
  bool lockUserStoreOnKeyRead = true;
  // No CURRENTSCHEMA or CS was configured (the current schema is empty).
  bool noSchemaConfigured = false;
};

struct ConnectionFields : ConnectionScalarFields {
  // Empty texts and an empty warning list on `allocator` (not owned; it
  // outlives the fields).
  explicit ConnectionFields(zqtc::allocator& allocator) noexcept;
  ~ConnectionFields();
  ConnectionFields(const ConnectionFields&) = delete;
  ConnectionFields& operator=(const ConnectionFields&) = delete;

  // Every field back to its default; the secrets are wiped first.
  void reset() noexcept;
  // Replaces `text` with `length` bytes of ASCII `data` (NTS: up to the
  // zero); raises what EncodedString::set raises.
  static void setText(EncodedString& text, const char* data,
                      std::int64_t length = EncodedString::NTS);
  // Overwrites the bytes of `text` with zeros and makes it null.
  static void wipe(EncodedString& text) noexcept;

  EncodedString databaseName;
  EncodedString proxyHost;
  EncodedString proxyUserId;
  EncodedString proxyPassword;  // secret
  EncodedString proxyNimboAccount;
  EncodedString webSocketUrl;
  EncodedString keyStorePassword;  // secret; empty when not set
  EncodedString networkGroup;      // lower case
  EncodedString currentSchema;
  EncodedString serverFullVersion;  // the text of the logon reply's FullVersionString
  // SQL codes of server warnings to drop; 0 stands for every warning.
  zqtc::vector<std::int32_t> ignoredServerWarnings;
};

}  // namespace ORVEX
