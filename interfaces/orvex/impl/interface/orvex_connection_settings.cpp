// ORVEX_Connection: the settings, state and field methods.
#include "interfaces/orvex/impl/interface/connection_frames.h"
#include "interfaces/orvex/orvex_client_info.h"
#include "interfaces/orvex/orvex_connect_properties.h"

void ORVEX_Connection::setAutoCommit(bool value) {
  inConnectionFrame(0, [&](ORVEX::Connection& c) {
    c.setAutoCommit(value);
    return 0;
  });
}

bool ORVEX_Connection::getAutoCommit() const {
  return inConnectionFrame(false, [](ORVEX::Connection& c) { return c.getAutoCommit(); });
}

void ORVEX_Connection::setSQLMode(ORVEX_SQLMode mode) {
  inConnectionFrame(0, [&](ORVEX::Connection& c) {
    c.setSQLMode(mode);
    return 0;
  });
}

ORVEX_Retcode ORVEX_Connection::setTransactionIsolation(int level) {
  return inConnectionFrame(ORVEX_NOT_OK,
                           [&](ORVEX::Connection& c) { return c.setTransactionIsolation(level); });
}

int ORVEX_Connection::getTransactionIsolation() const {
  return inConnectionFrame(0, [](ORVEX::Connection& c) { return c.getTransactionIsolation(); });
}

int ORVEX_Connection::getKernelVersion() const {
  return inConnectionFrame(0, [](ORVEX::Connection& c) { return c.getKernelVersion(); });
}

bool ORVEX_Connection::isDistributedTransaction() const {
  return inConnectionFrame(false,
                           [](ORVEX::Connection& c) { return c.isDistributedTransaction(); });
}

ORVEX_Connection::TransactionStatus ORVEX_Connection::getTransactionStatus() {
  return inConnectionFrame(NO_TRANSACTION, [](ORVEX::Connection& c) {
    return static_cast<TransactionStatus>(c.getTransactionStatus());
  });
}

void ORVEX_Connection::getCurrentSchema(void* buffer, Encoding encoding, std::int64_t bufferSize,
                                        std::int64_t* lengthIndicator) const {
  inConnectionFrame(0, [&](ORVEX::Connection& c) {
    c.getCurrentSchema(buffer, encoding, bufferSize, lengthIndicator);
    return 0;
  });
}

ORVEX_Retcode ORVEX_Connection::getConnectionFeatures(ORVEX_ConnectProperties& features) {
  if (features.isEmpty()) return ORVEX_NOT_OK;
  return inConnectionFrame(
      ORVEX_NOT_OK, [&](ORVEX::Connection& c) { return c.getConnectionFeatures(*features.get()); });
}

ORVEX_ClientInfo* ORVEX_Connection::getClientInfo() {
  return inConnectionFrame(static_cast<ORVEX_ClientInfo*>(nullptr),
                           [&](ORVEX::Connection& c) -> ORVEX_ClientInfo* {
                             ORVEX::ClientInfo* info = c.getClientInfo();
                             if (info == nullptr) return nullptr;
                             connectionStorage()->clientInfo = ORVEX_ClientInfo(info);
                             return &connectionStorage()->clientInfo;
                           });
}

bool ORVEX_Connection::isScrollableCursorSupported() {
  return inFieldFrame(false, [](ORVEX::Connection& c) { return c.isScrollableResultSupported(); });
}

bool ORVEX_Connection::isCommitRedirectedConnection() {
  return inFieldFrame(false, [](ORVEX::Connection& c) { return c.isCommitRedirected(); });
}

bool ORVEX_Connection::isVantorServer() const {
  return inFieldFrame(false, [](ORVEX::Connection& c) { return c.isVantorServer(); });
}

void* ORVEX_Connection::getTableTypes() const {
  return inFieldFrame(static_cast<void*>(nullptr),
                      [](ORVEX::Connection& c) { return c.getTableTypes(); });
}

void ORVEX_Connection::setTableTypes(void* tableTypes) {
  inFieldFrame(0, [&](ORVEX::Connection& c) {
    if (c.getTableTypes() == nullptr) c.setTableTypes(tableTypes);
    return 0;
  });
}

std::uint64_t ORVEX_Connection::getCounter(int index) const {
  return inFieldFrame(std::uint64_t{0}, [&](ORVEX::Connection& c) -> std::uint64_t {
    // Tested as unsigned, so that a negative index is outside too.
    if (static_cast<unsigned>(index) >= unsigned{ORVEX::Connection::COUNTER_COUNT}) return 0;
    return c.getCounter(index);
  });
}
