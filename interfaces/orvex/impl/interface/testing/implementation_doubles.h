// Test support: doubles of the environment and connection objects behind
// the interface handles. The connection records the calls it receives
// (with their texts) and answers with a chosen code; the environment can
// refuse connections and is installed as the environment maker.
#pragma once

#include <string>
#include <vector>

#include "basisclient/synchronization/system_mutex.h"
#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/interface/implementation_objects.h"
#include "zqt/base/allocator.h"

namespace ORVEX::testing {

class FakeConnection final : public Connection {
 public:
  explicit FakeConnection(ErrorTraceRuntime* runtime) noexcept
      : runtime_(runtime), error_(zqtc::allocator::get_default()) {}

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
  bool isConnected() const noexcept override { return connected; }
  void setHandle(ORVEX_Connection* h) noexcept override { handle = h; }

  // Puts one error entry into the error object, as a failed call does.
  void recordError(std::int32_t code, const char* state, const char* text) {
    error_.addError(code, 1, 0, state, text, std::char_traits<char>::length(text),
                    ORVEX_StringEncodingType::UTF8);
  }

  std::vector<std::string> calls;
  ORVEX_Retcode answer = ORVEX_OK;
  bool connected = true;
  bool raiseOnCommit = false;
  int clears = 0;
  int depth = 0;
  ORVEX_Connection* handle = nullptr;

 private:
  std::string lockedMark() const { return depth > 0 ? " (locked)" : " (unlocked)"; }
  ErrorTraceRuntime* runtime_;
  Synchronization::SystemMutex mutex_;
  Error error_;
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
