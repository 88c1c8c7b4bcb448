#include "interfaces/orvex/impl/connection/environment.h"

#include <algorithm>
#include <new>

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/client_runtime/single_thread_client_runtime.h"
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/transport/client_factory.h"
#include "interfaces/orvex/impl/transport/idle_thread.h"
#include "zqt/base/allocator.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/exception.h"

namespace ORVEX::Session {

namespace {

// The runtime the physical connections of `runtime`'s connections use.
ClientRuntime* clientRuntimeOf(Runtime& runtime) noexcept {
  if (auto* client = dynamic_cast<ClientRuntime*>(&runtime)) return client;
  if (auto* single = dynamic_cast<SingleThreadClientRuntime*>(&runtime)) {
    return &single->clientRuntime();
  }
  return nullptr;
}

}  // namespace

Environment::Environment(Runtime& runtime, ClientRuntime& client)
    : runtime_(&runtime),
      client_(&client),
      allocator_(&runtime.getAllocator()),
      locations_(runtime.getAllocator(), &runtime),
      userStoreCache_(runtime.getAllocator()) {
  runtime.getProfile().addConnection(
      counters_,
      [](void* environment) noexcept {
        static_cast<Environment*>(environment)->collectConnectionCounters();
      },
      this);
  idleThread_ = runtime.getFactory().createIdleThread(*allocator_);
  runtime.refreshTraceSettings();
  MethodTraceScope trace(&runtime, "Environment::Environment");
}

Environment::~Environment() {
  Profile& profile = runtime_->getProfile();
  profile.collectCounters();
  profile.removeConnection(counters_);
  try {
    runtime_->flushTrace();
  } catch (const zqtc::bad_alloc&) {
    // The trace keeps what it could not write; the environment still ends.
  }
  if (idleThread_ != nullptr) {
    idleThread_->~IdleThread();
    zqtc::allocator::deallocate(*allocator_, idleThread_);
  }
}

Environment* Environment::make(Runtime& runtime) noexcept {
  ClientRuntime* client = clientRuntimeOf(runtime);
  if (client == nullptr) return nullptr;
  try {
    return zqtc::new_object<Environment>(runtime.getAllocator(), runtime, *client);
  } catch (const zqtc::exception& e) {
    e.caught();
  } catch (const std::bad_alloc&) {
    // No memory for the profile's registry: no environment.
  }
  return nullptr;
}

void Environment::destroy(ORVEX::Environment* environment) noexcept {
  auto* own = static_cast<Environment*>(environment);
  if (own == nullptr) return;
  zqtc::allocator& a = own->getAllocator();
  own->~Environment();
  zqtc::allocator::deallocate(a, own);
}

ORVEX::Connection* Environment::getConnection(zqtc::allocator& allocator) noexcept {
  MethodTraceScope trace(runtime_, "Environment::getConnection");
  Connection* made = nullptr;
  try {
    made = zqtc::new_object<Connection>(allocator, *this, allocator);
    const Synchronization::MutexHold guard(connectionsMutex_);
    connections_.push_back(made);
  } catch (const zqtc::exception& e) {
    e.caught();
  } catch (const std::bad_alloc&) {
    // No memory for the connection or for its registration: none.
    if (made != nullptr) {
      made->~Connection();
      zqtc::allocator::deallocate(allocator, made);
      made = nullptr;
    }
  }
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    *out << "connection=" << static_cast<const void*>(made) << '\n';
    out->flush();
  }
  return made;
}

void Environment::releaseConnection(ORVEX::Connection* connection) noexcept {
  MethodTraceScope trace(runtime_, "Environment::releaseConnection");
  auto* own = static_cast<Connection*>(connection);
  if (own == nullptr) return;
  {
    const Synchronization::MutexHold guard(connectionsMutex_);
    const auto found = std::find(connections_.begin(), connections_.end(), own);
    if (found != connections_.end()) connections_.erase(found);
    own->collectCounters(counters_);
  }
  zqtc::allocator& a = own->getAllocator();
  own->~Connection();
  zqtc::allocator::deallocate(a, own);
}

void Environment::setTraceOptions(const ConnectProperties& options) noexcept {
  runtime_->setTraceOptions(options);
  runtime_->refreshTraceSettings();
}

void Environment::getTraceOptions(ConnectProperties& options) const {
  options = ConnectProperties(options.allocator());
  runtime_->getTraceOptions(options);
}

void Environment::collectCounters(Counters& target) noexcept {
  for (std::size_t i = 0; i < COUNTER_COUNT; ++i) {
    target[i] += counters_[i];
    counters_[i] = 0;
  }
}

void Environment::collectConnectionCounters() noexcept {
  const Synchronization::MutexHold guard(connectionsMutex_);
  for (Connection* connection : connections_) connection->collectCounters(counters_);
}

void Environment::addCounters(std::uint64_t* source, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count && i < COUNTER_COUNT; ++i) {
    counters_[i] += source[i];
    source[i] = 0;
  }
}

}  // namespace ORVEX::Session
