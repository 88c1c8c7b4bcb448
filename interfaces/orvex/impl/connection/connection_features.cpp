// The feature list of a connection: what it negotiated with the server and
// how it is configured, as a property map of ASCII texts (flags "1" or
// "0", numbers in decimal) over a copy of its connect properties.
#include <cstdio>

#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/properties/property_names.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/bad_alloc.h"

namespace ORVEX::Session {

namespace {

const char* flag(bool on) noexcept { return on ? "1" : "0"; }

const char* partitionSelectStrategyName(std::int32_t strategy) noexcept {
  switch (strategy) {
    case 1:
      return "FIRSTFIT";
    case 2:
      return "ROUNDROBIN";
    case 3:
      return "SELECTONE";
    default:
      return "UNKNOWN";
  }
}

// The keys copied while no physical connection is connected.
constexpr const char* UNCONNECTED_KEYS[] = {
    "COMPLETEARRAYEXECUTION",        "CURRENTUSER", "DATAFORMATSUPPORT", "DISTRIBUTION",
    "LARGENUMBEROFPARAMETERSUPPORT", "RECONNECT"};

}  // namespace

ORVEX_Retcode Connection::getConnectionFeatures(ConnectProperties& features) {
  MethodTraceScope trace(runtime_, "Connection::getConnectionFeatures");
  const ConnectionTrace lines(runtime_, this);
  lines.header(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "GET CONNECTION FEATURES");
  try {
    if (!set_.isAnyConnected()) {
      for (const char* key : UNCONNECTED_KEYS) {
        if (const char* value = properties_.getProperty(key, nullptr)) {
          features.setProperty(key, value);
        }
      }
      itemErrors().setRuntimeError(asItem(), RuntimeError::SESSION_NOT_CONNECTED);
      return trace.returns(ORVEX_NOT_OK);
    }
    features = properties_;
    const auto number = [&features](const char* key, std::int64_t value) {
      char digits[24] = {};
      std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
      features.setProperty(key, digits);
    };
    const auto text = [&](const char* key, const EncodedString& value) {
      const zqtc::string bytes(value.buffer() != nullptr ? value.buffer() : "",
                               static_cast<std::size_t>(value.byteLength()), *allocator_);
      features.setProperty(key, bytes.c_str());
    };
    const ConnectionFields& f = fields_;
    features.setProperty("COMPLETEARRAYEXECUTION", "1");
    number("DATAFORMATSUPPORT", f.dataFormatVersion);
    features.setProperty("DISTRIBUTION", PropertyNames::distributionScopeName(f.distributionMode));
    if (f.distributionNotSupportedByServer) {
      features.setProperty("DISTRIBUTION_NO_SERVER_SUPPORT", "1");
    }
    features.setProperty("DECIMALPRECISIONASLENGTH", "1");
    features.setProperty("EXTERNALTRACE", "1");
    EncodedString anchorAddress(ORVEX_StringEncodingType::Ascii, *allocator_);
    if (const Handle anchor = set_.findConnection(set_.getAnchorConnectionId())) {
      if (const LocationHandle location = anchor->getLocation())
        location->getAddress(anchorAddress);
    }
    text("CURRENTLYCONNECTEDSERVER", anchorAddress);
    if (f.briscVarcharMode) features.setProperty("BRISCVARCHARMODE", "1");
    if (f.splitBatchCommands) features.setProperty("SPLITBATCHCOMMANDS", "1");
    features.setProperty("PARTITION_AWARE_CONNECTION_SELECT",
                         flag(f.partitionAwareConnectionSelect));
    features.setProperty("PARTITIONSELECTSTRATEGY",
                         partitionSelectStrategyName(f.partitionSelectStrategy));
    if (f.ktxEnabled) features.setProperty("KTXENABLED", "1");
    if (f.briscItabParameterSupported) features.setProperty("BRISCITABPARAMETER", "1");
    if (f.reconnectEnabled) features.setProperty("RECONNECT", "1");
    // The primary's server connection id; while the set does not hold the
    // primary, the anchor's; -1 when neither is there.
    Handle primary = set_.findConnection(getPrimaryConnection());
    if (!primary) primary = set_.findConnection(set_.getAnchorConnectionId());
    number("CONNECTIONID", primary ? primary->getServerConnectionId() : -1);
    features.setProperty("SCROLLABLERESULT", flag(f.scrollableResultSetSupported));
    features.setProperty("NONTRANSACTIONALPREPARE", flag(f.nonTransactionalPrepare));
    features.setProperty("CACHEDVIEWTS", flag(f.cachedViewTimestamps));
    features.setProperty("IGNORETOPOLOGY", flag(f.ignoreTopology));
    features.setProperty("PREFETCH", flag(f.prefetch));
    features.setProperty("QUERYTIMEOUT", flag(f.queryTimeoutSupported));
    features.setProperty("XA_TRANSACTION", flag(f.xaTransactionSupported));
    number("SYSTEMREPLICATION_PROTOCOL_VERSION", f.systemReplicationProtocolVersion);
    number("SPATIALTYPES", f.spatialTypes);
    number("ISOLATIONLEVEL", settings_.isolationLevel);
    const Handle lowest = set_.findConnection(set_.nextConnectionId(0));
    number("PACKETSIZE", lowest ? static_cast<std::int64_t>(lowest->getPacketSize()) : 1048576);
    number("PACKETSIZELIMIT",
           lowest ? static_cast<std::int64_t>(lowest->getPacketSizeLimit()) : 2147483647);
    if (!f.proxyHost.isEmpty()) {
      if (f.proxyHttp) {
        features.setProperty("proxyHttp", "1");
        features.setProperty("ENCRYPT", flag(f.encrypt));
      }
      text("PROXY_HOST", f.proxyHost);
      number("PROXY_PORT", f.proxyPort);
      if (!f.proxyNimboAccount.isEmpty()) {
        text("PROXY_NIMBO_ACCOUNT", f.proxyNimboAccount);
      } else if (!f.proxyUserId.isEmpty()) {
        text("PROXY_USERID", f.proxyUserId);
      }
    }
    if (!f.webSocketUrl.isEmpty()) text("WEBSOCKETURL", f.webSocketUrl);
    features.setProperty("COMPRESS", flag(set_.isAnyCompressed()));
    if (lowest) {
      zqtc::string local(*allocator_);
      lowest->getLocalAddress(local);
      if (!local.empty()) features.setProperty("ANCHORCLIENTIPADDRESS", local.c_str());
    }
    features.setProperty("VANTOR", flag(f.vantorServer));
    features.setProperty("tableInputParameterSupport", flag(f.tableInputParameterSupport));
  } catch (const zqtc::bad_alloc& e) {
    e.caught();
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  } catch (const zqtc::exception& e) {
    itemErrors().setFromException(asItem(), e, RuntimeError::UNHANDLED_EXCEPTION);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (zqtc::ostream* out = lines.at(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO)) {
    try {
      *out << "CONNECTION FEATURES: \n";
      features.trace(*out);
      out->flush();
    } catch (const zqtc::exception& e) {
      e.caught();
    }
  }
  return trace.returns(ORVEX_OK);
}

}  // namespace ORVEX::Session
