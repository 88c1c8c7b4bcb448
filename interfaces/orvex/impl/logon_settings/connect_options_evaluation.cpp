#include "interfaces/orvex/impl/logon_settings/connect_options_evaluation.h"

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/logon_settings/connection_fields.h"
#include "interfaces/orvex/impl/properties/client_info.h"
#include "interfaces/orvex/impl/properties/property_names.h"
#include "interfaces/orvex/impl/properties/property_readers.h"
#include "interfaces/orvex/impl/protocol/connect_options_part.h"
#include "interfaces/orvex/impl/protocol/vocabulary_print.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using Property = ConnectProperty;

constexpr std::uint32_t SQL = TRACE_SHIFT_SQL;
constexpr std::uint32_t DIST = TRACE_SHIFT_DISTRIBUTION;
constexpr std::uint32_t INFO = TRACE_LEVEL_INFO;

// The bound of maxLazyDroppedStatements (its default is the table's).
constexpr std::int32_t kMaxLazyDrops = 100;
constexpr std::uint64_t kMaxFetchSizeWithout32Bit = 32767;
constexpr std::uint64_t kPingTimeFactorMs = 4000;

// The trace of a boolean option: `yes` when set, else `no` (none for null).
void traceChoice(const ConnectionTrace& trace, bool value, const char* yes, const char* no) {
  if (value) {
    trace.line(SQL, INFO, yes);
  } else if (no != nullptr) {
    trace.line(SQL, INFO, no);
  }
}

// The capabilities the server states as BOOLEAN options, in the order they
// are evaluated and traced; the server's endianness lies between the two
// runs. A row with `onlySets` turns its field on and never off.
const CapabilityOption kCapabilitiesBeforeEndianness[] = {
    {&P::ConnectOptionsPart::getScrollableResultSet,
     &ConnectionScalarFields::scrollableResultSetSupported, false,
     "SCROLLABLE RESULT SET SUPPORTED", "SCROLLABLE RESULT SET REJECTED BY SERVER"},
    {&P::ConnectOptionsPart::getClientInfoNullValueSupported,
     &ConnectionScalarFields::clientInfoNullValueSupported, true,
     "SERVER CAN HANDLE NULL VALUES FOR CLIENT INFO", nullptr},
    {&P::ConnectOptionsPart::getNonTransactionalPrepare,
     &ConnectionScalarFields::nonTransactionalPrepare, true, "PREPARE DOES NOT START TRANSACTION",
     nullptr},
    {&P::ConnectOptionsPart::getImplicitLobStreaming, &ConnectionScalarFields::implicitLobStreaming,
     true, "IMPLICIT LOB STREAMING SUPPORTED", nullptr},
};
const CapabilityOption kCapabilitiesAfterEndianness[] = {
    {&P::ConnectOptionsPart::getCachedViewProperty, &ConnectionScalarFields::cachedViewTimestamps,
     false, "CACHED VIEW TIMESTAMPS SUPPORTED", "CACHED VIEW TIMESTAMPS UNSUPPORTED BY SERVER"},
    {&P::ConnectOptionsPart::getMasterCommitRedirectionSupported,
     &ConnectionScalarFields::masterCommitRedirectionSupported, false,
     "MASTER COMMIT REDIRECTION SUPPORTED", "MASTER COMMIT REDIRECTION UNSUPPORTED BY SERVER"},
    {&P::ConnectOptionsPart::getQueryTimeoutSupported,
     &ConnectionScalarFields::queryTimeoutSupported, false, "QUERY TIMEOUT SUPPORTED",
     "QUERY TIMEOUT UNSUPPORTED BY SERVER"},
    {&P::ConnectOptionsPart::getImplicitXASessionSupported,
     &ConnectionScalarFields::implicitXASessionSupported, false,
     "IMPLICIT XA SESSION FOR S2PC SUPPORTED", "IMPLICIT XA SESSION FOR S2PC REJECTED BY SERVER"},
    {&P::ConnectOptionsPart::getXOpenXAProtocolSupported,
     &ConnectionScalarFields::xaTransactionSupported, false, "XA TRANSACTION SUPPORTED",
     "XA TRANSACTION UNSUPPORTED BY SERVER"},
};

}  // namespace

ORVEX_Retcode ConnectOptionsEvaluation::evaluateConnectOption(ConnectReplyConnection& physical,
                                                              ConnectOptionsPart& options,
                                                              std::int32_t indexServerCount,
                                                              bool& reconnectRequired,
                                                              bool primary) noexcept {
  try {
    ConnectionFields& f = c_.fields;
    std::int32_t engineDataFormat = 0;
    if (options.isValid() && options.getReadableLength() > 0) {
      std::int32_t connectionId = -1;
      options.getConnectionID(connectionId);
      if (zqtc::ostream* out = c_.trace.at(SQL, INFO)) {
        *out << "PROTOCOL CONNECT OPTIONS RECEIVED FROM SERVER:\n";
        ConnectOptionsPart reader(options);
        P::printConnectOptionsPart(*out, reader);
        out->flush();
      }
      c_.trace.header(DIST, TRACE_LEVEL_ERROR, "CONNECTION REPLY");
      c_.trace.line(DIST, TRACE_LEVEL_ERROR, "  SERVER CONNECTION ID: ", connectionId);
      c_.trace.line(DIST, TRACE_LEVEL_ERROR,
                    "  CLIENT CONNECTION ID: ", physical.clientConnectionId());
      physical.setServerConnectionId(connectionId);
      if (zqtc::ostream* out = c_.trace.at(SQL, INFO)) {
        physical.traceBlock(*out);
        out->flush();
      }
      const std::int32_t compression = options.getCompressionLevelAndFlags();
      if ((compression & 0x300) == 0x300) {
        physical.enableCompression();
        c_.trace.line(SQL, INFO, "NETWORK COMPRESSION ENABLED");
      }
      if (!primary) return ORVEX_OK;
      engineDataFormat = options.getEngineDataFormatVersion();
      evaluatePrimaryOptions(options, indexServerCount, reconnectRequired);
    } else {
      c_.trace.line(SQL, TRACE_LEVEL_WARNING, "*** NO VALID CONNECT OPTION REPL ***");
      if (!primary) return ORVEX_NOT_OK;
      f.dataFormatVersion = 0;
      f.maxBatchRowCount = DEFAULT_MAX_BATCH_ROW_COUNT;
      f.distributionMode = DISTRIBUTION_OFF;
      f.cachedViewTimestamps = false;
    }
    return evaluateTail(options, engineDataFormat, reconnectRequired);
  } catch (const zqtc::exception&) {
    c_.error.addMemoryAllocationFailed(1);
    return ORVEX_NOT_OK;
  }
}

void ConnectOptionsEvaluation::evaluatePrimaryOptions(ConnectOptionsPart& options,
                                                      std::int32_t indexServerCount,
                                                      bool& reconnectRequired) {
  ConnectionFields& f = c_.fields;
  const ConnectionTrace& t = c_.trace;
  if (!options.getCompleteArrayExecution()) {
    // Nothing of the connection depends on it and the logon goes on: a
    // note for the trace, not an entry of the error list, where the
    // application reads the outcome of the call (a later step's error
    // would read behind it).
    t.line(SQL, TRACE_LEVEL_WARNING,
           "Database kernel not supported: complete array execution not enabled");
  }
  const std::int32_t engine = options.getEngineDataFormatVersion();
  t.line(SQL, INFO, "ENGINE DATA FORMAT VERSION: ", static_cast<std::int32_t>(engine & 0xFF));
  const std::int32_t dataFormat = options.getDataFormatVersion();
  f.dataFormatVersion = static_cast<std::uint8_t>(dataFormat);

  f.systemReplicationProtocolVersion = options.getActiveActiveProtocolVersion();
  if (f.systemReplicationProtocolVersion == 0) {
    t.line(SQL, INFO, "SYSTEM REPLICATION NOT SUPPORTED");
  } else {
    t.line(SQL, INFO, "SYSTEM REPLICATION PROTOCOL VERSION: ", f.systemReplicationProtocolVersion);
  }
  if (options.getSupportsLargeBulkOperations()) {
    f.maxBatchRowCount = LARGE_MAX_BATCH_ROW_COUNT;
    t.line(SQL, INFO, "LARGE BULK OPERATIONS SUPPORTED");
  }
  f.serverIgnoresUnknownParts = options.getIgnoreUnknownParts() > 0;
  traceChoice(t, f.serverIgnoresUnknownParts, "SERVER IGNORES UNKNOWN SEGMENT PARTS", nullptr);
  f.briscVarcharMode = options.getBriscVarcharMode();
  if (f.briscVarcharMode) {
    if (!c_.clientInfo.containsProperty("BRISCVARCHARMODE", true)) {
      c_.clientInfo.setProperty("BRISCVARCHARMODE", "TRUE", ORVEX_StringEncodingType::Ascii);
    }
    t.line(SQL, INFO, "BRISC VARCHAR MODE ENABLED");
  }

  // The distribution mode the server negotiated.
  std::int32_t negotiated = 0;
  const bool offered = options.findOption(P::ConnectOptionsEnum::ClientDistributionMode) == 0;
  if (offered) negotiated = options.getClientDistributionMode();
  if (offered && !f.ignoreTopology) {
    updateDistributionMode(negotiated, indexServerCount, reconnectRequired);
    t.line(DIST, INFO,
           "DISTRIBUTION MODE NEGOTIATED IS: ", PropertyNames::distributionScopeName(negotiated));
  } else {
    f.distributionNotSupportedByServer = true;
    f.distributionMode = DISTRIBUTION_OFF;
    t.line(DIST, TRACE_LEVEL_WARNING,
           f.ignoreTopology ? "DISTRIBUTION IS NOT SUPPORTED BECAUSE IGNORETOPOLOGY IS ENABLED"
                            : "DISTRIBUTION IS NOT SUPPORTED BY THE SERVER");
  }
  if (!options.getSplitBatchCommands()) f.splitBatchCommands = false;
  if (f.ignoreTopology) t.line(DIST, INFO, "IGNORING TOPOLOGY UPDATE");
  if (f.splitBatchCommands) t.line(DIST, INFO, "BATCH COMMAND SPLIT ENABLED");
  if (f.partitionAwareConnectionSelect) {
    t.line(DIST, INFO, "PARTITION AWARE CONNECTION SELECT ENABLED");
  }
  t.line(DIST, INFO, "TRANSACTION STATUS DETECTED BY FLAGS AND FUNCTION CODE (READ TRANS)");

  if (options.getKtxEnabled()) {
    f.ktxEnabled = true;
    t.line(SQL, INFO, "FAST DATA ACCESS SUPPORTED");
    if (options.getItabParameter()) {
      f.briscItabParameterSupported = true;
      t.line(SQL, INFO, "BRISC ITAB AS PARAMETER SUPPORTED");
    }
  }
  evaluateBooleans(options, kCapabilitiesBeforeEndianness);
  if (options.getEndianness() == 0) {
    f.serverIsBigEndian = true;
    t.line(SQL, INFO, "SERVER IS BIG ENDIAN");
  }
  evaluateBooleans(options, kCapabilitiesAfterEndianness);
  const std::int32_t reconnectWait = options.getClientReconnectWaitTimeout();
  if (reconnectWait >= 0) {
    f.initialReconnectWaitTimeout = reconnectWait;
    f.reconnectWaitTimeout = reconnectWait;
    t.line(SQL, INFO, "INITIAL CLIENT RECONNECT WAIT TIMEOUT ", reconnectWait, " SEC");
  }
  if (c_.properties.containsProperty("RECONNECT")) {
    f.reconnectEnabled = PropertyReaders::readBoolean(c_.properties, Property::RECONNECT);
    t.line(SQL, INFO, "RECONNECT SETTING BY APP: ", f.reconnectEnabled);
  }
}

template <std::size_t N>
void ConnectOptionsEvaluation::evaluateBooleans(ConnectOptionsPart& options,
                                                const CapabilityOption (&rows)[N]) {
  for (const CapabilityOption& row : rows) {
    const bool value = (options.*row.get)();
    bool& field = c_.fields.*row.field;
    if (!row.onlySets || value) field = value;
    traceChoice(c_.trace, value, row.yes, row.no);
  }
}

ORVEX_Retcode ConnectOptionsEvaluation::evaluateTail(ConnectOptionsPart& options,
                                                     std::int32_t engineDataFormat,
                                                     bool& reconnectRequired) {
  ConnectionFields& f = c_.fields;
  ConnectProperties& p = c_.properties;
  const ConnectionTrace& t = c_.trace;
  getServerVersion(options);
  if (f.serverMajorVersion == 4) f.vantorServer = true;
  f.serverBeforeRevision40 =
      f.serverMajorVersion < 2 || (f.serverMajorVersion == 2 && f.serverRevision < 40);
  const bool fallbackDefault =
      !(f.serverMajorVersion < 2 || (f.serverMajorVersion == 2 && f.serverRevision < 50));
  f.secondarySessionFallback =
      PropertyReaders::readBoolean(p, Property::secondarySessionFallback, fallbackDefault);
  t.line(DIST, TRACE_LEVEL_ERROR,
         "Secondary Session Fallback: ", f.secondarySessionFallback ? "Enabled" : "Disabled");
  t.line(DIST, TRACE_LEVEL_ERROR,
         "DISTRIBUTION: ", PropertyNames::distributionScopeName(f.distributionMode));

  if (p.containsProperty("DATAFORMATSUPPORT")) {
    // An empty value asks for no format.
    const std::int64_t requested =
        PropertyReaders::signedOf(Property::DATAFORMATSUPPORT,
                                  valueIn(p, Property::DATAFORMATSUPPORT), 0) &
        0xFF;
    const std::int32_t engine = engineDataFormat & 0xFF;
    if (requested >= 3 && engine < requested) {
      c_.error.setRuntimeError(c_.item, RuntimeError::DATA_FORMAT_TOO_LOW, engine,
                               static_cast<std::int32_t>(requested));
      return ORVEX_NOT_OK;
    }
  }
  updateClientsideEncryptionVersion(options, reconnectRequired);
  if (!reconnectRequired) {
    if (f.clientSideEncryptionVersion == 0) {
      t.line(SQL, INFO, "CLIENTSIDE ENCRYPTION NOT SUPPORTED");
    } else {
      t.line(SQL, INFO, "CLIENTSIDE ENCRYPTION PROTOCOL VERSION: ", f.clientSideEncryptionVersion);
    }
  }
  t.line(SQL, INFO,
         f.staleParameterReexecute ? "STALE PARAMETER RE-EXECUTE SUPPORTED"
                                   : "STALE PARAMETER RE-EXECUTE NOT SUPPORTED");
  // Only a positive size replaces the encryption code's own.
  const std::int64_t batchSize =
      PropertyReaders::readSigned(p, Property::CLIENTSIDE_ENCRYPTION_ALTER_TABLE_BATCHSIZE);
  if (batchSize > 0) f.cseAlterTableBatchSize = static_cast<std::int32_t>(batchSize);
  if (f.databaseName.isEmpty()) {
    std::int16_t length = 0;
    const std::uint8_t* name = options.getDatabaseName(length);
    if (name != nullptr) {
      ConnectionFields::setText(f.databaseName, reinterpret_cast<const char*>(name), length);
    }
  }
  evaluateFlagSet1(options);
  f.communicationTimeout =
      communicationTimeoutForPingTime(options.getQUILMPingTime(), f.communicationTimeout);
  return ORVEX_OK;
}

void ConnectOptionsEvaluation::evaluateFlagSet1(ConnectOptionsPart& options) {
  using Flags = P::FlagSet1;
  ConnectionFields& f = c_.fields;
  const ConnectionTrace& t = c_.trace;
  const auto flags = static_cast<std::uint32_t>(options.getFlagSet1());
  if ((flags & Flags::SupportDropStatementIDPart) != 0) {
    // Present but empty reads as 0: no lazy drops.
    const std::int64_t n = c_.properties.containsProperty("maxLazyDroppedStatements")
                               ? PropertyReaders::signedOf(
                                     Property::maxLazyDroppedStatements,
                                     valueIn(c_.properties, Property::maxLazyDroppedStatements), 0)
                               : PropertyReaders::absentSigned(Property::maxLazyDroppedStatements);
    f.maxLazyDroppedStatements =
        n < 1 ? 0 : (n > kMaxLazyDrops ? kMaxLazyDrops : static_cast<std::int32_t>(n));
    t.line(SQL, INFO, "SERVER SUPPORTS LAZY DROPPED STATEMENTS");
    t.line(SQL, INFO,
           "MAX LAZY DROPPED STATEMENTS PER PHYSICAL CONNECTION: ", f.maxLazyDroppedStatements);
  } else {
    f.maxLazyDroppedStatements = 0;
    t.line(SQL, INFO, "SERVER DOES NOT SUPPORT LAZY DROPPED STATEMENTS");
  }
  if ((flags & Flags::HoldCursorOverRollbackSupported) != 0) {
    f.holdCursorOverRollbackSupported = true;
  }
  t.line(SQL, INFO, "CURSOR HOLD OVER ROLLBACK SUPPORTED: ", f.holdCursorOverRollbackSupported);
  f.supports32BitFetchSize = (flags & Flags::Support32BitFetchSize) != 0;
  traceChoice(t, f.supports32BitFetchSize, "SERVER SUPPORTS 32 bit FETCHSIZE",
              "SERVER DOES NOT SUPPORT 32 bit FETCHSIZE");
  if (!f.supports32BitFetchSize && f.fetchSize > kMaxFetchSizeWithout32Bit) {
    t.line(SQL, INFO, "REDUCING FETCHSIZE CONNECTION PROPERTY FROM ", f.fetchSize, " TO ",
           kMaxFetchSizeWithout32Bit);
    f.fetchSize = kMaxFetchSizeWithout32Bit;
  }
  if ((flags & Flags::SupportImplicitXAJoinOnPrepare) != 0) {
    f.implicitXAJoinOnPrepareSupported = true;
  }
  t.line(SQL, INFO, "IMPLICIT XA JOIN ON PREPARE SUPPORTED: ", f.implicitXAJoinOnPrepareSupported);
  if ((flags & Flags::SupportSessionContextPartOnConnect) != 0) {
    f.serverSupportsSessionContextOnSecondary = true;
  }
  t.line(SQL, INFO, "SERVER SUPPORTS SESSION CONTEXT ON SECONDARY CONNECTION: ",
         f.serverSupportsSessionContextOnSecondary);
  f.tableInputParameterSupport = (flags & Flags::SupportInputTableParameter) != 0;
  t.line(SQL, INFO, "SERVER SUPPORTS INPUT TABLE PARAMETER: ", f.tableInputParameterSupport);
  if ((flags & Flags::SupportIdlePing) != 0) {
    const std::int32_t pingTime = options.getQUILMPingTime();
    f.idlePingInterval =
        pingTime != 0 ? static_cast<std::uint32_t>(pingTime)
                      : PropertyReaders::readUnsigned(c_.properties, Property::HEARTBEATTIME);
    f.idlePingDuringRequest = (flags & Flags::SupportIdlePingDuringRequest) != 0;
  }
  if (f.idlePingInterval != 0 && !f.idlePingDuringRequest) {
    f.prefetch = false;
    t.line(SQL, TRACE_LEVEL_DEBUG,
           "DISABLING PREFETCH BECAUSE IDLE PING REQUESTED WHEN SERVER DOES NOT SUPPORT IDLE "
           "PING DURING REQUEST");
  }
}

std::uint32_t ConnectOptionsEvaluation::communicationTimeoutForPingTime(
    std::int32_t seconds, std::uint32_t current) noexcept {
  if (seconds <= 0) return current;
  // In 64 bits: a long ping time must not wrap into a short time-out.
  const std::uint64_t wanted = static_cast<std::uint64_t>(seconds) * kPingTimeFactorMs;
  const auto t = static_cast<std::uint32_t>(wanted > UINT32_MAX ? UINT32_MAX : wanted);
  return current != 0 && current < t ? current : t;
}

void ConnectOptionsEvaluation::updateDistributionMode(std::int32_t mode,
                                                      std::int32_t indexServerCount,
                                                      bool& reconnectRequired) {
  ConnectionFields& f = c_.fields;
  const std::int32_t old = f.distributionMode;
  if (indexServerCount != 1 && ((old ^ mode) & 1) != 0) {
    c_.trace.header(DIST, TRACE_LEVEL_ERROR, "UPDATE DISTRIBUTION MODE");
    c_.trace.line(DIST, TRACE_LEVEL_ERROR, "CHANGED FROM ",
                  PropertyNames::distributionScopeName(old), " TO ",
                  PropertyNames::distributionScopeName(mode), " WITH ", indexServerCount,
                  " indexservers, FORCING RECONNECT");
    reconnectRequired = true;
  }
  if (mode != old)
    c_.properties.setProperty("DISTRIBUTION", PropertyNames::distributionScopeName(mode));
  f.distributionMode = mode;
}

void ConnectOptionsEvaluation::getServerVersion(ConnectOptionsPart& options) {
  ConnectionFields& f = c_.fields;
  std::int16_t length = 0;
  const std::uint8_t* text = options.getFullVersionString(length);
  f.serverMajorVersion = f.serverRevision = f.serverPatch = 0;
  f.serverBuildEpoch = 0;
  ConnectionFields::wipe(f.serverFullVersion);
  if (text != nullptr && length > 0) {
    ConnectionFields::setText(f.serverFullVersion, reinterpret_cast<const char*>(text), length);
    parseServerFullVersionString(reinterpret_cast<const char*>(text),
                                 static_cast<std::size_t>(length), f.serverMajorVersion,
                                 f.serverRevision, f.serverPatch, f.serverBuildEpoch);
  }
  c_.trace.line(TRACE_SHIFT_DEBUG, INFO, "FullServerVersion: ", f.serverMajorVersion, ".",
                f.serverRevision, ".", f.serverPatch, ".", f.serverBuildEpoch, ".");
}

bool ConnectOptionsEvaluation::parseServerFullVersionString(const char* text, std::size_t length,
                                                            std::uint32_t& major,
                                                            std::uint32_t& revision,
                                                            std::uint32_t& patch,
                                                            std::uint64_t& buildEpoch) {
  major = revision = patch = 0;
  buildEpoch = 0;
  if (text == nullptr || length == 0) return false;
  // The digits each group must have: group 0 up to 2 (minimum 0), then
  // exactly 2, 3, 2 and, for the build after the fourth point, 10.
  static constexpr std::size_t kMinDigits[] = {0, 2, 3, 2, 10};
  static constexpr std::size_t kMaxDigits[] = {2, 2, 3, 2, 10};
  std::uint64_t groups[5] = {};
  std::size_t group = 0;
  std::size_t digits = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const char ch = text[i];
    if (ch >= '0' && ch <= '9') {
      if (++digits > kMaxDigits[group]) return false;
      groups[group] = groups[group] * 10 + static_cast<std::uint64_t>(ch - '0');
    } else if (ch == '.' && group < 4 && digits >= kMinDigits[group]) {
      ++group;
      digits = 0;
    } else {
      return false;
    }
  }
  if (group != 4 || digits != kMaxDigits[4]) return false;
  const std::uint64_t minor = groups[1];
  major = static_cast<std::uint32_t>(groups[0]);
  if (minor == 50 || minor == 91) {
    revision = 5000;
  } else if (minor == 90) {
    revision = 4500;
  } else {
    revision = static_cast<std::uint32_t>(groups[2]);
  }
  patch = static_cast<std::uint32_t>(groups[3]);
  buildEpoch = groups[4];
  return true;
}

void ConnectOptionsEvaluation::updateClientsideEncryptionVersion(ConnectOptionsPart& options,
                                                                 bool& reconnectRequired) {
  ConnectionFields& f = c_.fields;
  const std::int32_t v = options.getClientSideColumnEncryptionVersion();
  if (v != 0 && f.serverMajorVersion == 2 && f.serverRevision >= 10 && f.serverRevision <= 29) {
    c_.trace.header(TRACE_SHIFT_DEBUG, INFO, "UPDATE CLIENTSIDE ENCRYPTION VERSION");
    c_.trace.line(TRACE_SHIFT_DEBUG, INFO, "CHANGED FROM ", v,
                  " TO UNSUPPORTED AS OLDER CALDER 2 SERVER WAS DETECTED", "(CALDER ",
                  f.serverMajorVersion, " rev.", f.serverRevision, " patch ", f.serverPatch,
                  " epoch ", f.serverBuildEpoch, ")");
    c_.properties.setProperty("CLIENTSIDE_ENCRYPTION_PROTOCOL_VERSION", "0");
    reconnectRequired = true;
    return;
  }
  f.clientSideEncryptionVersion = v;
}

bool ConnectOptionsEvaluation::isSecondarySessionFallbackAllowed(
    bool writeMemberAsOfLastReply, std::uint32_t isolationLevel, std::int32_t messageType,
    bool sentWithoutReply, std::uint32_t requestFlags) const noexcept {
  if (!c_.fields.secondarySessionFallback || writeMemberAsOfLastReply || isolationLevel != 1) {
    return false;
  }
  switch (messageType) {
    case MESSAGE_PREPARE:
    case MESSAGE_CLOSERESULTSET:
    case MESSAGE_DROPSTATEMENTID:
      return true;
    case MESSAGE_EXECUTEDIRECT:
      return !sentWithoutReply;
    case MESSAGE_EXECUTE:
      return !sentWithoutReply || (requestFlags & REQUEST_FLAG_REPEATABLE_EXECUTE) != 0;
    default:
      return false;
  }
}

}  // namespace ORVEX
