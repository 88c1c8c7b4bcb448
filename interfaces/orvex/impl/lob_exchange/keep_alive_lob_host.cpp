#include "interfaces/orvex/impl/lob_exchange/keep_alive_lob_host.h"

#include <cstring>
#include <new>

#include "interfaces/orvex/impl/lob/read_lob.h"
#include "interfaces/orvex/impl/lob_exchange/lob_round_trips.h"
#include "interfaces/orvex/impl/lob_exchange/lob_value_reads.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"

namespace ORVEX {

namespace {

// The encoding a kept-alive LOB of data host type `type` is delivered in
// (0: bytes), -1 for a type it cannot be read into.
std::int32_t deliveryEncoding(std::int32_t type) noexcept {
  return type == 1 ? 0 : lobCharacterEncoding(type);
}

}  // namespace

KeepAliveLOBHost::KeepAliveLOBHost(const Session::ItemRoles& connection) noexcept
    : LOBHost(connection.home.getAllocator()),
      ReadLOBHost(connection.home.getAllocator()),
      connection_(connection),
      handles_(connection.home.getAllocator()) {}

KeepAliveLOBHost::~KeepAliveLOBHost() {
  // The registered ones go with the registry.
  for (LOB* lob : handles_) {
    if (!LOBHost::checkLOB(lob)) LOB::destroy(lob);
  }
}

KeepAliveLOBHost& KeepAliveLOBHost::of(const Session::ItemRoles& connection) {
  if (auto* host = dynamic_cast<KeepAliveLOBHost*>(connection.requests.keepAliveLOBStore()))
    return *host;
  void* block = zqtc::allocator::allocate(connection.home.getAllocator(), sizeof(KeepAliveLOBHost));
  auto* host = new (block) KeepAliveLOBHost(connection);
  connection.requests.adoptKeepAliveLOBStore(host);
  return *host;
}

ORVEX_Retcode KeepAliveLOBHost::keepAlive(const Session::ItemRoles& connection,
                                          const ReadLOB& readLOB, const LOB& handle,
                                          const LOBResultSetId& id, bool quiet, Error& error,
                                          LOBOwner** ownerField, LOB** handleField) noexcept {
  KeepAliveLOBHost* host = nullptr;
  try {
    host = &of(connection);
  } catch (const zqtc::exception&) {
    error.addMemoryAllocationFailed(1);
    return ORVEX_NOT_OK;
  }
  const std::int64_t index = connection.requests.nextLOBIndex();
  ReadLOB* readCopy = readLOB.cloneForKeepAlive(index, connection.home.getAllocator(), id, error);
  if (readCopy == nullptr) return ORVEX_NOT_OK;
  LOB* handleCopy = handle.cloneForKeepAlive(index, *host, error, quiet);
  if (handleCopy == nullptr) {
    host->destroyReadLOB(readCopy);
    return ORVEX_NOT_OK;
  }
  if (!quiet) {
    const ConnectionTrace lines(connection.home.traceRuntime(), &connection.home);
    lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "LOB CLONE ", handle, " TO ", *handleCopy);
  }
  if (host->registerKeepAliveLOB(readCopy, handleCopy, id, error) != ORVEX_OK) {
    host->destroyReadLOB(readCopy);
    handleCopy->setStatus(LOB::INVALID);
    LOB::destroy(handleCopy);
    *ownerField = host;
    *handleField = nullptr;
    return ORVEX_NOT_OK;
  }
  *ownerField = host;
  *handleField = handleCopy;
  return ORVEX_OK;
}

ORVEX_Retcode KeepAliveLOBHost::registerKeepAliveLOB(ReadLOB* readLOB, LOB* handle,
                                                     const LOBResultSetId& id,
                                                     Error& error) noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Connection::registerKeepAliveLOB");
  try {
    if (!addReadLOB(readLOB)) {
      error.addMemoryAllocationFailed(1);
      return trace.returns(ORVEX_NOT_OK);
    }
  } catch (const zqtc::exception&) {
    error.addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  try {
    handles_.push_back(handle);
  } catch (const zqtc::exception&) {
    ReadLOBHost::removeReadLOB(readLOB);
    error.addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  try {
    addLOB(handle);
  } catch (const zqtc::exception&) {
    forgetLastHandle();
    ReadLOBHost::removeReadLOB(readLOB);
    error.addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  Session::ResultSetId cursor;
  std::memcpy(cursor.bytes, id.id, sizeof cursor.bytes);
  cursor.connectionId = id.connectionId;
  try {
    connection_.requests.registerKeepAliveCursor(cursor);
  } catch (const zqtc::exception&) {
    LOBHost::removeLOB(handle);
    forgetLastHandle();
    ReadLOBHost::removeReadLOB(readLOB);
    error.addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(ORVEX_OK);
}

void KeepAliveLOBHost::forgetLastHandle() noexcept {
  handles_.pop_back();
  // A first filing that failed leaves no storage behind.
  if (!handles_.empty()) return;
  zqtc::vector<LOB*> none(connection_.home.getAllocator());
  handles_.swap(none);
}

ReadLOB* KeepAliveLOBHost::readLOBOf(const LOB& lob) noexcept {
  // Kept-alive LOBs are filed under column 1 and their index, never 0.
  if (lob.getRow() == 0) return nullptr;
  return getReadLOB(1, lob.getRow());
}

ORVEX_Retcode KeepAliveLOBHost::read(LOB& lob, ReadLOB& readLOB, void* data,
                                     std::int64_t* lengthIndicator, std::int64_t size,
                                     bool terminate) noexcept {
  const LOBItem item(connection_.home.errorItem(), connection_.home.error());
  const std::int32_t encoding = deliveryEncoding(lob.getDataHostType());
  if (encoding < 0) {
    item.setRuntimeError(RuntimeError::INVALID_LOB);
    return ORVEX_NOT_OK;
  }
  std::int64_t offset = 0;
  return readThroughChunks(connection_, *this, readLOB, false, item, [&] {
    return encoding == 0
               ? readLOB.transferBinaryStream(nullptr, data, size, lengthIndicator, &offset, item)
               : readLOB.transferStream(nullptr, data, size, lengthIndicator, &offset, encoding,
                                        terminate, false, item);
  });
}

ORVEX_Retcode KeepAliveLOBHost::getData(LOB& lob, void* data, std::int64_t* lengthIndicator,
                                        std::int64_t size, std::int64_t* position, bool terminate,
                                        bool) {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Connection::getData");
  if (!LOBHost::checkLOB(&lob)) return trace.returns(ORVEX_NOT_OK);
  const ConnectionTrace lines(connection_.home.traceRuntime(), &connection_.home);
  lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "INDEX: ", lob.getRow());
  ReadLOB* readLOB = readLOBOf(lob);
  if (readLOB == nullptr) {
    connection_.home.error().setRuntimeError(connection_.home.errorItem(),
                                             RuntimeError::INVALID_LOB);
    return trace.returns(ORVEX_NOT_OK);
  }
  lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "LOCATOR: ", readLOB->getLocator());
  if (lengthIndicator != nullptr) *lengthIndicator = 0;
  if (current_ != readLOB) {
    current_ = readLOB;
    readLOB->setPosition(1);
  }
  if (position != nullptr) {
    readLOB->setPosition(*position == 0 ? 1 : *position);
    lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "POSITION:", readLOB->getPosition());
  }
  return trace.returns(read(lob, *readLOB, data, lengthIndicator, size, terminate));
}

ORVEX_Retcode KeepAliveLOBHost::getDataWithPattern(LOB& lob, void* data,
                                                   std::int64_t* lengthIndicator, std::int64_t size,
                                                   std::int64_t* position, const void* pattern,
                                                   std::int64_t patternLength,
                                                   std::int64_t* foundPosition, bool terminate,
                                                   bool) {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Connection::getData(pattern)");
  if (!LOBHost::checkLOB(&lob)) return trace.returns(ORVEX_NOT_OK);
  ReadLOB* readLOB = readLOBOf(lob);
  if (readLOB == nullptr) {
    connection_.home.error().setRuntimeError(connection_.home.errorItem(),
                                             RuntimeError::INVALID_LOB);
    return trace.returns(ORVEX_NOT_OK);
  }
  const std::int32_t type = lob.getDataHostType();
  const std::int32_t encoding = lobPatternEncoding(type);
  const std::int64_t start = position == nullptr ? 1 : *position;
  current_ = readLOB;
  const LOBItem item(connection_.home.errorItem(), connection_.home.error());
  std::int64_t found = 0;
  const ORVEX_Retcode rc = findLOBRoundTrip(connection_, *readLOB, pattern, patternLength, encoding,
                                            type == 1, start, item, found);
  if (rc != ORVEX_OK) return trace.returns(rc);
  if (foundPosition != nullptr) *foundPosition = found;
  const ConnectionTrace lines(connection_.home.traceRuntime(), &connection_.home);
  lines.line(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO, "FOUND POSITION: ", found);
  readLOB->setRepositioned();
  if (size < 1) return trace.returns(ORVEX_OK);
  return trace.returns(getData(lob, data, lengthIndicator, size, &found, terminate, true));
}

std::int64_t KeepAliveLOBHost::getLength(LOB& lob) {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Connection::getLength");
  connection_.home.error().clear();
  const ReadLOB* readLOB = readLOBOf(lob);
  if (readLOB == nullptr) {
    connection_.home.error().setRuntimeError(connection_.home.errorItem(),
                                             RuntimeError::INVALID_LOB);
    return trace.returns(std::int64_t{-1});
  }
  return trace.returns(readLOB->lengthFor(lob.getDataHostType()));
}

ORVEX_Retcode KeepAliveLOBHost::setKeepAlive(bool keepAlive, LOBOwner**, LOB**, bool) {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Connection::setKeepAlive");
  trace.argument("keepalive", keepAlive);
  return trace.returns(ORVEX_NOT_OK);
}

ORVEX_Retcode KeepAliveLOBHost::closeLOB(LOB* lob) {
  return connection_.requests.closeKeepAliveLOB(lob);
}

bool KeepAliveLOBHost::checkLOB(const void* lob) const noexcept {
  return LOBHost::checkLOB(static_cast<const LOB*>(lob));
}

std::int64_t KeepAliveLOBHost::lobIndex(const void* lob) const noexcept {
  return static_cast<const LOB*>(lob)->getRow();
}

bool KeepAliveLOBHost::findReadLOB(std::int64_t index, Session::ResultSetId& cursor,
                                   std::int64_t& locator) const noexcept {
  if (index == 0) return false;
  const ReadLOB* readLOB = const_cast<KeepAliveLOBHost*>(this)->getReadLOB(1, index);
  if (readLOB == nullptr) return false;
  std::memcpy(cursor.bytes, readLOB->getResultSetId().id, sizeof cursor.bytes);
  cursor.connectionId = readLOB->getResultSetId().connectionId;
  locator = readLOB->getLocator().idValue();
  return true;
}

void KeepAliveLOBHost::removeReadLOB(std::int64_t index) noexcept {
  if (index == 0) return;
  ReadLOB* readLOB = getReadLOB(1, index);
  if (readLOB == nullptr) return;
  if (current_ == readLOB) current_ = nullptr;
  ReadLOBHost::removeReadLOB(readLOB);
  destroyReadLOB(readLOB);
}

void KeepAliveLOBHost::removeLOB(const void* lob) noexcept {
  LOBHost::removeLOB(const_cast<LOB*>(static_cast<const LOB*>(lob)));
}

void KeepAliveLOBHost::invalidateLOBs() noexcept {
  for (LOB* lob : handles_) {
    if (!LOBHost::checkLOB(lob)) continue;
    lob->setStatus(LOB::INVALID);
    LOBHost::removeLOB(lob);
  }
  current_ = nullptr;
  clearReadLOBs();
}

}  // namespace ORVEX
