// Connection::connect: the caller's properties and credentials, a
// user-store key resolved, the candidate locations ordered and walked until
// one yields a logged-on anchor session of the requested site type.
//
// Rules of the walk:
// * A candidate that cannot be opened passes the walk to the next one; a
//   failed logon ends the connect with its error.
// * With CONNECTTIMEOUT the whole connect has that budget: each candidate
//   gets what is left (at most NODECONNECTTIMEOUT), and runtime error 52
//   ends the connect when nothing is left, so that a stalled candidate
//   costs at most the remaining budget.
// * At most three rounds follow the first (business-suite mode without a
//   master reached, a mismatch of connect options or of the master).
#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/connection/connection_logon.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/logon_settings/connect_property_checks.h"
#include "interfaces/orvex/impl/logon_settings/location_budget.h"
#include "interfaces/orvex/impl/physicalconnection/session_trace_lines.h"
#include "interfaces/orvex/impl/properties/property_readers.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/text_printers.h"
#include "platform/system_name.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/ostream.h"

namespace ORVEX::Session {

namespace {

constexpr std::int32_t kMaximumRounds = 3;

}  // namespace

// The working state of one connect call.
class Connection::ConnectWalk {
 public:
  ConnectWalk(Connection& connection, bool isReconnect, std::int32_t* connectionId) noexcept
      : c_(connection),
        isReconnect_(isReconnect),
        connectionId_(connectionId),
        lines_(connection.runtime_, &connection),
        saved_(*connection.allocator_),
        candidates_(*connection.allocator_) {}

  ORVEX_Retcode run(const char* host, std::int64_t hostLength, const char* user,
                    std::int64_t userLength, const char* password, std::int64_t passwordLength,
                    ORVEX_StringEncodingType::Encoding encoding,
                    const ConnectProperties& properties);

 private:
  ConnectPropertyChecks checks() noexcept { return ConnectPropertyChecks(c_.propertyContext()); }
  std::int64_t now() const noexcept { return c_.client_->currentTimeMillis(); }
  void storeCredentials(const char* host, std::int64_t hostLength, const char* user,
                        std::int64_t userLength, const char* password, std::int64_t passwordLength,
                        ORVEX_StringEncodingType::Encoding encoding);
  ORVEX_Retcode resolveKey(const char* key);
  void traceRound();
  ORVEX_Retcode orderCandidates();
  // The budget of the next candidate; false (runtime error 52) when the
  // connect budget is used up.
  bool locationBudget(ConnectBudget& budget);
  // 0 taken, 1 go on with the next candidate, -1 end with ORVEX_NOT_OK.
  int tryCandidate(const LocationHandle& location);
  ORVEX_Retcode finish();
  void drop(bool keepCookie) noexcept {
    taken_.release();
    c_.release(keepCookie);
  }

  Connection& c_;
  bool isReconnect_;
  std::int32_t* connectionId_;
  ConnectionTrace lines_;
  ORVEX_Retcode result_ = ORVEX_OK;
  std::int64_t start_ = 0;
  std::int64_t total_ = 0;
  SiteVolumeId master_ = NO_SITE_VOLUME_ID;
  SiteType requestedSiteType_ = SITE_TYPE_NONE;
  SiteType siteTypeHint_ = SITE_TYPE_NONE;
  std::int32_t rounds_ = 0;
  bool siteTypeMismatch_ = false;
  bool optionsMismatch_ = false;
  Error saved_;
  LocationList candidates_;
  Connection::Handle taken_;
};

ORVEX_Retcode Connection::ConnectWalk::run(const char* host, std::int64_t hostLength,
                                           const char* user, std::int64_t userLength,
                                           const char* password, std::int64_t passwordLength,
                                           ORVEX_StringEncodingType::Encoding encoding,
                                           const ConnectProperties& properties) {
  c_.runtime_->refreshTraceSettings();
  MethodTraceScope trace(c_.runtime_, "Connection::connect");
  if (c_.isConnected() && c_.close(ORVEX::Connection::CloseMode::ROLLBACK) != ORVEX_OK) {
    return trace.returns(ORVEX_NOT_OK);
  }
  c_.settings_.connectToMaster = false;
  start_ = now();
  c_.properties_ = properties;
  lines_.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR, "CONNECT");
  if (!c_.properties_.empty()) {
    if (zqtc::ostream* out = lines_.at(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO)) {
      *out << "REQUESTED PROPERTIES:\n";
      c_.properties_.trace(*out);
    }
  }
  c_.clearItemErrors();
  if (checks().checkProperties() != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
  if (!isReconnect_) {
    c_.sessionVariables_.startNewCurrentMap();
    // A new logon starts the application's work anew.
    c_.requestPath_.state().lostTransaction().forget();
  }
  requestedSiteType_ = checks().getRequestedSiteType(isReconnect_);
  if ((requestedSiteType_ == SITE_TYPE_PRIMARY || requestedSiteType_ == SITE_TYPE_SECONDARY) &&
      c_.fields_.ignoreTopology) {
    c_.itemErrors().setRuntimeError(c_.asItem(), RuntimeError::SITE_TYPE_NOT_ALLOWED,
                                    "ignoreTopology");
    return trace.returns(ORVEX_NOT_OK);
  }
  if (c_.fields_.connectTimeout != 0) {
    start_ = now();
    total_ = c_.fields_.connectTimeout;
  }
  storeCredentials(host, hostLength, user, userLength, password, passwordLength, encoding);
  if (const char* key = c_.properties_.getProperty("KEY", nullptr)) {
    const ORVEX_Retcode resolved = resolveKey(key);
    if (resolved != ORVEX_OK) return trace.returns(resolved);
  }
  if (const char* database = c_.properties_.getProperty("DATABASENAME", nullptr)) {
    ConnectionFields::setText(c_.fields_.databaseName, database);
  }
  for (;;) {
    traceRound();
    if (result_ != ORVEX_OK) return trace.returns(result_);
    candidates_.clear();
    if (!c_.environment_->locationManager().parseLocations(candidates_,
                                                           c_.credentials_.serverNode)) {
      c_.itemErrors().setRuntimeError(c_.asItem(), RuntimeError::INVALID_SERVERNODE,
                                      c_.credentials_.serverNode.buffer());
      return trace.returns(ORVEX_NOT_OK);
    }
    const ORVEX_Retcode ordered = orderCandidates();
    if (ordered != ORVEX_OK) return trace.returns(ordered);

    siteTypeMismatch_ = false;
    optionsMismatch_ = false;
    bool taken = false;
    for (const LocationHandle& location : candidates_) {
      const int outcome = tryCandidate(location);
      if (outcome < 0) return trace.returns(ORVEX_NOT_OK);
      if (outcome == 0) {
        taken = true;
        break;
      }
    }
    if (!taken) {
      if (c_.fields_.sqlMode == SQLMODE_TESSANCORVID && rounds_ < kMaximumRounds &&
          !c_.fields_.ignoreTopology) {
        c_.settings_.connectToMaster = true;
        ++rounds_;
        lines_.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
                    "CONNECT TO SLAVE IN TESSANCORVID MODE NOT ALLOWED, FORCING RECONNECT");
        drop(true);
        continue;
      }
      Error& error = c_.itemErrors();
      if (siteTypeMismatch_) {
        checks().setSiteTypeError(requestedSiteType_);
      } else if (!error.hasError()) {
        if (saved_.hasError()) {
          error.assign(saved_);
        } else {
          error.setRuntimeError(c_.asItem(), RuntimeError::NO_REACHABLE_HOST);
        }
      }
      return trace.returns(ORVEX_NOT_OK);
    }
    if (!optionsMismatch_ && isValidSiteVolumeId(master_)) {
      const SiteVolumeId now = c_.topology_.systemInfo().getMasterSiteVolumeId().volumeId;
      if (isValidSiteVolumeId(now) && now != master_) {
        if (zqtc::ostream* out = lines_.at(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR)) {
          *out << "FOUND CHANGE OF MASTER SITE/VOLUME ID FROM ";
          printSiteVolumeId(*out, master_) << " TO ";
          printSiteVolumeId(*out, now) << ", FORCING RECONNECT\n";
          out->flush();
        }
        optionsMismatch_ = true;
      }
    }
    lines_.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "OK");
    if (!optionsMismatch_) break;
    if (++rounds_ < kMaximumRounds) {
      lines_.line(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
                  "FOUND MISMATCHING CONNECT OPTIONS, FORCING RECONNECT");
      drop(true);
      continue;
    }
    drop(false);
    c_.itemErrors().setRuntimeError(c_.asItem(), RuntimeError::NO_REACHABLE_HOST);
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(finish());
}

void Connection::ConnectWalk::storeCredentials(const char* host, std::int64_t hostLength,
                                               const char* user, std::int64_t userLength,
                                               const char* password, std::int64_t passwordLength,
                                               ORVEX_StringEncodingType::Encoding encoding) {
  ConnectionCredentials& credentials = c_.credentials_;
  if (host != nullptr)
    credentials.serverNode.set(host, hostLength, ORVEX_StringEncodingType::Ascii);
  if (user != nullptr && (userLength > 0 || userLength == EncodedString::NTS)) {
    credentials.user.set(user, userLength, encoding);
    if (!credentials.user.isEmpty()) {
      c_.properties_.setProperty("CURRENTUSER", credentials.user.buffer(),
                                 credentials.user.byteLength(), encoding, false);
    }
  }
  if (password != nullptr) c_.cancelLogon_.replacePassword(password, passwordLength, encoding);
}

ORVEX_Retcode Connection::ConnectWalk::resolveKey(const char* key) {
  Error& error = c_.itemErrors();
  const std::uint64_t before = error.getErrorCount();
  char hostName[256] = {};
  platform::host_name(hostName, sizeof hostName);
  UserStoreProfileCache& cache = c_.environment_->userStoreCache();
  UserStoreKeyContext context{c_.properties_,
                              hostName,
                              c_.fields_.connectTimeout,
                              c_.fields_.lockUserStoreOnKeyRead,
                              cache,
                              error,
                              c_.asItem()};
  ConnectionLogonValues values(*c_.allocator_);
  const std::int32_t resolved = UserStoreKeyResolution::resolve(key, context, values);
  if (resolved == UserStoreKeyResolution::NOT_RESOLVED) {
    if (error.getErrorCount() == before)
      error.setRuntimeError(c_.asItem(), RuntimeError::INVALID_KEY);
    return ORVEX_NOT_OK;
  }
  if (resolved != UserStoreKeyResolution::RESOLVED) return static_cast<ORVEX_Retcode>(resolved);
  ConnectionCredentials& credentials = c_.credentials_;
  credentials.serverNode.set(values.serverList.buffer(), values.serverList.byteLength(),
                             ORVEX_StringEncodingType::Ascii);
  credentials.user.set(values.userName.buffer(), values.userName.byteLength(),
                       ORVEX_StringEncodingType::UTF8);
  c_.cancelLogon_.replacePassword(values.password.buffer(), values.password.byteLength(),
                                  ORVEX_StringEncodingType::UTF8);
  ConnectionFields::wipe(values.password);
  c_.fields_.databaseName.set(values.databaseName.buffer(), values.databaseName.byteLength(),
                              ORVEX_StringEncodingType::Ascii);
  return ORVEX_OK;
}

void Connection::ConnectWalk::traceRound() {
  zqtc::ostream* out = lines_.at(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO);
  if (out == nullptr) return;
  const ConnectionFields& f = c_.fields_;
  *out << "LOCATION: '" << c_.credentials_.serverNode << "'\n"
       << "DATABASE: '" << f.databaseName << "'\n"
       << "USER    : '" << c_.credentials_.user << "'\n";
  if (!f.webSocketUrl.isEmpty()) {
    *out << (PropertyReaders::readSwitchedOff(c_.properties_, ConnectProperty::ENCRYPT)
                 ? "PROTOCOL: WEBSOCKET\n"
                 : "PROTOCOL: TLS OVER WEBSOCKET\n")
         << "WEBSOCKET PING TIMEOUT: " << f.webSocketPingTimeout << '\n';
  } else {
    *out << (f.encrypt ? "PROTOCOL: TLS OVER TCP\n" : "PROTOCOL: TCP\n");
  }
  if (!f.proxyHost.isEmpty()) {
    *out << "PROXY TYPE: " << (f.proxyHttp || !f.webSocketUrl.isEmpty() ? "HTTP" : "SOCKS5")
         << "\nPROXY HOST: '" << f.proxyHost << "'\nPROXY PORT: '" << f.proxyPort << "'\n";
    if (!f.proxyNimboAccount.isEmpty()) {
      *out << "PROXY NIMBO ACCOUNT/LOCATION ID: '" << f.proxyNimboAccount << "'\n";
    } else if (!f.proxyUserId.isEmpty()) {
      *out << "PROXY USERID: '" << f.proxyUserId << "'\n";
    }
  }
  if (!c_.properties_.empty()) {
    *out << "CONNECT PROPERTIES:\n";
    c_.properties_.trace(*out);
  }
  out->flush();
}

ORVEX_Retcode Connection::ConnectWalk::orderCandidates() {
  LocationManager& manager = c_.environment_->locationManager();
  const ConnectionFields& f = c_.fields_;
  const auto mode = static_cast<DistributionMode>(f.distributionMode);
  master_ = NO_SITE_VOLUME_ID;
  if (hasConnectionDistribution(mode)) {
    c_.settings_.systemIndex = manager.getSystemIndex(candidates_);
    if (c_.settings_.systemIndex != 0) {
      if (!manager.getLocationsList(c_.settings_.systemIndex, c_.credentials_.serverNode,
                                    candidates_, mode)) {
        lines_.line(TRACE_SHIFT_SQL, TRACE_LEVEL_FATAL,
                    "INTERNAL ERROR: lm.getLocationsList failed");
      }
      master_ = manager.getMasterSiteVolumeId(c_.settings_.systemIndex).volumeId;
    }
  } else if (c_.settings_.connectToMaster && !c_.topology_.systemInfo().locations().empty()) {
    c_.topology_.systemInfo().getLocations(candidates_, mode, siteTypeHint_, true);
    master_ = c_.topology_.systemInfo().getMasterSiteVolumeId().volumeId;
  } else {
    manager.reorderUnreachableLocations(candidates_);
  }
  lines_.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "HOST LIST : ", candidates_);
  return ORVEX_OK;
}

bool Connection::ConnectWalk::locationBudget(ConnectBudget& budget) {
  budget.startMs = now();
  if (!ORVEX::locationBudget(total_, start_, budget.startMs, c_.fields_.nodeConnectTimeout,
                             budget.lengthMs)) {
    c_.itemErrors().setRuntimeError(c_.asItem(), RuntimeError::CONNECT_TIMEOUT);
    return false;
  }
  return true;
}

int Connection::ConnectWalk::tryCandidate(const LocationHandle& location) {
  Error& error = c_.itemErrors();
  saved_.assign(error);
  error.clear();
  ConnectBudget budget;
  if (!locationBudget(budget)) return -1;
  taken_.release();
  if (c_.getPhysicalConnection(location, taken_, master_, budget, true) != ORVEX_OK) {
    if (error.getErrorLevel() != 0 || !taken_) {
      taken_.release();
      return 1;
    }
    result_ = ORVEX_SUCCESS_WITH_INFO;
  }
  const std::uint32_t timeout = c_.fields_.communicationTimeout;
  const std::int32_t communicationTimeout =
      timeout == 0 ? -1 : static_cast<std::int32_t>(std::min<std::uint32_t>(timeout, INT32_MAX));
  taken_->setCommunicationTimeout(communicationTimeout);
  if (total_ != 0 && now() >= start_ + total_) {
    error.setRuntimeError(c_.asItem(), RuntimeError::CONNECT_TIMEOUT);
    taken_.release();
    return -1;
  }
  ConnectionLogon logon(c_, *taken_, budget);
  const ORVEX_Retcode logged = logon.logOn(isReconnect_, optionsMismatch_);
  if (taken_) taken_->setCommunicationTimeout(communicationTimeout);
  c_.startIdlePing(taken_);
  if (logged != ORVEX_OK) {
    if (logged != ORVEX_SUCCESS_WITH_INFO && error.getErrorLevel() != 0) {
      taken_.release();
      return -1;
    }
    result_ = ORVEX_SUCCESS_WITH_INFO;
  }
  // The session's location is the topology's entry of its server now (a
  // server-list entry when the topology was ignored: no site type, no
  // roles).
  const LocationHandle own = taken_->getLocation();
  const SiteType siteType = own ? own->siteType() : SITE_TYPE_NONE;
  if ((requestedSiteType_ == SITE_TYPE_PRIMARY && siteType == SITE_TYPE_SECONDARY) ||
      (requestedSiteType_ == SITE_TYPE_SECONDARY &&
       (siteType == SITE_TYPE_PRIMARY || siteType == SITE_TYPE_NONE))) {
    drop(false);
    siteTypeMismatch_ = true;
    return 1;
  }
  const DistributionMode mode = static_cast<DistributionMode>(c_.fields_.distributionMode);
  if (c_.fields_.sqlMode == SQLMODE_TESSANCORVID &&
      !(own && (own->isMaster() || own->isStandby())) &&
      (mode == DistributionMode::Statement || mode == DistributionMode::All)) {
    drop(false);
    siteTypeHint_ = siteType;
    return 1;
  }
  return 0;
}

ORVEX_Retcode Connection::ConnectWalk::finish() {
  Connection::Handle anchor = taken_;
  taken_.release();
  c_.set_.addAnchorConnection(anchor);
  // The set's record of the anchor, kept past its closeAll for the
  // reconnect's requested site type and read by the routing.
  c_.fields_.anchorSiteType = static_cast<std::uint32_t>(c_.set_.getAnchorSiteType());
  c_.fields_.anchorSiteVolumeId = c_.set_.getAnchorSiteVolumeId();
  const std::int32_t id = anchor->getConnectionId();
  Transaction& transaction = c_.transaction_;
  if (id != transaction.getPrimaryConnectionId()) {
    transaction.assertNotHintRouted(id);
    transaction.setPrimaryConnectionId(id);
  }
  c_.settings_.lastExecuteConnectionId = 0;
  if (connectionId_ != nullptr) *connectionId_ = id;
  if (!c_.clientInfo_.empty()) c_.set_.setClientInfoNeededOnAll();
  c_.settings_.connectPending = false;
  // The new session starts in the configured schema and at the
  // configured isolation level.
  if (c_.setCurrentSchema(isReconnect_) != ORVEX_OK) {
    c_.release(false);
    return ORVEX_NOT_OK;
  }
  std::uint32_t isolation = checks().getIsolationLevelProperty();
  if (isolation > 3) isolation = 3;
  if (isolation != c_.settings_.isolationLevel) {
    c_.setTransactionIsolation(static_cast<int>(isolation), false, isReconnect_, false);
  }
  c_.settings_.lastAnchorConnectionId = anchor->getServerConnectionId();
  lines_.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "LAST ANCHOR_CONNECTION_ID ",
              c_.settings_.lastAnchorConnectionId);
  // Only a connect that succeeded is a connect time.
  c_.timeStamps_.lastConnect = localTraceTime();
  if (c_.timeStamps_.initialConnect.valid == 0) {
    c_.timeStamps_.initialConnect = c_.timeStamps_.lastConnect;
  }
  lines_.header(TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_INFO, "CONNECT END");
  return result_;
}

ORVEX_Retcode Connection::connect(const char* host, std::int64_t hostLength, const char* user,
                                  std::int64_t userLength, const char* password,
                                  std::int64_t passwordLength,
                                  ORVEX_StringEncodingType::Encoding encoding,
                                  const ConnectProperties& properties) {
  return connect(host, hostLength, user, userLength, password, passwordLength, encoding, properties,
                 false, nullptr);
}

ORVEX_Retcode Connection::connect(const char* host, std::int64_t hostLength, const char* user,
                                  std::int64_t userLength, const char* password,
                                  std::int64_t passwordLength,
                                  ORVEX_StringEncodingType::Encoding encoding,
                                  const ConnectProperties& properties, bool isReconnect,
                                  std::int32_t* connectionId) {
  try {
    const ORVEX_Retcode result =
        ConnectWalk(*this, isReconnect, connectionId)
            .run(host, hostLength, user, userLength, password, passwordLength, encoding, properties);
    // What a cancel on another thread logs on with.
    if (result != ORVEX_NOT_OK)
      cancelLogon_.remember(credentials_.user, properties_, cloneSettings());
    return result;
  } catch (const zqtc::bad_alloc& e) {
    e.caught();
    itemErrors().addMemoryAllocationFailed(1);
  } catch (const zqtc::exception& e) {
    if (e.error_code() == ERR_ORVEX_LOGON_CREDENTIAL_MISSING().code()) {
      credentials_.clearSessionCookie();
    }
    itemErrors().setFromException(asItem(), e, RuntimeError::UNHANDLED_EXCEPTION);
  }
  return ORVEX_NOT_OK;
}

}  // namespace ORVEX::Session
