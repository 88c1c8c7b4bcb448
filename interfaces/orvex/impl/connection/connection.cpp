#include "interfaces/orvex/impl/connection/connection.h"

#include <chrono>

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/physicalconnection/session_trace_lines.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"
#include "zqt/base/ostream.h"

namespace ORVEX::Session {

namespace {

constexpr std::uint32_t kProxyPort = 1080;
// Counter 2 counts the connections created.
constexpr std::size_t kConnectionsCreatedCounter = 2;
// Counter 9 counts the cancels that reached a connection with a server
// connection id.
constexpr std::size_t kCancelsCounter = 9;

std::uint32_t millisecondsNow() noexcept {
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

Connection::Connection(Environment& environment, zqtc::allocator& allocator)
    : Connection(environment, allocator, true) {}

Connection::Connection(const Connection& source)
    : Connection(*source.environment_, *source.allocator_, false) {
  MethodTraceScope trace(runtime_, "Connection::Connection(clone)");
  applyCloneSettings(source.cloneSettings());
}

Connection::Connection(Environment& environment, zqtc::allocator& allocator, bool counted)
    : itemState_(static_cast<const ORVEX::Connection&>(*this), this, allocator),
      environment_(&environment),
      runtime_(&environment.getRuntime()),
      client_(&environment.clientRuntime()),
      allocator_(&allocator),
      properties_(allocator),
      clientInfo_(allocator, &clientInfoListener_),
      credentials_(allocator),
      cursorPrefix_("SQLCURS_", ORVEX_StringEncodingType::Ascii, allocator),
      fields_(allocator),
      set_(*runtime_, allocator),
      transaction_(allocator, *this),
      sequenceInfo_(allocator),
      sessionVariables_(allocator),
      topology_(topologyHost_, &environment.locationManager(), allocator) {
  MethodTraceScope trace(runtime_, "Connection::Connection");
  random_.seed(millisecondsNow());
  credentials_.clearSessionCookie();
  resetState(true);
  if (counted) ++counters_[kConnectionsCreatedCounter];
}

Connection::~Connection() {
  MethodTraceScope trace(runtime_, "Connection::~Connection");
  close(CloseMode::ROLLBACK);
  releaseKeepAliveLOBStore();
  // Results dropped from here on give their translators up at once.
  keepsColumns_ = false;
  if (Session::KeptColumns* kept = releaseKeptColumns()) kept->destroy();
  clearItemErrors();
  ConnectionTrace(runtime_, this).header(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "RELEASE CONNECTION");
  if (std::uint8_t* buffer = packetBuffer_.exchange(nullptr)) {
    zqtc::allocator::deallocate(*allocator_, buffer);
  }
  ConnectionFields::wipe(credentials_.password);
  // The handle's teardown may destroy the connection while it holds the
  // API mutex once.
  if (apiMutex_.lockCount() > 0) apiMutex_.unlock();
}

void Connection::keepColumns(Session::KeptColumns& columns) noexcept {
  Session::KeptColumns* before = releaseKeptColumns();
  if (before != nullptr && before != &columns) before->destroy();
  if (!keepsColumns_) {
    columns.destroy();
    return;
  }
  keptColumns_ = &columns;
}

void Connection::resetState(bool resetConnectSettings) noexcept {
  ++settings_.stateResetCount;
  ConnectionFields& f = fields_;
  requestPath_.state().clearCancelWithDisconnect();
  if (resetConnectSettings) {
    cancelLogon_.forget();
    credentials_.clear();
    for (EncodedString* text :
         {&f.databaseName, &f.keyStorePassword, &f.currentSchema, &f.proxyHost, &f.proxyUserId,
          &f.proxyPassword, &f.proxyNimboAccount, &f.webSocketUrl, &f.networkGroup}) {
      ConnectionFields::wipe(*text);
    }
    properties_ = ConnectProperties(*allocator_);
    f.connectTimeout = 0;
    f.communicationTimeout = 0;
    f.nodeConnectTimeout = 60000;
    f.emptyTimestampIsNull = true;
    f.isoTimestampOutput = false;
    f.lobSupportedDatabaseProcedure = false;
    f.ignoredServerWarnings.clear();
    f.proxyHttp = false;
    f.proxyPort = kProxyPort;
    f.webSocketPingTimeout = 30000;
    f.initialReconnectWaitTimeout = 0;
    f.reconnectWaitTimeout = 0;
    f.reconnectWaitTimeoutSet = false;
  }
  topology_.resetSessionState();
  // The settings every reset brings back to those of a new connection.
  const ConnectionScalarFields fresh;
  f.autoCommit = false;
  sessionSide_.noteDdlAutocommit(true);
  f.nonTransactionalPrepare = false;
  f.implicitLobStreaming = false;
  f.reconnectEnabled = true;
  f.chopBlanksInput = f.spaceOption = f.reportDecFloatScale = f.compatibleMetadata = false;
  f.disableDateToCharacter = false;
  f.simulateNoDataFound = true;
  f.chopBlanks = f.briscTimeFormat = f.briscVarcharMode = f.serverIgnoresUnknownParts = false;
  f.splitBatchCommands = f.partitionAwareConnectionSelect = true;
  f.briscItabParameterSupported = f.ktxEnabled = false;
  f.decimalPointSeparator = '.';
  f.splitBatchThreshold = 0;
  f.partitionSelectStrategy = fresh.partitionSelectStrategy;
  f.primaryConnectionStrategy = fresh.primaryConnectionStrategy;
  f.sqlMode = SQLMODE_INTERNAL;
  f.dataFormatVersion = 1;
  f.maxBatchRowCount = DEFAULT_MAX_BATCH_ROW_COUNT;
  f.systemReplicationProtocolVersion = 2;
  f.distributionMode = DISTRIBUTION_OFF;
  f.distributionNotSupportedByServer = false;
  f.kernelVersion = 0;
  ConnectionFields::wipe(f.serverFullVersion);  // shown until the session ends
  f.encrypt = false;
  f.holdCursorOverRollbackSupported = false;
  f.cursorHoldability = 20;
  f.routeDirectExecute = false;
  f.secondarySessionFallback = true;
  settings_.systemIndex = 0;
  settings_.isolationLevel = 1;
  settings_.connectPending = true;
  try {
    transaction_.end(true);
  } catch (const zqtc::exception& e) {
    // Ending a transaction without members raises nothing; should it, the
    // record stays as it was and the reset goes on.
    e.caught();
  }
  f.scrollableResultSetSupported = f.clientInfoNullValueSupported = false;
  f.hasAssociatedConnection = false;
  if (std::uint8_t* buffer = packetBuffer_.exchange(nullptr)) {
    zqtc::allocator::deallocate(*allocator_, buffer);
  }
  settings_.maxLazyDroppedStatements = 50;
  f.supports32BitFetchSize = f.implicitXAJoinOnPrepareSupported = false;
  f.serverSupportsSessionContextOnSecondary = f.vantorServer = false;
  f.tableInputParameterSupport = false;
  parseInfoCache_.forgetAll();
  affectedKeyIds_.clear();
}

ORVEX_Retcode Connection::release(bool keepCookie) noexcept {
  set_.closeAll();
  if (!keepCookie) credentials_.clearSessionCookie();
  return ORVEX_OK;
}

bool Connection::isConnected() const noexcept { return set_.isAnyConnected(); }

std::int32_t Connection::getAnchorConnectionId() const noexcept {
  return set_.getAnchorConnectionId();
}

void Connection::collectCounters(Counters& target) noexcept {
  counters_[kCancelsCounter] += cancelCount_.exchange(0, std::memory_order_relaxed);
  for (std::size_t i = 0; i < counters_.size(); ++i) {
    target[i] += counters_[i];
    counters_[i] = 0;
  }
}

std::uint64_t Connection::getCounter(int index) const noexcept {
  if (index < 0 || static_cast<std::size_t>(index) >= counters_.size()) return 0;
  const auto i = static_cast<std::size_t>(index);
  // Cancels are counted on other threads, apart from the others.
  return counters_[i] + (i == kCancelsCounter ? cancelCount_.load(std::memory_order_relaxed) : 0);
}

}  // namespace ORVEX::Session
