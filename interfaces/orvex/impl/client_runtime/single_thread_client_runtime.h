// ORVEX::SingleThreadClientRuntime: the runtime for callers that use the
// library from one thread at a time. It forwards every operation to the
// process's ClientRuntime, so that the process keeps one set of trace
// settings, one allocator and one factory, except these:
//   isSingleThreaded      true
//   isMultiThreaded       0
//   lock, unlock          nothing (the client runtime's lock is not taken)
//   getCurrentThreadId    0
//   traceMethodEnter      the settings in a record of this runtime's own,
//                         refreshed at every call; null while the level
//                         word is 0
//   reservedBoolean1/2, reservedHook1, traceRefreshPending,
//   getReservedCount      the answers of Runtime
//
// traceMethodEnter keeps the settings in the runtime rather than in the
// storage of the thread that asked first: the caller may be a different
// thread at different times (one at a time), and a record of a thread
// that has ended would be gone.
//
// The client runtime outlives this one and is not owned by it.
#pragma once

#include "interfaces/orvex/impl/client_runtime/runtime.h"
#include "interfaces/orvex/impl/trace/trace_settings.h"

namespace ORVEX {

class ClientRuntime;

class SingleThreadClientRuntime final : public Runtime {
 public:
  explicit SingleThreadClientRuntime(ClientRuntime& client) noexcept : client_(client) {}
  ~SingleThreadClientRuntime() override = default;

  bool isSingleThreaded() noexcept override { return true; }
  int isMultiThreaded() noexcept override { return 0; }
  zqtc::allocator& getAllocator() noexcept override;
  bool openCommunication(const char* uri, Channel& channel, std::uint64_t& packetSize,
                         std::uint64_t& packetSizeLimit, RuntimeErrorRecord& error,
                         std::int32_t timeoutMs) noexcept override;
  void getLocalAddress(const Channel& channel, zqtc::string& out) const noexcept override;
  bool authenticateAndConnect(const AuthenticateArguments& arguments,
                              RuntimeErrorRecord& error) noexcept override;
  void getUserName(const Channel& channel, const char*& text, std::int64_t& length,
                   ORVEX_StringEncodingType::Encoding& encoding) const noexcept override;
  bool send(const Channel& channel, const void* data, std::size_t length, std::int32_t timeoutMs,
            std::int64_t& timeMicros, bool compress, RuntimeErrorRecord& error) noexcept override;
  bool sendBorrowing(const Channel& channel, const std::uint8_t* data, std::size_t length,
                     Communication::Protocol::BorrowedBytes& borrowed, std::int32_t timeoutMs,
                     std::int64_t& timeMicros, bool compress,
                     RuntimeErrorRecord& error) noexcept override;
  bool receive(const Channel& channel, std::uint8_t*& buffer, std::size_t& length,
               zqtc::allocator& allocator, std::int32_t timeoutMs, std::int64_t& timeMicros,
               RuntimeErrorRecord& error) noexcept override;
  std::uint64_t getLastTransferSize(const Channel& channel) const noexcept override;
  void abortCommunication(const Channel& channel) const noexcept override;
  void lock() noexcept override {}
  void unlock() noexcept override {}
  std::uint64_t getCurrentThreadId() const noexcept override { return 0; }
  const TraceSettings* traceMethodEnter() noexcept override;
  void copyTraceSettings(TraceSettings* target) const noexcept override;
  TraceContext* getTraceWriter() noexcept override;
  TraceLevelWord getTraceFlags() const noexcept override;
  bool refreshTraceSettings() noexcept override;
  void switchTraceOff() noexcept override;
  void setTraceOptions(const ConnectProperties& options) noexcept override;
  void getTraceOptions(ConnectProperties& options) const override;
  zqtc::string& getReservedText1(zqtc::string& out) const override;
  const zqtc::string& getOSUserName() const noexcept override;
  std::int32_t fillConnectOptions(const Channel& channel, const char* applicationUser,
                                  Communication::Protocol::ConnectOptionsPart& part) const override;
  const char* getReservedText2() const noexcept override;
  void flushTrace() noexcept override;
  bool hasExternalTraceWriter() const noexcept override;
  void setExternalTraceWriter(ExternalTraceCallback callback) noexcept override;
  void writeExternalTrace(const char* text, std::uint64_t length) noexcept override;
  bool countTraceStopError(std::int32_t code) noexcept override;
  TraceThreadStreamMap* getThreadTraceStreams() noexcept override;
  std::int32_t getReservedCount() const noexcept override { return 0; }
  ClientFactory& getFactory() noexcept override;

  // For the trace (trace_context.h): the client runtime's.
  TraceThreadStreamMap* getTraceStreamMap() noexcept override;
  bool isTracedThroughEnvironment() const noexcept override;

  // The runtime everything is forwarded to.
  ClientRuntime& clientRuntime() const noexcept { return client_; }

 private:
  ClientRuntime& client_;
  TraceSettings settings_;  // what traceMethodEnter hands out
};

}  // namespace ORVEX
