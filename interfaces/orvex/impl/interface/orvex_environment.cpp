#include "interfaces/orvex/orvex_environment.h"

#include <mutex>

#include "basisclient/synchronization/system_mutex.h"
#include "interfaces/orvex/impl/client_runtime/runtime.h"
#include "interfaces/orvex/impl/interface/connection_storage.h"
#include "interfaces/orvex/impl/interface/implementation_objects.h"
#include "interfaces/orvex/impl/interface/live_handles.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/orvex_connect_properties.h"
#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/orvex_profile.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"

namespace ORVEX {

namespace {

EnvironmentMaker& installedEnvironmentMaker() noexcept {
  static EnvironmentMaker maker;
  return maker;
}

}  // namespace

void installEnvironmentMaker(const EnvironmentMaker& maker) noexcept {
  installedEnvironmentMaker() = maker;
}

const EnvironmentMaker& environmentMaker() noexcept { return installedEnvironmentMaker(); }

// The environment and its registry of connection storages (a circular
// list through `head`).
struct EnvironmentHolder {
  explicit EnvironmentHolder(Environment& e) noexcept
      : environment(e), profile(&e.getRuntime().getProfile()) {
    head.previous = &head;
    head.next = &head;
  }
  Environment& environment;
  ORVEX_Profile profile;  // the handle of the runtime's profile
  Synchronization::SystemMutex mutex;  // guards the registry
  ConnectionStorage head;

  bool contains(const ConnectionStorage* s) noexcept {
    for (ConnectionStorage* at = head.next; at != &head; at = at->next) {
      if (at == s) return true;
    }
    return false;
  }
  void link(ConnectionStorage* s) noexcept {
    s->previous = head.previous;
    s->next = &head;
    head.previous->next = s;
    head.previous = s;
  }
  static void unlink(ConnectionStorage* s) noexcept {
    s->previous->next = s->next;
    s->next->previous = s->previous;
    s->previous = s->next = nullptr;
  }
};

}  // namespace ORVEX

void ORVEX_Environment::destroyConnectionHandle(ORVEX::Environment& environment,
                                                ORVEX_Connection* handle,
                                                ORVEX::ConnectionStorage* storage) noexcept {
  ORVEX::unregisterLiveHandle(handle);
  ORVEX::Connection* connection = storage != nullptr ? storage->item : nullptr;
  if (storage != nullptr) {
    ORVEX::releaseRegisteredStatements(*storage);
    zqtc::allocator& a = connection->getAllocator();
    storage->~ConnectionStorage();
    zqtc::allocator::deallocate(a, storage);
  }
  handle->~ORVEX_Connection();
  zqtc::allocator::deallocate(environment.getAllocator(), handle);
  if (connection != nullptr) {
    connection->setHandle(nullptr);
    environment.releaseConnection(connection);
  }
}

ORVEX_Environment::ORVEX_Environment(ORVEX::Runtime* runtime) noexcept {
  const ORVEX::EnvironmentMaker& maker = ORVEX::environmentMaker();
  if (runtime == nullptr || maker.make == nullptr) return;
  ORVEX::Environment* environment = maker.make(*runtime);
  if (environment == nullptr) return;
  try {
    holder_ = zqtc::new_object<ORVEX::EnvironmentHolder>(runtime->getAllocator(), *environment);
  } catch (const zqtc::exception& e) {
    e.caught();
    maker.destroy(environment);
  }
}

ORVEX_Environment::~ORVEX_Environment() {
  if (holder_ == nullptr) return;
  ORVEX::Environment& environment = holder_->environment;
  for (;;) {
    ORVEX::ConnectionStorage* first = nullptr;
    {
      const std::lock_guard<Synchronization::SystemMutex> guard(holder_->mutex);
      if (holder_->head.next == &holder_->head) break;
      first = holder_->head.next;
      ORVEX::EnvironmentHolder::unlink(first);
    }
    destroyConnectionHandle(environment, first->owner, first);
  }
  zqtc::allocator& a = environment.getRuntime().getAllocator();
  holder_->~EnvironmentHolder();
  zqtc::allocator::deallocate(a, holder_);
  ORVEX::environmentMaker().destroy(&environment);
}

ORVEX_Profile* ORVEX_Environment::getProfile() const noexcept {
  return holder_ == nullptr ? nullptr : &holder_->profile;
}

ORVEX_Connection* ORVEX_Environment::createConnection() const noexcept {
  if (holder_ == nullptr) return nullptr;
  ORVEX::Environment& environment = holder_->environment;
  ORVEX::Connection* connection = environment.getConnection(environment.getAllocator());
  if (connection == nullptr) return nullptr;
  ORVEX::ConnectionStorage* storage =
      static_cast<ORVEX::ConnectionStorage*>(zqtc::allocator::allocate_no_throw(
          connection->getAllocator(), sizeof(ORVEX::ConnectionStorage)));
  void* block =
      zqtc::allocator::allocate_no_throw(environment.getAllocator(), sizeof(ORVEX_Connection));
  if (storage == nullptr || block == nullptr) {
    if (storage != nullptr) zqtc::allocator::deallocate(connection->getAllocator(), storage);
    if (block != nullptr) zqtc::allocator::deallocate(environment.getAllocator(), block);
    environment.releaseConnection(connection);
    return nullptr;
  }
  ::new (storage) ORVEX::ConnectionStorage();
  ORVEX_Connection* handle = ::new (block) ORVEX_Connection(storage);
  storage->item = connection;
  storage->owner = handle;
  if (!ORVEX::registerLiveHandle(handle)) {
    destroyConnectionHandle(environment, handle, storage);
    return nullptr;
  }
  connection->setHandle(handle);
  const std::lock_guard<Synchronization::SystemMutex> guard(holder_->mutex);
  holder_->link(storage);
  return handle;
}

void ORVEX_Environment::releaseConnection(ORVEX_Connection* connection) const noexcept {
  if (holder_ == nullptr || connection == nullptr || !ORVEX::isLiveHandle(connection)) return;
  ORVEX::ConnectionStorage* storage = connection->connectionStorage();
  {
    const std::lock_guard<Synchronization::SystemMutex> guard(holder_->mutex);
    // Only a connection of this environment is released here.
    if (storage == nullptr || !holder_->contains(storage)) return;
    ORVEX::EnvironmentHolder::unlink(storage);
  }
  destroyConnectionHandle(holder_->environment, connection, storage);
}

void ORVEX_Environment::setTraceOptions(const ORVEX_ConnectProperties& options) const noexcept {
  if (holder_ == nullptr || options.isEmpty()) return;
  ORVEX::Runtime& runtime = holder_->environment.getRuntime();
  runtime.setTraceOptions(*options.get());
  runtime.refreshTraceSettings();
}

void ORVEX_Environment::getTraceOptions(ORVEX_ConnectProperties& options) const noexcept {
  if (holder_ == nullptr || options.isEmpty()) return;
  try {
    ORVEX::ConnectProperties& map = *options.get();
    map = ORVEX::ConnectProperties(map.allocator());
    holder_->environment.getRuntime().getTraceOptions(map);
  } catch (const zqtc::exception& e) {
    e.caught();
  }
}

void ORVEX_Environment::setTracewriter(ORVEX::ExternalTraceCallback callback) const noexcept {
  if (holder_ == nullptr) return;
  holder_->environment.getRuntime().setExternalTraceWriter(callback);
}

void ORVEX_Environment::getSupportedKtxVersions(VersionIdRanges*& ranges) const noexcept {
  static constexpr VersionIdRange kSupportedKtxVersion{};
  if (ranges == nullptr) return;
  ranges->ranges = &kSupportedKtxVersion;
  ranges->count = 1;
}
