// ORVEX::Runtime: the interface through which environments, connections
// and statements reach what lies outside a single connection: the
// process-wide allocator, the operation lock and thread ids, the client
// trace with its settings, the channels and their packets, and the logon
// exchange. It also holds the process's operation counters (Profile).
//
// Two runtimes implement it: ORVEX::ClientRuntime (client_runtime.h), one
// per process, and ORVEX::SingleThreadClientRuntime
// (single_thread_client_runtime.h), which forwards to it for callers that
// use the library from one thread at a time. Applications get them through
// ORVEX::GetClientRuntime and ORVEX::GetSingleThreadClientRuntime
// (interfaces/orvex/runtime_getters.h).
//
// A runtime is also what the trace and the error objects work for
// (ErrorTraceRuntime, interfaces/orvex/impl/trace/). The operations are
// declared in a fixed order that other code may rely on. Those with a body
// here are the answers every runtime gives unless it says otherwise; the
// operations named reserved have no purpose beyond those answers. The
// channel operations and authenticateAndConnect never raise: they return
// false and describe the failure in the caller's RuntimeErrorRecord. The
// client runtime may be called from any thread; the single-thread runtime
// from one thread at a time.
//
// The library orvex_runtime (interfaces/orvex/impl/client_runtime/) holds the runtime interface
// (ORVEX::Runtime, with the process's operation counters) and its two runtimes, the client runtime
// and the single-thread runtime that forwards to it, with their getters: the process-wide
// allocator, locks and trace settings of every connection, channel opening and packet transfer, the
// client id, the CONNECTOPTIONS the client sends and the authenticate-and-connect exchange (through
// an authentication initiator interface that the logon supplies), the client trace's store records
// in the real secure store, the crypto and authentication trace topics that follow the DEBUG trace
// level.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/client_runtime/runtime_error_record.h"
#include "interfaces/orvex/impl/client_runtime/runtime_profile.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/external_trace_writer.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "interfaces/orvex/impl/transport/client_communication.h"
#include "interfaces/orvex/string_encoding_type.h"
#include "zqt/base/string.h"

namespace zqtc {
class allocator;
}

namespace Communication::Protocol {
class ConnectOptionsPart;
}

namespace ORVEX {

class ClientFactory;
class ConnectProperties;
class TraceContext;
class TraceThreadStreamMap;
struct AuthenticateArguments;
struct TraceSettings;

class Runtime : public ErrorTraceRuntime {
 public:
  using Channel = CommunicationHandle::Handle;

  ~Runtime() override = default;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // True for a runtime used from one thread only.
  virtual bool isSingleThreaded() noexcept { return false; }
  // 1 for a runtime that may be used from several threads, else 0.
  virtual int isMultiThreaded() noexcept { return 1; }
  virtual bool reservedBoolean1() noexcept { return false; }
  // The process-wide allocator.
  zqtc::allocator& getAllocator() noexcept override = 0;

  // ---- Channels ----

  // Creates a channel for `uri`, opens it within `timeoutMs` and stores it
  // in `channel` (the old one released); the packet sizes into the out
  // arguments. On failure `channel` stays as it was.
  virtual bool openCommunication(const char* uri, Channel& channel, std::uint64_t& packetSize,
                                 std::uint64_t& packetSizeLimit, RuntimeErrorRecord& error,
                                 std::int32_t timeoutMs) noexcept = 0;
  // The channel's local address text; empty without channel or on error.
  virtual void getLocalAddress(const Channel& channel, zqtc::string& out) const noexcept = 0;
  // The logon over the channel of `arguments` (authenticate_and_connect.h):
  // true when the caller has a reply to evaluate, false with the failure in
  // `error`.
  virtual bool authenticateAndConnect(const AuthenticateArguments& arguments,
                                      RuntimeErrorRecord& error) noexcept = 0;
  // The user name the logon gave the channel: its bytes (valid while the
  // channel keeps that name; "" when it has none), byte length and
  // encoding. Without channel "", 0 and ASCII.
  virtual void getUserName(const Channel& channel, const char*& text, std::int64_t& length,
                           ORVEX_StringEncodingType::Encoding& encoding) const noexcept = 0;
  // Sends `length` bytes (-1: no time-out); an empty channel reference is
  // ERR_ORVEX_SESSION_NOT_CONNECTED.
  virtual bool send(const Channel& channel, const void* data, std::size_t length,
                    std::int32_t timeoutMs, std::int64_t& timeMicros, bool compress,
                    RuntimeErrorRecord& error) noexcept = 0;
  // send of a request buffer with holes for `borrowed` bytes
  // (CommunicationHandle::sendBorrowing): holes not filled stay borrowed
  // for the caller to drop or fill. This one fills them and sends.
  virtual bool sendBorrowing(const Channel& channel, const std::uint8_t* data, std::size_t length,
                             Communication::Protocol::BorrowedBytes& borrowed,
                             std::int32_t timeoutMs, std::int64_t& timeMicros, bool compress,
                             RuntimeErrorRecord& error) noexcept {
    borrowed.fill();
    return send(channel, data, length, timeoutMs, timeMicros, compress, error);
  }
  // Receives one reply into `buffer` of `length` bytes; on return `length`
  // is the reply's and `buffer` may be a new one from `allocator` (the
  // caller's to free). An empty channel reference is
  // ERR_ORVEX_SESSION_NOT_CONNECTED.
  virtual bool receive(const Channel& channel, std::uint8_t*& buffer, std::size_t& length,
                       zqtc::allocator& allocator, std::int32_t timeoutMs, std::int64_t& timeMicros,
                       RuntimeErrorRecord& error) noexcept = 0;
  // Bytes of the last compressed transfer; 0 without channel or on error.
  virtual std::uint64_t getLastTransferSize(const Channel& channel) const noexcept = 0;
  // Makes a receive waiting on the channel give up; nothing without one.
  virtual void abortCommunication(const Channel&) const noexcept {}
  virtual void reservedHook1() noexcept {}
  virtual bool reservedBoolean2() noexcept { return true; }

  // ---- Process-wide services ----

  // The operation lock (recursive for its owner).
  void lock() noexcept override = 0;
  void unlock() noexcept override = 0;
  // The platform's id of the calling thread, or 0 where threads are not
  // told apart.
  virtual std::uint64_t getCurrentThreadId() const noexcept = 0;

  // ---- Trace ----

  // The settings in force as a record of the caller's, refreshed now; null
  // while the level word is 0. Valid until the caller's next call.
  const TraceSettings* traceMethodEnter() noexcept override = 0;
  // Copies the level word, the packet trace limit, the flush flag and the
  // fields of trace only on error into `target`; nothing for null. Stop on
  // error is not copied: it is counted in the runtime alone.
  virtual void copyTraceSettings(TraceSettings* target) const noexcept = 0;
  TraceContext* getTraceWriter() noexcept override = 0;
  TraceLevelWord getTraceFlags() const noexcept override = 0;
  // Applies the sources again when the trace shared memory's change counter
  // moved, and computes the trace switches the first time and after every
  // change. True while the SQL trace is active.
  virtual bool refreshTraceSettings() noexcept = 0;
  // Whether a refresh is wanted: every runtime here answers false, whatever
  // the arguments.
  virtual bool traceRefreshPending(const void*, std::uint64_t, std::uint64_t) noexcept {
    return false;
  }
  // Switches the trace off, overriding the settings applied before.
  void switchTraceOff() noexcept override = 0;
  // The application's trace options (DEBUG, LONG, CSE, SQL, APPLICATION,
  // API, PACKET, DISTRIBUTION, FILENAME, FLUSH), replacing the settings in
  // force.
  virtual void setTraceOptions(const ConnectProperties& options) noexcept = 0;
  // The settings in force as those options (values "1" or "0", FILENAME
  // when the writer has a name).
  virtual void getTraceOptions(ConnectProperties& options) const = 0;
  // `out` becomes an empty string on the process-wide allocator.
  virtual zqtc::string& getReservedText1(zqtc::string& out) const = 0;
  // The login name of the process's user, "Unknown" when the platform gives
  // none in 256 bytes; read once.
  virtual const zqtc::string& getOSUserName() const noexcept = 0;
  // The CONNECTOPTIONS of a CONNECT request over `channel` into `part`
  // (connect_options.h): CONNECT_OPTIONS_WRITTEN, or CONNECT_OPTIONS_NO_ROOM
  // when they did not all fit. Nothing without a channel.
  virtual std::int32_t fillConnectOptions(
      const Channel& channel, const char* applicationUser,
      Communication::Protocol::ConnectOptionsPart& part) const = 0;
  // An empty text that lives as long as the runtime.
  virtual const char* getReservedText2() const noexcept = 0;
  // Writes out what the trace writer holds.
  virtual void flushTrace() noexcept = 0;
  bool hasExternalTraceWriter() const noexcept override = 0;
  // Installs the application's trace callback (null: none).
  virtual void setExternalTraceWriter(ExternalTraceCallback callback) noexcept = 0;
  // Hands the text to the callback while it is installed and active.
  void writeExternalTrace(const char* text, std::uint64_t length) noexcept override = 0;
  // Counts one traced error of `code` towards stop on error: true once it
  // reached the configured count.
  bool countTraceStopError(std::int32_t code) noexcept override = 0;
  // The map from thread to trace stream that the trace writer fills.
  virtual TraceThreadStreamMap* getThreadTraceStreams() noexcept = 0;
  // 0 in every runtime here.
  virtual std::int32_t getReservedCount() const noexcept = 0;
  // The factory of transport objects.
  virtual ClientFactory& getFactory() noexcept = 0;

  // The process's operation counters and their connections.
  Profile& getProfile() noexcept { return profile_; }

 protected:
  Runtime() = default;

 private:
  Profile profile_;
};

}  // namespace ORVEX
