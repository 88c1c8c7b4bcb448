// ORVEX::ClientRuntime: the one object per process through which the
// connectivity library reaches what lies outside a single connection: the
// process-wide allocator, the operation lock and thread ids, the client
// trace with its settings, the creation of channels, the sending and
// receiving of packets, the client id and the logon exchange with the
// server (authenticate_and_connect.h).
//
// Trace settings: they start all off. The sources outside the application
// (this process's slot of the trace shared memory, else the environment
// variables WYD_ORVEX_TRACEFILE and WYD_ORVEX_TRACEOPTS, else the secure
// store's record TRACEFLAGS) are applied at construction and again by
// refreshTraceSettings whenever the shared memory's change counter moved
// (TraceSettingsControl). Settings are process-wide: every connection and
// thread sees the same ones (traceMethodEnter hands each thread its copy).
// setTraceOptions and switchTraceOff override them until the next change of
// the counter.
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
#include "interfaces/orvex/impl/client_runtime/runtime_error_record.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/external_trace_writer.h"
#include "interfaces/orvex/impl/trace/trace_settings_control.h"
#include "interfaces/orvex/impl/trace/trace_settings_sources.h"
#include "interfaces/orvex/impl/trace/trace_shared_memory.h"
#include "interfaces/orvex/impl/trace/trace_thread_stream.h"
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

class ClientRuntime final : public ErrorTraceRuntime, public CommunicationRuntime {
 public:
  explicit ClientRuntime(const ClientRuntimeSetup& setup = ClientRuntimeSetup());
  // Destroys the thread streams (flushing them), then the writer.
  ~ClientRuntime() override;
  ClientRuntime(const ClientRuntime&) = delete;
  ClientRuntime& operator=(const ClientRuntime&) = delete;

  // ---- Process-wide services ----

  // The process-wide allocator.
  zqtc::allocator& getAllocator() noexcept override;
  void lock() noexcept override { operationLock_.lock(); }
  void unlock() noexcept override { operationLock_.unlock(); }
  std::uint64_t getCurrentThreadId() const noexcept;
  // Milliseconds of the clock that logon deadlines are measured on.
  std::int64_t currentTimeMillis() const noexcept;
  bool isSingleThreaded() noexcept override { return false; }
  TraceRuntime* getTraceRuntime() noexcept override { return this; }
  ClientFactory& getFactory() noexcept override { return *factory_; }
  std::uint32_t getGeneration() noexcept override { return 0; }
  const char* getVersionText() noexcept override;

  // "<process id>@<host>": the host (`hostLength` bytes in `encoding`)
  // converted to CESU-8, or "invalid hostname" when it cannot be.
  void getClientId(const void* host, std::size_t hostLength,
                   ORVEX_StringEncodingType::Encoding encoding, zqtc::string& out) const;
  // The client id of this computer (its host name read as UTF-8).
  void getClientId(zqtc::string& out) const;
  // The login name of the process's user, "Unknown" when the platform gives
  // none in 256 bytes; read once.
  const zqtc::string& getOSUserName() const noexcept { return osUserName_; }

  // ---- Channels ----

  using Channel = CommunicationHandle::Handle;

  // Creates a channel for `uri`, opens it within `timeoutMs` and stores it
  // in `channel` (the old one released); the packet sizes into the out
  // arguments. On failure `channel` stays as it was.
  bool openCommunication(const char* uri, Channel& channel, std::uint64_t& packetSize,
                         std::uint64_t& packetSizeLimit, RuntimeErrorRecord& error,
                         std::int32_t timeoutMs) noexcept;
  // Sends `length` bytes (-1: no time-out); an empty channel reference is
  // ERR_ORVEX_SESSION_NOT_CONNECTED.
  bool send(const Channel& channel, const void* data, std::size_t length, std::int32_t timeoutMs,
            std::int64_t& timeMicros, bool compress, RuntimeErrorRecord& error) noexcept;
  // Receives one reply into `buffer` of `length` bytes; on return `length`
  // is the reply's and `buffer` may be a new one from `allocator` (the
  // caller's to free).
  bool receive(const Channel& channel, std::uint8_t*& buffer, std::size_t& length,
               zqtc::allocator& allocator, std::int32_t timeoutMs, std::int64_t& timeMicros,
               RuntimeErrorRecord& error) noexcept;
  // The channel's local address text; empty without channel or on error.
  void getLocalAddress(const Channel& channel, zqtc::string& out) const noexcept;
  // Bytes of the last compressed transfer; 0 without channel or on error.
  std::uint64_t getLastTransferSize(const Channel& channel) const noexcept;
  void abortCommunication(const Channel& channel) const noexcept;

  // The CONNECTOPTIONS of a CONNECT request over `channel` into `part`
  // (connect_options.h): CONNECT_OPTIONS_WRITTEN, or CONNECT_OPTIONS_NO_ROOM
  // when they did not all fit. Nothing without a channel.
  std::int32_t fillConnectOptions(const Channel& channel, const char* applicationUser,
                                  Communication::Protocol::ConnectOptionsPart& part) const;

  // The logon over the channel of `arguments` (authenticate_and_connect.h):
  // true when the caller has a reply to evaluate, false with the failure in
  // `error`.
  bool authenticateAndConnect(const AuthenticateArguments& arguments,
                              RuntimeErrorRecord& error) noexcept;

  // ---- Trace ----

  const TraceSettings* traceMethodEnter() noexcept override;
  TraceContext* getTraceWriter() noexcept override { return &writer_; }
  TraceWriter& traceWriter() noexcept { return writer_; }
  TraceLevelWord getTraceFlags() const noexcept override { return control_.levelWord(); }
  bool hasExternalTraceWriter() const noexcept override { return external_.isActive(); }
  void writeExternalTrace(const char* text, std::uint64_t length) noexcept override {
    if (external_.isActive()) external_.write(text, length);
  }
  TraceThreadStreamMap* getTraceStreamMap() noexcept override { return &streams_; }
  bool isTracedThroughEnvironment() const noexcept override;
  bool countTraceStopError(std::int32_t code) noexcept override;
  void switchTraceOff() noexcept override;

  // Applies the sources again when the shared memory's change counter
  // moved, and computes the trace switches the first time and after every
  // change. True while the SQL trace is active.
  bool refreshTraceSettings() noexcept;
  // The application's trace options (DEBUG, LONG, CSE, SQL, APPLICATION,
  // API, PACKET, DISTRIBUTION, FILENAME, FLUSH), replacing the settings in
  // force.
  void setTraceOptions(const ConnectProperties& options) noexcept;
  // The settings in force as those options (values "1" or "0", FILENAME
  // when the writer has a name).
  void getTraceOptions(ConnectProperties& options) const;
  void setExternalTraceWriter(ExternalTraceCallback callback) noexcept;
  void flushTrace() noexcept { writer_.flushTrace(); }
  // True when the external writer is active or the SQL or DISTRIBUTION
  // level is not 0.
  bool isSQLTraceActive() const noexcept;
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
  bool switchesPending_ = true;  // the switches were not computed yet
  zqtc::string osUserName_;
  ClientFactory ownFactory_;
  ClientFactory* factory_;
  std::int64_t (*clockMs_)() noexcept;
};

// The process's client runtime, created on the first call (also when
// several threads make it at once; a construction that raises is tried
// again by the next call) and living to the end of the process. Both
// arguments are ignored.
ClientRuntime* GetClientRuntime(char* buffer = nullptr, int size = 0);

}  // namespace ORVEX
