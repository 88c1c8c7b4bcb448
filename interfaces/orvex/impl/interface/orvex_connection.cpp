#include "interfaces/orvex/orvex_connection.h"

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/interface/connection_frames.h"
#include "interfaces/orvex/impl/interface/live_handles.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/orvex_connect_properties.h"
#include "zqt/base/exception.h"

namespace ORVEX {

void takeNoImplementationPath() noexcept {
  noImplementationErrorHandle().setMemoryAllocationFailed();
}

}  // namespace ORVEX

namespace {

constexpr std::int64_t kTerminated = -3;

}  // namespace

namespace ORVEX {

Error& ConnectionStorage::applicationCheckError() noexcept { return item->applicationCheckError(); }

void ConnectionStorage::clearItemError() noexcept { item->clearError(); }

}  // namespace ORVEX

ORVEX::ConnectionItemStorage* ORVEX_ConnectionItem::liveStorage() const noexcept {
  if (!ORVEX::isLiveHandle(this) || storage_ == nullptr || !storage_->hasItem()) return nullptr;
  return storage_;
}

ORVEX_ErrorHndl& ORVEX_ConnectionItem::error() noexcept {
  ORVEX::ConnectionItemStorage* s = liveStorage();
  if (s == nullptr) return ORVEX::noImplementationErrorHandle();
  s->error = ORVEX_ErrorHndl(&s->applicationCheckError());
  return s->error;
}

void ORVEX_ConnectionItem::clearError() noexcept {
  if (ORVEX::ConnectionItemStorage* s = liveStorage()) s->clearItemError();
}

ORVEX_Connection::ORVEX_Connection(ORVEX::ConnectionStorage* storage) noexcept
    : ORVEX_ConnectionItem(storage) {}

// A connection handle's storage is always a connection storage.
ORVEX::ConnectionStorage* ORVEX_Connection::connectionStorage() const noexcept {
  return static_cast<ORVEX::ConnectionStorage*>(storage_);
}

ORVEX::Connection* ORVEX_Connection::implementation() const noexcept {
  return liveStorage() != nullptr ? connectionStorage()->item : nullptr;
}

ORVEX_Retcode ORVEX_Connection::connect(const char* host, std::int64_t hostLength, const char*,
                                        std::int64_t, const char* user, std::int64_t userLength,
                                        const char* password, std::int64_t passwordLength,
                                        Encoding encoding) {
  return inConnectionFrame(ORVEX_NOT_OK, [&](ORVEX::Connection& c) {
    const ORVEX::ConnectProperties none(c.getAllocator());
    return c.connect(host, hostLength, user, userLength, password, passwordLength, encoding, none);
  });
}

ORVEX_Retcode ORVEX_Connection::connect(const char* host, std::int64_t hostLength, const char*,
                                        std::int64_t, const char* user, std::int64_t userLength,
                                        const char* password, std::int64_t passwordLength,
                                        Encoding encoding,
                                        const ORVEX_ConnectProperties& properties) {
  return inConnectionFrame(ORVEX_NOT_OK, [&](ORVEX::Connection& c) {
    if (properties.isEmpty()) return ORVEX_NOT_OK;
    return c.connect(host, hostLength, user, userLength, password, passwordLength, encoding,
                     *properties.get());
  });
}

ORVEX_Retcode ORVEX_Connection::connect(const char* host, const char* database, const char* user,
                                        const char* password, Encoding encoding) {
  return connect(host, kTerminated, database, kTerminated, user, kTerminated, password, kTerminated,
                 encoding);
}

ORVEX_Retcode ORVEX_Connection::connect(const char* host, const char* database, const char* user,
                                        const char* password) {
  return connect(host, database, user, password, ORVEX_StringEncodingType::Ascii);
}

ORVEX_Retcode ORVEX_Connection::connect(const char* host, const char* database, const char* user,
                                        const char* password,
                                        const ORVEX_ConnectProperties& properties) {
  return connect(host, kTerminated, database, kTerminated, user, kTerminated, password, kTerminated,
                 ORVEX_StringEncodingType::Ascii, properties);
}

ORVEX_Retcode ORVEX_Connection::connect(const char* host, const char* database, const char* user,
                                        const char* password, Encoding encoding,
                                        const ORVEX_ConnectProperties& properties) {
  return connect(host, kTerminated, database, kTerminated, user, kTerminated, password, kTerminated,
                 encoding, properties);
}

ORVEX_Retcode ORVEX_Connection::connect(const ORVEX_ConnectProperties& properties) {
  return inConnectionFrame(ORVEX_NOT_OK, [&](ORVEX::Connection& c) {
    if (properties.isEmpty()) return ORVEX_NOT_OK;
    return c.connect("", 0, "", 0, "", 0, ORVEX_StringEncodingType::Ascii, *properties.get());
  });
}

ORVEX_Retcode ORVEX_Connection::connect(const char* text, std::int64_t length, const char* text2,
                                        std::int64_t length2, Encoding encoding,
                                        ORVEX_ConnectProperties& properties) {
  return inConnectionFrame(ORVEX_NOT_OK, [&](ORVEX::Connection& c) {
    if (properties.isEmpty()) return ORVEX_NOT_OK;
    return c.connectByURL(text, length, text2, length2, encoding, *properties.get());
  });
}

ORVEX_Retcode ORVEX_Connection::connect() {
  return inConnectionFrame(ORVEX_NOT_OK, [&](ORVEX::Connection& c) {
    ORVEX_ConnectProperties temporary;
    if (temporary.isEmpty()) {
      c.error().addMemoryAllocationFailed(1);
      return ORVEX_NOT_OK;
    }
    return c.connectByURL(nullptr, 0, nullptr, 0, ORVEX_StringEncodingType::Ascii,
                          *temporary.get());
  });
}

ORVEX_Retcode ORVEX_Connection::close() {
  return inConnectionFrame(ORVEX_NOT_OK, [](ORVEX::Connection& c) {
    return c.close(ORVEX::Connection::CloseMode::ROLLBACK);
  });
}

ORVEX_Retcode ORVEX_Connection::commitWorkRelease() {
  return inConnectionFrame(ORVEX_NOT_OK, [](ORVEX::Connection& c) {
    return c.close(ORVEX::Connection::CloseMode::COMMIT);
  });
}

ORVEX_Retcode ORVEX_Connection::disconnect() {
  return inConnectionFrame(ORVEX_NOT_OK, [](ORVEX::Connection& c) {
    return c.close(ORVEX::Connection::CloseMode::DISCONNECT);
  });
}

ORVEX_Retcode ORVEX_Connection::abort() {
  return inUnlockedFrame(ORVEX_NOT_OK, [](ORVEX::Connection& c) { return c.abort(); });
}

ORVEX_Retcode ORVEX_Connection::cancel(bool force) {
  return inUnlockedFrame(ORVEX_NOT_OK, [&](ORVEX::Connection& c) { return c.cancel(force); });
}

ORVEX_Retcode ORVEX_Connection::executeSqlInternal(const char* sql) {
  return inConnectionFrame(ORVEX_NOT_OK, [&](ORVEX::Connection& c) {
    return sql == nullptr ? ORVEX_NOT_OK : c.executeSqlInternal(sql);
  });
}

ORVEX_Retcode ORVEX_Connection::commit() {
  return inConnectionFrame(ORVEX_NOT_OK, [](ORVEX::Connection& c) { return c.commit(); });
}

ORVEX_Retcode ORVEX_Connection::rollback() {
  return inConnectionFrame(ORVEX_NOT_OK, [](ORVEX::Connection& c) { return c.rollback(); });
}

bool ORVEX_Connection::isConnected() const {
  return inConnectionFrame(false, [](ORVEX::Connection& c) { return c.isConnected(); });
}

bool ORVEX_Connection::hasLostTransaction() const {
  return inFieldFrame(false, [](ORVEX::Connection& c) { return c.hasLostTransaction(); });
}

bool ORVEX_Connection::isUnicodeDatabase() const {
  return inConnectionFrame(false, [](ORVEX::Connection&) { return true; });
}

bool ORVEX_Connection::checkConnection() const noexcept {
  if (implementation() != nullptr) return true;
  ORVEX::takeNoImplementationPath();
  return false;
}

void ORVEX_Connection::lock() const noexcept {
  if (ORVEX::Connection* c = implementation()) c->lock();
}

void ORVEX_Connection::unlock() const noexcept {
  if (ORVEX::Connection* c = implementation()) c->unlock();
}
