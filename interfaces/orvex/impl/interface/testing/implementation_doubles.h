// Test support: doubles of the environment and connection objects behind
// the interface handles. The connection records the calls it receives
// (with their arguments and whether the API mutex was held) and answers
// with chosen values; the environment can refuse connections and is
// installed as the environment maker.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "basisclient/synchronization/system_mutex.h"
#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/interface/implementation_objects.h"
#include "interfaces/orvex/impl/properties/client_info.h"
#include "interfaces/orvex/orvex_xid.h"
#include "zqt/base/allocator.h"

namespace ORVEX::testing {

class FakeConnection final : public Connection {
 public:
  explicit FakeConnection(ErrorTraceRuntime* runtime) noexcept
      : runtime_(runtime),
        error_(zqtc::allocator::get_default()),
        clientInfo_(zqtc::allocator::get_default()) {
    for (int i = 0; i < COUNTER_COUNT; ++i) counters[static_cast<std::size_t>(i)] = 1000u + i;
  }

  ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return runtime_; }
  zqtc::allocator& getAllocator() noexcept override { return zqtc::allocator::get_default(); }
  void lock() noexcept override {
    mutex_.lock();
    ++depth;
  }
  void unlock() noexcept override {
    --depth;
    mutex_.unlock();
  }
  Error& applicationCheckError() noexcept override { return error_; }
  Error& error() noexcept override { return error_; }
  void clearError() noexcept override {
    ++clears;
    error_.clear();
  }
  ORVEX_Retcode connect(const char* host, std::int64_t, const char* user, std::int64_t, const char*,
                        std::int64_t, ORVEX_StringEncodingType::Encoding,
                        const ConnectProperties&) override {
    calls.push_back(std::string("connect ") + host + " " + user + lockedMark());
    return answer;
  }
  ORVEX_Retcode connectByURL(const char* text, std::int64_t, const char*, std::int64_t,
                             ORVEX_StringEncodingType::Encoding, ConnectProperties&) override {
    calls.push_back(std::string("connectByURL ") + (text != nullptr ? text : "(none)") +
                    lockedMark());
    return answer;
  }
  ORVEX_Retcode close(CloseMode mode) override {
    calls.push_back("close " + std::to_string(static_cast<int>(mode)) + lockedMark());
    return answer;
  }
  ORVEX_Retcode commit() override {
    calls.push_back("commit" + lockedMark());
    if (raiseOnCommit) throw 1;
    return answer;
  }
  ORVEX_Retcode rollback() override {
    calls.push_back("rollback" + lockedMark());
    return answer;
  }
  bool isConnected() const noexcept override {
    record("isConnected");
    return connected;
  }
  bool hasLostTransaction() const noexcept override {
    return record("hasLostTransaction"), lostTransaction;
  }
  void setHandle(ORVEX_Connection* h) noexcept override { handle = h; }

  ORVEX_Retcode abort() override { return recorded("abort"); }
  ORVEX_Retcode cancel(bool force) override { return recorded("cancel " + flag(force)); }
  ORVEX_Retcode executeSqlInternal(const char* sql) override {
    return recorded(std::string("executeSqlInternal ") + sql);
  }

  void setAutoCommit(bool value) override { record("setAutoCommit " + flag(value)); }
  bool getAutoCommit() const override { return record("getAutoCommit"), autoCommit; }
  void setSQLMode(int mode) override { record("setSQLMode " + std::to_string(mode)); }
  ORVEX_Retcode setTransactionIsolation(int level) override {
    return recorded("setTransactionIsolation " + std::to_string(level));
  }
  int getTransactionIsolation() const override {
    return record("getTransactionIsolation"), isolation;
  }
  int getKernelVersion() const override { return record("getKernelVersion"), kernelVersion; }
  // Writes the terminated schema name "S1" when it fits.
  void getCurrentSchema(void* buffer, ORVEX_StringEncodingType::Encoding encoding,
                        std::int64_t size, std::int64_t* lengthIndicator) const override {
    record("getCurrentSchema " + std::to_string(encoding) + " " + std::to_string(size));
    if (size >= 3) std::memcpy(buffer, "S1", 3);
    *lengthIndicator = 2;
  }
  ORVEX_Retcode getConnectionFeatures(ConnectProperties& features) override {
    features.setProperty("SCROLLABLERESULT", "1");
    return recorded("getConnectionFeatures");
  }
  ClientInfo* getClientInfo() override {
    record("getClientInfo");
    return hasClientInfo ? &clientInfo_ : nullptr;
  }

  bool isDistributedTransaction() const override {
    return record("isDistributedTransaction"), distributed;
  }
  int getTransactionStatus() const override {
    return record("getTransactionStatus"), transactionStatus;
  }
  bool isScrollableResultSupported() const noexcept override {
    return record("isScrollableResultSupported"), scrollable;
  }
  bool isCommitRedirected() const noexcept override {
    return record("isCommitRedirected"), commitRedirected;
  }
  bool isVantorServer() const noexcept override { return record("isVantorServer"), vantor; }
  const char* getDatabaseName() const noexcept override { return record("getDatabaseName"), "DB1"; }
  const char* getServerVersion() const noexcept override {
    return record("getServerVersion"), "4.00.000";
  }
  void* getTableTypes() const noexcept override { return record("getTableTypes"), tableTypes; }
  void setTableTypes(void* p) noexcept override {
    record("setTableTypes");
    tableTypes = p;
  }
  // An index outside the counters answers 999999.
  std::uint64_t getCounter(int index) const noexcept override {
    record("getCounter " + std::to_string(index));
    const auto at = static_cast<std::size_t>(index);
    return at < counters.size() ? counters[at] : 999999u;
  }

  ORVEX_Retcode xopenStart(const ORVEX_Xid* xid, int flags) override {
    return recorded("xopenStart " + xidText(xid) + " " + std::to_string(flags));
  }
  ORVEX_Retcode xopenEnd(const ORVEX_Xid* xid, int flags) override {
    return recorded("xopenEnd " + xidText(xid) + " " + std::to_string(flags));
  }
  ORVEX_Retcode xopenPrepare(const ORVEX_Xid* xid) override {
    return recorded("xopenPrepare " + xidText(xid));
  }
  ORVEX_Retcode xopenCommit(const ORVEX_Xid* xid, bool onePhase) override {
    return recorded("xopenCommit " + xidText(xid) + " " + flag(onePhase));
  }
  ORVEX_Retcode xopenRollback(const ORVEX_Xid* xid) override {
    return recorded("xopenRollback " + xidText(xid));
  }
  ORVEX_Retcode xopenForget(const ORVEX_Xid* xid) override {
    return recorded("xopenForget " + xidText(xid));
  }
  // Hands the list one identifier of format id 7 on the malloc allocator.
  ORVEX_Retcode xopenRecover(int flags, ORVEX_XidList* list) override {
    if (list != nullptr) {
      void* block = zqtc::allocator::allocate_no_throw(zqtc::allocator::get_malloc_allocator(),
                                                       sizeof(ORVEX_Xid));
      ORVEX_Xid* items = ::new (block) ORVEX_Xid();
      items->formatID = 7;
      list->addItems(1, items);
    }
    return recorded("xopenRecover " + std::to_string(flags));
  }

  bool isRouteDirectExecute() const override {
    return record("isRouteDirectExecute"), routeDirectExecute;
  }
  // Null unless `statement` is set.
  Statement* createStatement() override {
    record("createStatement");
    clearError();  // as the interface asks of it
    return static_cast<Statement*>(statement);
  }
  PreparedStatement* createPreparedStatement() override {
    record("createPreparedStatement");
    return static_cast<PreparedStatement*>(statement);
  }
  void releaseStatement(Statement* s) override {
    record(s == statement ? "releaseStatement" : "releaseStatement (foreign)");
  }
  void releaseStatement(PreparedStatement* s) override {
    record(s == statement ? "releasePreparedStatement" : "releasePreparedStatement (foreign)");
  }

  // The client information the connection hands out.
  ClientInfo& clientInfo() noexcept { return clientInfo_; }

  // Puts one error entry into the error object, as a failed call does.
  void recordError(std::int32_t code, const char* state, const char* text) {
    error_.addError(code, 1, 0, state, text, std::char_traits<char>::length(text),
                    ORVEX_StringEncodingType::UTF8);
  }

  // The calls as "name arguments (locked)" or "... (unlocked)".
  mutable std::vector<std::string> calls;
  ORVEX_Retcode answer = ORVEX_OK;
  bool connected = true;
  bool autoCommit = true;
  int isolation = 3;
  int kernelVersion = 20050;
  bool distributed = true;
  int transactionStatus = 2;
  bool scrollable = true;
  bool commitRedirected = true;
  bool lostTransaction = true;
  bool vantor = true;
  void* tableTypes = nullptr;
  std::array<std::uint64_t, COUNTER_COUNT> counters{};
  bool hasClientInfo = true;
  bool routeDirectExecute = false;
  void* statement = nullptr;           // what the statement factories return
  const ORVEX_Xid* lastXid = nullptr;  // as the last XA call received it
  bool raiseOnCommit = false;
  int clears = 0;
  int depth = 0;
  ORVEX_Connection* handle = nullptr;

 private:
  std::string lockedMark() const { return depth > 0 ? " (locked)" : " (unlocked)"; }
  void record(const std::string& call) const { calls.push_back(call + lockedMark()); }
  ORVEX_Retcode recorded(const std::string& call) {
    record(call);
    return answer;
  }
  static std::string flag(bool value) { return value ? "1" : "0"; }
  std::string xidText(const ORVEX_Xid* xid) {
    lastXid = xid;
    return xid != nullptr ? "xid " + std::to_string(xid->formatID) : "no xid";
  }
  ErrorTraceRuntime* runtime_;
  Synchronization::SystemMutex mutex_;
  Error error_;
  ClientInfo clientInfo_;
};

class FakeEnvironment final : public Environment {
 public:
  explicit FakeEnvironment(Runtime& runtime) noexcept : runtime_(runtime) {}
  ~FakeEnvironment() override {
    for (FakeConnection* c : live) delete c;
  }
  zqtc::allocator& getAllocator() noexcept override { return zqtc::allocator::get_default(); }
  Runtime& getRuntime() noexcept override { return runtime_; }
  Connection* getConnection(zqtc::allocator&) noexcept override {
    if (refuse) return nullptr;
    live.push_back(new FakeConnection(&runtime_));
    made.push_back(live.back());
    return live.back();
  }
  void releaseConnection(Connection* c) noexcept override {
    ++releases;
    for (auto at = live.begin(); at != live.end(); ++at) {
      if (*at == c) {
        delete *at;
        live.erase(at);
        return;
      }
    }
    ++foreignReleases;
  }

  std::vector<FakeConnection*> live;
  std::vector<FakeConnection*> made;  // every connection ever made (not owned)
  bool refuse = false;
  int releases = 0;
  int foreignReleases = 0;

  // The environment the installed maker hands out; null: none.
  static inline FakeEnvironment* next = nullptr;
  static Environment* make(Runtime&) noexcept { return next; }
  static void destroy(Environment*) noexcept {}

 private:
  Runtime& runtime_;
};

}  // namespace ORVEX::testing
