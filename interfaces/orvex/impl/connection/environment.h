// ORVEX::Session::Environment: the owner of the logical connections on one
// runtime. It creates and destroys connections, owns the location manager
// that all its connections share and the idle-ping worker of its runtime's
// communication factory, and keeps one block of profile counters into
// which each released connection's counters are added.
//
// Rules this class keeps:
// * Connections are allocated on the allocator given to getConnection and
//   freed through that same allocator (the connection remembers it).
// * The environment outlives its connections; the runtime outlives the
//   environment.
// * getConnection and releaseConnection run under the caller's control:
//   the exported environment handle serialises them with its own registry
//   mutex. The counters are changed there, by collectCounters and by
//   collectConnectionCounters.
// * The environment knows its live connections (registered by
//   getConnection until releaseConnection, under its connections mutex) so
//   that collectConnectionCounters, which the runtime's profile runs
//   before it takes the environment's counters, gathers their counts too.
//   A connection counts under its API mutex; the collection does not take
//   it, so a count made meanwhile may wait for the next collection.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "basisclient/synchronization/annotated_mutex.h"

#include "interfaces/orvex/impl/logon_settings/user_store_key_resolution.h"
#include "interfaces/orvex/impl/interface/implementation_objects.h"
#include "interfaces/orvex/impl/routing/location_manager.h"

namespace ORVEX {

class ClientRuntime;
class ConnectProperties;
class IdleThread;

namespace Session {

class Connection;

class Environment final : public ORVEX::Environment {
 public:
  static constexpr std::size_t COUNTER_COUNT = 41;
  using Counters = std::array<std::uint64_t, COUNTER_COUNT>;

  // `runtime` is what the environment reports and traces through;
  // `client` the process runtime the physical connections use (the same
  // object, or the one a single-thread runtime forwards to). Raises
  // zqtc::bad_alloc when the runtime's profile cannot register the
  // counters.
  Environment(Runtime& runtime, ClientRuntime& client);
  // Adds the counters into the runtime's profile, flushes the trace, then
  // stops the idle-ping worker and ends the location manager.
  ~Environment() override;
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  // The environment's runtime for `runtime` when it is the client runtime
  // or a single-thread runtime over it; null otherwise or without memory.
  static Environment* make(Runtime& runtime) noexcept;
  static void destroy(ORVEX::Environment* environment) noexcept;

  zqtc::allocator& getAllocator() noexcept override { return *allocator_; }
  Runtime& getRuntime() noexcept override { return *runtime_; }
  // A new connection on `allocator`, null when it cannot be allocated.
  ORVEX::Connection* getConnection(zqtc::allocator& allocator) noexcept override;
  // Adds the connection's counters into the environment's, then destroys
  // and frees it. Nothing for null.
  void releaseConnection(ORVEX::Connection* connection) noexcept override;

  // The runtime's trace options from `options`, applied at once; and the
  // settings in force written into `options` after emptying it.
  void setTraceOptions(const ConnectProperties& options) noexcept;
  void getTraceOptions(ConnectProperties& options) const;
  // Adds the counters into `target` and zeroes them.
  void collectCounters(Counters& target) noexcept;
  // Adds the counters of every live connection into the environment's and
  // zeroes them (the connections' statements are not held by this library
  // yet, so there are no statement counters to gather first).
  void collectConnectionCounters() noexcept;
  // Adds `source` into the counters and zeroes it.
  void addCounters(std::uint64_t* source, std::size_t count) noexcept;
  std::uint64_t getCounter(std::size_t index) const noexcept {
    return index < COUNTER_COUNT ? counters_[index] : 0;
  }

  ClientRuntime& clientRuntime() noexcept { return *client_; }
  LocationManager& locationManager() noexcept { return locations_; }
  // Null when the factory had no memory for it.
  IdleThread* idleThread() noexcept { return idleThread_; }
  // The last user-store profile a connection of the environment resolved.
  UserStoreProfileCache& userStoreCache() noexcept { return userStoreCache_; }

 private:
  Runtime* runtime_;
  ClientRuntime* client_;
  zqtc::allocator* allocator_;
  Counters counters_{};
  LocationManager locations_;
  IdleThread* idleThread_ = nullptr;  // owned, on allocator_
  UserStoreProfileCache userStoreCache_;
  // The connections getConnection made and releaseConnection has not taken
  // back yet (not owned).
  Synchronization::AnnotatedMutex connectionsMutex_;
  std::vector<Connection*> connections_ CALDER_GUARDED_BY(connectionsMutex_);
};

}  // namespace Session
}  // namespace ORVEX
