// ORVEX_Environment: the application's handle of one environment on a
// client runtime. It creates and releases connections and keeps a registry
// of the connections it made; its destruction releases those still there.
// It also carries the runtime's trace options and the version texts.
//
// A handle whose environment could not be made (no runtime, no memory) is
// empty: createConnection gives null, releaseConnection and the trace calls
// do nothing. releaseConnection ignores null, released and foreign
// handles, so releasing twice never frees twice.
#pragma once

#include "interfaces/orvex/external_trace_callback.h"
#include "interfaces/orvex/version_id_ranges.h"

class ORVEX_Connection;
class ORVEX_ConnectProperties;
class ORVEX_Profile;

namespace ORVEX {
class Runtime;
class Environment;
struct ConnectionStorage;
struct EnvironmentHolder;
}  // namespace ORVEX

class ORVEX_Environment {
 public:
  explicit ORVEX_Environment(ORVEX::Runtime* runtime) noexcept;
  ~ORVEX_Environment();
  ORVEX_Environment(const ORVEX_Environment&) = delete;
  ORVEX_Environment& operator=(const ORVEX_Environment&) = delete;

  // A new connection handle; null on any failure.
  ORVEX_Connection* createConnection() const noexcept;
  // Releases a connection this environment made (and the handle); nothing
  // for null, released or foreign handles.
  void releaseConnection(ORVEX_Connection* connection) const noexcept;

  static const char* getSDKVersion() noexcept { return "ORVEX.H  2.5.86.1591211272"; }
  static const char* getLibraryVersion() noexcept { return "libORVEXWYD 2.05.086.1591211272"; }

  // The runtime's trace options from the map, then applied again.
  void setTraceOptions(const ORVEX_ConnectProperties& options) const noexcept;
  // The map emptied, then the runtime's trace settings written into it.
  void getTraceOptions(ORVEX_ConnectProperties& options) const noexcept;
  void setTracewriter(ORVEX::ExternalTraceCallback callback) const noexcept;

  // Points `*ranges` at the library's single range record (all fields 0),
  // count 1; nothing for null.
  void getSupportedKtxVersions(VersionIdRanges*& ranges) const noexcept;
  // The handle of the runtime's profile (it lives as long as this handle);
  // null for an empty handle.
  ORVEX_Profile* getProfile() const noexcept;

  bool isEmpty() const noexcept { return holder_ == nullptr; }

 private:
  // Unregisters and destroys a handle and its storage, then gives the
  // connection back to `environment`.
  static void destroyConnectionHandle(ORVEX::Environment& environment, ORVEX_Connection* handle,
                                      ORVEX::ConnectionStorage* storage) noexcept;

  ORVEX::EnvironmentHolder* holder_ = nullptr;  // owned; null: empty handle
};
