// The exported LOB variable: the checks before each operation, under the
// API mutex of the item's connection, and the operation on the handle.
//
// The item's registry is asked before the handle is touched: a handle its
// item dropped has been freed, so a variable that outlived it is refused
// without reading it.
#include "interfaces/orvex/orvex_lob.h"

#include "interfaces/orvex/impl/connection/item_home.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/interface/connection_frames.h"
#include "interfaces/orvex/impl/interface/implementation_objects.h"
#include "interfaces/orvex/impl/lob/lob.h"
#include "interfaces/orvex/impl/lob/lob_hosts.h"
#include "interfaces/orvex/impl/lob_exchange/keep_alive_lob_host.h"

namespace ORVEX {

namespace {

static_assert(sizeof(ORVEX_LOB) == sizeof(Conversion::LOBVariable),
              "ORVEX_LOB is laid out as the LOB variable the translators fill");

constexpr std::int64_t kNoConnectionPieceSize = 2147483646;

// Holds the API mutex of `owner`'s connection while it lives.
class LOBFrame {
 public:
  explicit LOBFrame(LOBOwner& owner) noexcept {
    if (Session::ItemHome* c = owner.lobConnection()) {
      connection_ = dynamic_cast<Connection*>(c);
      if (connection_ != nullptr) connection_->lock();
    }
  }
  ~LOBFrame() {
    if (connection_ != nullptr) connection_->unlock();
  }
  LOBFrame(const LOBFrame&) = delete;
  LOBFrame& operator=(const LOBFrame&) = delete;

 private:
  Connection* connection_ = nullptr;
};

void invalidLOB(LOBOwner& owner) noexcept {
  owner.lobErrors().setRuntimeError(owner.lobErrorItem(), RuntimeError::INVALID_LOB);
}

// The read checks: 0 when the handle may be read, else the failure (1
// with runtime error 118, or ORVEX_INVALID_OBJECT).
ORVEX_Retcode readCheck(LOB* lob, LOBOwner& owner) noexcept {
  ReadLOBHost* host = owner.lobReadHost();
  if (lob == nullptr) return ORVEX_INVALID_OBJECT;
  if (host == nullptr || !host->checkLOB(lob)) {
    invalidLOB(owner);
    return ORVEX_NOT_OK;
  }
  return lob->getStatus() == LOB::OPEN ? ORVEX_OK : ORVEX_INVALID_OBJECT;
}

ORVEX_Retcode writeCheck(LOB* lob, LOBOwner& owner) noexcept {
  WriteLOBHost* host = owner.lobWriteHost();
  if (lob == nullptr) return ORVEX_INVALID_OBJECT;
  if (host == nullptr || !host->checkLOB(lob)) {
    invalidLOB(owner);
    return ORVEX_NOT_OK;
  }
  return lob->getStatus() == LOB::OPEN ? ORVEX_OK : ORVEX_INVALID_OBJECT;
}

}  // namespace

}  // namespace ORVEX

ORVEX_Retcode ORVEX_LOB::getData(void* buffer, std::int64_t* lengthIndicator, std::int64_t size,
                                 bool terminate) {
  if (m_item == nullptr) return ORVEX_INVALID_OBJECT;
  const ORVEX::LOBFrame frame(*m_item);
  if (const ORVEX_Retcode rc = ORVEX::readCheck(m_lob, *m_item); rc != ORVEX_OK) return rc;
  return m_lob->getData(buffer, lengthIndicator, size, nullptr, terminate);
}

ORVEX_Retcode ORVEX_LOB::getData(void* buffer, std::int64_t* lengthIndicator, std::int64_t size,
                                 std::int64_t position, bool terminate) {
  if (m_item == nullptr) return ORVEX_INVALID_OBJECT;
  const ORVEX::LOBFrame frame(*m_item);
  if (const ORVEX_Retcode rc = ORVEX::readCheck(m_lob, *m_item); rc != ORVEX_OK) return rc;
  return m_lob->getData(buffer, lengthIndicator, size, &position, terminate);
}

ORVEX_Retcode ORVEX_LOB::getData(void* buffer, std::int64_t* lengthIndicator, std::int64_t size,
                                 std::int64_t position, const void* pattern,
                                 std::int64_t patternLength, std::int64_t* foundPosition,
                                 bool terminate) {
  if (m_item == nullptr) return ORVEX_INVALID_OBJECT;
  const ORVEX::LOBFrame frame(*m_item);
  if (const ORVEX_Retcode rc = ORVEX::readCheck(m_lob, *m_item); rc != ORVEX_OK) return rc;
  return m_lob->getData(buffer, lengthIndicator, size, &position, pattern, patternLength,
                        foundPosition, terminate);
}

ORVEX_Retcode ORVEX_LOB::putData(const void* data, std::int64_t* lengthIndicator) {
  if (m_item == nullptr) return ORVEX_INVALID_OBJECT;
  const ORVEX::LOBFrame frame(*m_item);
  if (const ORVEX_Retcode rc = ORVEX::writeCheck(m_lob, *m_item); rc != ORVEX_OK) return rc;
  return m_lob->putData(data, lengthIndicator);
}

ORVEX_Retcode ORVEX_LOB::putData(const void* data, std::int64_t* lengthIndicator,
                                 ORVEX_StringEncodingType::Encoding encoding) {
  if (m_item == nullptr) return ORVEX_INVALID_OBJECT;
  const ORVEX::LOBFrame frame(*m_item);
  if (const ORVEX_Retcode rc = ORVEX::writeCheck(m_lob, *m_item); rc != ORVEX_OK) return rc;
  return m_lob->putData(data, lengthIndicator, encoding);
}

ORVEX_Retcode ORVEX_LOB::close() {
  if (m_item == nullptr) return ORVEX_INVALID_OBJECT;
  const ORVEX::LOBFrame frame(*m_item);
  ORVEX::LOBHost* host = m_item->lobWriteHost();
  if (host == nullptr) host = m_item->lobReadHost();
  if (m_lob == nullptr || host == nullptr || !host->checkLOB(m_lob) ||
      m_lob->getStatus() != ORVEX::LOB::OPEN) {
    return ORVEX_INVALID_OBJECT;
  }
  return m_lob->close();
}

std::int64_t ORVEX_LOB::getLength() {
  if (m_item == nullptr) return -1;
  const ORVEX::LOBFrame frame(*m_item);
  if (ORVEX::readCheck(m_lob, *m_item) != ORVEX_OK) return -1;
  return m_lob->getLength();
}

std::int64_t ORVEX_LOB::getPosition() {
  if (m_item == nullptr) return 0;
  const ORVEX::LOBFrame frame(*m_item);
  if (ORVEX::readCheck(m_lob, *m_item) != ORVEX_OK) return 0;
  return m_lob->getPosition();
}

std::int64_t ORVEX_LOB::getPreferredDataSize() {
  if (m_item == nullptr || m_item->lobConnection() == nullptr) {
    return ORVEX::kNoConnectionPieceSize;
  }
  const ORVEX::LOBFrame frame(*m_item);
  return ORVEX::KeepAliveLOBHost::PREFERRED_LOB_DATA_SIZE;
}

ORVEX_Retcode ORVEX_LOB::setKeepAlive(bool keepAlive) {
  if (m_item == nullptr || m_lob == nullptr) return ORVEX_INVALID_OBJECT;
  ORVEX::LOBOwner& owner = *m_item;
  const ORVEX::LOBFrame frame(owner);
  ORVEX::ReadLOBHost* host = owner.lobReadHost();
  if (host == nullptr) return ORVEX_INVALID_OBJECT;
  // A handle its item dropped is freed: it is not handed on.
  if (!host->checkLOB(m_lob)) {
    ORVEX::invalidLOB(owner);
    return ORVEX_NOT_OK;
  }
  return host->setKeepAlive(keepAlive, &m_item, &m_lob, false);
}
