// ORVEX::ConnectPropertyChecks: where the logical connection reads its own
// connect properties. checkProperties runs once per connect call, before
// the first logon: it completes the properties (the values written back
// are what the runtime sends and what the connection features report),
// fills the client information and sets the connection's fixed settings.
// setFlagsFromConnectionProperties runs at every logon, reconnects
// included, for the settings that may change between logons. The small
// readers serve the connect loop.
//
// Rules these checks keep:
// * Keys are read where they take effect, each by the reader of its kind
//   with the rule and the default of its row (connect_property_table.h,
//   property_readers.h); a value that does not read as its kind takes the
//   reading of that kind (a boolean other than "1", "TRUE" or "YES" is
//   false, a number without digits 0, an unknown word the fallback named
//   at the check).
// * The only refusal is a NETWORKGROUP (given, or from WYD_NETWORK_GROUP)
//   with a byte outside 0x20 to 0x7E: runtime error 175, result 1.
// * Exhausted memory records the shared memory-allocation error and gives
//   1; nothing else raises out of these operations.
// * Secrets (the key store and proxy passwords) are copied into the fields
//   only, never into a trace line.
// * All on the caller's thread under the connection's API mutex.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/properties/connect_property_table.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/retcode.h"
#include "interfaces/orvex/string_encoding_type.h"

namespace ORVEX {

class ClientInfo;
class ConnectProperties;
class ConnectPropertyServices;
class ConnectionItem;
class EncodedString;
class Error;
struct ConnectionFields;

// The driver version every connection reports in its client information.
inline constexpr char DRIVER_VERSION[] = "2.5.86";

// What the checks read and write; all not owned and outliving the checks.
struct ConnectPropertyContext {
  ConnectProperties& properties;
  ClientInfo& clientInfo;
  ConnectionFields& fields;
  ConnectPropertyServices& services;
  Error& error;                // the connection's error list
  const ConnectionItem& item;  // the connection, for the error trace
  ConnectionTrace trace;
};

class ConnectPropertyChecks {
 public:
  explicit ConnectPropertyChecks(const ConnectPropertyContext& context) noexcept : c_(context) {}

  // The checks before the first logon: 0, or 1 with the error recorded.
  ORVEX_Retcode checkProperties() noexcept;
  // The WebSocket keys (WEBSOCKETURL, ENCRYPT, WEBSOCKETPINGTIMEOUT,
  // RECONNECT); a WebSocket connection drops connection distribution.
  // Raises on exhausted memory.
  void checkPropertiesWebSocket();
  // NETWORKGROUP (or "websocket", or WYD_NETWORK_GROUP), checked and
  // lower-cased: 0, or 1 with runtime error 175. Raises on exhausted
  // memory.
  ORVEX_Retcode checkPropertiesNetworkGroup();

  // The settings of every logon: SQL mode, cursor holdability, the
  // boolean switches, the system replication version and, unless
  // `isReconnect`, the current schema. 0, or 1 on exhausted memory.
  ORVEX_Retcode setFlagsFromConnectionProperties(bool isReconnect) noexcept;

  // Clears the error list, leaves the TESSANCORVID mode (its seven forced
  // properties erased), stores the mode (3 to 6, anything else 2) and its
  // name in SQLMODE, and counts the change. Raises on exhausted memory.
  void setSQLMode(std::int32_t mode);
  // The seven properties the TESSANCORVID mode forces, whatever they held.
  void setCorvidModeProperties();
  void clearCorvidModeProperties();

  // Reads IGNORESERVERWARNINGS into the list of warnings to drop (nothing
  // when absent): "0" none, a true value all (code 0), else the valid
  // positive items of a comma-separated list; an item with another
  // character, or with a value beyond 2147483647, is traced and skipped.
  void setIgnoreServerWarnings();
  // Whether the list holds 0 or `sqlCode`.
  bool isIgnoredServerWarning(std::int32_t sqlCode) const noexcept;

  // ISOLATIONLEVEL: 1 when absent; a value starting with a digit as
  // strtoul base 0; the exact names TRANSACTION_READ_COMMITTED 1,
  // TRANSACTION_REPEATABLE_READ 2, TRANSACTION_SERIALIZABLE 3; else 1.
  std::uint32_t getIsolationLevelProperty() const;
  // SPATIALTYPES: absent 0, exactly "2" 2, else its boolean value.
  std::int32_t getSpatialTypesProperty() const;
  // distributionMode is CONNECTION or ALL.
  bool isConnectionDistribution() const noexcept;
  // With `preferAnchor` and a valid anchor site and volume id the anchor's
  // site type; else SITETYPE: PRIMARY 1, SECONDARY 2, TERTIARY 3 (any
  // case), else 0.
  std::int32_t getRequestedSiteType(bool preferAnchor) const;
  // Records runtime error 208 with the SITETYPE text, or without one the
  // name of `siteType` ("PRIMARY", "SECONDARY", "TERTIARY", "ANY").
  void setSiteTypeError(std::int32_t siteType);

 private:
  void completeClientInfo();
  void readDistributionAndTopology();
  void readTimeouts();
  void readProxy();
  void readStatementCacheSizes();
  void readKeyStore();
  // The boolean (absent: the row's, or `absent`), with the property
  // rewritten "1" or "0".
  bool rewriteBoolean(ConnectProperty id);
  bool rewriteBoolean(ConnectProperty id, bool absent);
  // The property's 8-bit text in `field`.
  void setAscii(EncodedString& field, ConnectProperty id);
  // The secret value of `id` as 8-bit text in `field` (empty when it has
  // none), the field's old value wiped first.
  void setSecret(EncodedString& field, ConnectProperty id);

  ConnectPropertyContext c_;
};

// The characters of the zero-terminated `text` of `encoding`: ASCII its
// bytes, UCS-2 of either order its 2-byte units, UTF-8 and CESU-8 its
// characters (a CESU-8 surrogate pair counts once); 0 for null and for
// every other encoding.
std::int64_t textCharacterCount(ORVEX_StringEncodingType::Encoding encoding,
                                const void* text) noexcept;

}  // namespace ORVEX
