// ORVEX::ClientRuntime: the one object per process through which the
// connectivity library reaches what lies outside a single connection: the
// process-wide allocator, the operation lock and thread ids, the client
// trace with its settings, the creation of channels, the sending and
// receiving of packets, the client id and the logon exchange with the
// server (authenticate_and_connect.h). It implements Runtime (runtime.h)
// and adds five operations of its own; it is also the runtime the trace
// (TraceRuntime) and the transport (CommunicationRuntime) work for. The
// process's one is GetClientRuntime's (interfaces/orvex/runtime_getters.h).
//
// Trace settings: they start all off. The sources outside the application
// (this process's slot of the trace shared memory, else the environment
// variables WYD_ORVEX_TRACEFILE and WYD_ORVEX_TRACEOPTS, else the secure
// store's record TRACEFLAGS) are applied at construction and again by
// refreshTraceSettings whenever the shared memory's change counter moved
// (TraceSettingsControl). Settings are process-wide: every connection and
// thread sees the same ones (traceMethodEnter hands each thread its copy).
// setTraceOptions and switchTraceOff override them until the next change of
// the counter. Whenever the DEBUG level turns on or off, the crypto,
// authentication and outside-library trace topics follow once
// (DebugTraceTopics); while the runtime lives, the basis trace topics write
// into the client trace (TraceOrvexWrapper).
//
// Locks: the trace mutex guards every change of the settings made by the
// application and every recomputation of the trace switches; the operation
// lock (lock/unlock, recursive) guards the application of settings from the
// sources. The channel operations take no lock of the runtime: the physical
// connection serialises its channel.
//
// The channel operations (openCommunication, send, receive) and
// authenticateAndConnect never let an exception escape: they return false
// and describe the failure in the caller's RuntimeErrorRecord.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "basisclient/synchronization/system_mutex.h"
#include "interfaces/orvex/impl/client_runtime/debug_trace_topics.h"
#include "interfaces/orvex/impl/client_runtime/runtime.h"
#include "interfaces/orvex/impl/client_runtime/runtime_error_record.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/external_trace_writer.h"
#include "interfaces/orvex/impl/trace/trace_settings_control.h"
#include "interfaces/orvex/impl/trace/trace_settings_sources.h"
#include "interfaces/orvex/impl/trace/trace_shared_memory.h"
#include "interfaces/orvex/impl/trace/trace_thread_stream.h"
#include "interfaces/orvex/impl/trace/trace_topic_bridge.h"
#include "interfaces/orvex/impl/trace/trace_writer.h"
#include "interfaces/orvex/impl/transport/client_communication.h"
#include "interfaces/orvex/impl/transport/client_factory.h"
#include "interfaces/orvex/impl/transport/communication_runtime.h"
#include "interfaces/orvex/string_encoding_type.h"
#include "zqt/base/string.h"

namespace Communication::Protocol {
class ConnectOptionsPart;
}

namespace ORVEX {

class ConnectProperties;
struct AuthenticateArguments;
class TraceEnvironment;
class TraceStoreRecords;

// Where a runtime takes its trace settings and its factory from. The
// process's runtime uses the defaults; tests give their own.
struct ClientRuntimeSetup {
  // The trace environment; null: the process's (read once).
  const TraceEnvironment* environment = nullptr;
  // The secure store's records; null: every store read fails.
  TraceStoreRecords* store = nullptr;
  // The trace shared-memory file; null: "ORVEX.shm" in the user's private
  // directory. An attachment that fails is ignored.
  const char* sharedMemoryFile = nullptr;
  // The factory of transport objects; null: the runtime's own.
  ClientFactory* factory = nullptr;
  // Tells whether WYDSQL_EXTERNALWRITER_OFF is set; null: the environment.
  const bool* externalWriterOff = nullptr;
  // The clock of the logon's deadline in milliseconds; null: the
  // platform's monotonic clock.
  std::int64_t (*clockMs)() noexcept = nullptr;
};

class ClientRuntime final : public Runtime, public CommunicationRuntime {
 public:
  explicit ClientRuntime(const ClientRuntimeSetup& setup = ClientRuntimeSetup());
  // Destroys the thread streams (flushing them), then the writer.
  ~ClientRuntime() override;
  ClientRuntime(const ClientRuntime&) = delete;
  ClientRuntime& operator=(const ClientRuntime&) = delete;

  // ---- The operations of Runtime (runtime.h), in its order ----

  bool isSingleThreaded() noexcept override { return false; }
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
  void lock() noexcept override { operationLock_.lock(); }
  void unlock() noexcept override { operationLock_.unlock(); }
  std::uint64_t getCurrentThreadId() const noexcept override;
  // The calling thread's copy of the settings (thread-local storage).
  const TraceSettings* traceMethodEnter() noexcept override;
  void copyTraceSettings(TraceSettings* target) const noexcept override;
  TraceContext* getTraceWriter() noexcept override { return &writer_; }
  TraceLevelWord getTraceFlags() const noexcept override { return control_.levelWord(); }
  bool refreshTraceSettings() noexcept override;
  void switchTraceOff() noexcept override;
  void setTraceOptions(const ConnectProperties& options) noexcept override;
  void getTraceOptions(ConnectProperties& options) const override;
  zqtc::string& getReservedText1(zqtc::string& out) const override;
  const zqtc::string& getOSUserName() const noexcept override { return osUserName_; }
  std::int32_t fillConnectOptions(const Channel& channel, const char* applicationUser,
                                  Communication::Protocol::ConnectOptionsPart& part) const override;
  const char* getReservedText2() const noexcept override { return ""; }
  void flushTrace() noexcept override { writer_.flushTrace(); }
  bool hasExternalTraceWriter() const noexcept override { return external_.isActive(); }
  void setExternalTraceWriter(ExternalTraceCallback callback) noexcept override;
  void writeExternalTrace(const char* text, std::uint64_t length) noexcept override {
    if (external_.isActive()) external_.write(text, length);
  }
  bool countTraceStopError(std::int32_t code) noexcept override;
  TraceThreadStreamMap* getThreadTraceStreams() noexcept override { return &streams_; }
  std::int32_t getReservedCount() const noexcept override { return 0; }
  ClientFactory& getFactory() noexcept override { return *factory_; }

  // ---- The client runtime's own operations ----

  // Applies a trace flags text (trace_flags.h; null: everything off) to
  // the settings in force; the caller recomputes the trace switches. True
  // while the SQL trace is active.
  virtual bool applyTraceFlags(const char* text) noexcept;
  // True when the external writer is active or the SQL or DISTRIBUTION
  // level is not 0.
  virtual bool isSQLTraceActive() const noexcept;
  // Applies the sources again when the shared memory's change counter
  // moved; `changed` tells whether the level word changed.
  virtual void refreshTraceFromSharedMemory(bool& changed) noexcept;
  // Applies the flags of the environment, else of the secure store's
  // record TRACEFLAGS (a missing record switches everything off; a store
  // that cannot be read changes nothing).
  virtual void loadTraceFromEnvironment() noexcept;
  // "<process id>@<host>": the host (`hostLength` bytes in `encoding`)
  // converted to CESU-8, or "invalid hostname" when it cannot be.
  virtual void getClientId(const void* host, std::size_t hostLength,
                           ORVEX_StringEncodingType::Encoding encoding, zqtc::string& out) const;

  // ---- For the trace and the transport (trace_context.h,
  // communication_runtime.h) ----

  TraceRuntime* getTraceRuntime() noexcept override { return this; }
  std::uint32_t getGeneration() noexcept override { return 0; }
  const char* getVersionText() noexcept override;
  TraceThreadStreamMap* getTraceStreamMap() noexcept override { return &streams_; }
  bool isTracedThroughEnvironment() const noexcept override;

  // ---- Helpers of the runtime's own code and its tests ----

  // Milliseconds of the clock that logon deadlines are measured on.
  std::int64_t currentTimeMillis() const noexcept;
  // The client id of this computer (its host name read as UTF-8).
  void getClientId(zqtc::string& out) const;
  TraceWriter& traceWriter() noexcept { return writer_; }
  // The settings in force (for tests and the banner).
  TraceSettings traceSettings() const noexcept;

 private:
  void recomputeSwitches() noexcept;

  zqtc::allocator& allocator_;
  Synchronization::SystemMutex traceMutex_;
  Synchronization::SystemMutex operationLock_;
  TraceSharedMemory sharedMemory_;
  TraceWriter writer_;
  TraceThreadStreamMap streams_;
  ExternalTraceWriter external_;
  bool externalWriterOff_;
  TraceSettingsSources sources_;
  TraceSettingsControl control_;
  DebugTraceTopics debugTopics_;  // follows the DEBUG level of control_
  bool switchesPending_ = true;   // the switches were not computed yet
  zqtc::string osUserName_;
  ClientFactory ownFactory_;
  ClientFactory* factory_;
  std::int64_t (*clockMs_)() noexcept;
  // Last: the basis trace topics write into the client trace while the
  // runtime lives.
  TraceOrvexWrapper topicBridge_;
};

}  // namespace ORVEX
