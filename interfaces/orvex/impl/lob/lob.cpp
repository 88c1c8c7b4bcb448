// The LOB handle: its operations forwarded to the owner's hosts, the read
// position it keeps, its keep-alive copy and its trace form.
#include "interfaces/orvex/impl/lob/lob.h"
#include "interfaces/orvex/impl/lob/position_arithmetic.h"

#include <new>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/lob/lob_hosts.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/allocator.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

namespace {

bool isUCS2LOB(std::int32_t hostType) noexcept {
  return hostType == LOB_HOSTTYPE_UCS2_BE_CLOB || hostType == LOB_HOSTTYPE_UCS2_LE_CLOB;
}

// The handle's owner item as the method trace names it.
TraceRuntime* runtimeOf(LOBOwner* owner) noexcept {
  return owner == nullptr ? nullptr : owner->lobErrorItem().getErrorTraceRuntime();
}

}  // namespace

std::int32_t lobDataHostType(std::int32_t hostType) noexcept {
  switch (hostType) {
    case LOB_HOSTTYPE_BLOB:
      return ORVEX_HOSTTYPE_BINARY;
    case LOB_HOSTTYPE_ASCII_CLOB:
      return ORVEX_HOSTTYPE_ASCII;
    case LOB_HOSTTYPE_UTF8_CLOB:
      return ORVEX_HOSTTYPE_UTF8;
    case LOB_HOSTTYPE_UCS2_BE_CLOB:
      return ORVEX_HOSTTYPE_UCS2_BE;
    case LOB_HOSTTYPE_UCS2_LE_CLOB:
      return ORVEX_HOSTTYPE_UCS2_LE;
    default:
      return 0;
  }
}

LOB::LOB(std::int32_t index, std::int64_t row, std::int32_t hostType, bool forRead,
         const LocatorID& locator, LOBOwner& owner) noexcept
    : m_index(index),
      m_row(row),
      m_locator(locator),
      m_hosttype(hostType),
      m_owner(&owner),
      m_allocator(&owner.lobAllocator()) {
  if (forRead) {
    m_readhost = owner.lobReadHost();
  } else {
    m_writehost = owner.lobWriteHost();
  }
}

LOB* LOB::create(std::int32_t index, std::int64_t row, std::int32_t hostType, bool forRead,
                 const LocatorID& locator, LOBOwner& owner) noexcept {
  void* block = zqtc::allocator::allocate_no_throw(owner.lobAllocator(), sizeof(LOB));
  if (block == nullptr) return nullptr;
  return new (block) LOB(index, row, hostType, forRead, locator, owner);
}

void LOB::destroy(LOB* lob) noexcept {
  if (lob == nullptr) return;
  zqtc::allocator* a = lob->m_allocator;
  lob->~LOB();
  zqtc::allocator::deallocate(*a, lob);
}

LOBHost* LOB::getHost() const noexcept {
  if (m_writehost != nullptr) return m_writehost;
  return m_readhost;
}

ORVEX_Retcode LOB::putData(const void* data, const std::int64_t* lengthIndicator) {
  ORVEX_METHOD_TRACE(trace, runtimeOf(m_owner), "LOB::putData");
  if (m_writehost == nullptr) {
    m_owner->lobErrors().setRuntimeError(m_owner->lobErrorItem(), RuntimeError::LOB_READ_FAILED,
                                         m_index);
    return trace.returns(ORVEX_NOT_OK);
  }
  const ORVEX_Retcode rc = m_writehost->putData(*this, data, lengthIndicator);
  if (rc == ORVEX_OK && m_position != 0) {
    m_position = lengthIndicator == nullptr ? 0 : saturatedAdd(m_position, *lengthIndicator);
  }
  return trace.returns(rc);
}

ORVEX_Retcode LOB::putData(const void* data, const std::int64_t* lengthIndicator,
                           ORVEX_StringEncodingType::Encoding encoding) {
  ORVEX_METHOD_TRACE(trace, runtimeOf(m_owner), "LOB::putData");
  if (m_writehost == nullptr) {
    m_owner->lobErrors().setRuntimeError(m_owner->lobErrorItem(), RuntimeError::LOB_READ_FAILED,
                                         m_index);
    return trace.returns(ORVEX_NOT_OK);
  }
  const ORVEX_Retcode rc = m_writehost->putData(*this, data, lengthIndicator, encoding);
  if (rc == ORVEX_OK && m_position != 0) {
    m_position = lengthIndicator == nullptr ? 0 : saturatedAdd(m_position, *lengthIndicator);
  }
  return trace.returns(rc);
}

ORVEX_Retcode LOB::getData(void* data, std::int64_t* lengthIndicator, std::int64_t size,
                           std::int64_t* position, bool terminate) {
  ORVEX_METHOD_TRACE(trace, runtimeOf(m_owner), "LOB::getData");
  if (m_readhost == nullptr) {
    m_owner->lobErrors().setRuntimeError(m_owner->lobErrorItem(), RuntimeError::LOB_WRITE_FAILED,
                                         m_index);
    return trace.returns(ORVEX_NOT_OK);
  }
  std::int64_t localIndicator = size;
  std::int64_t* indicator = lengthIndicator != nullptr ? lengthIndicator : &localIndicator;
  std::int64_t copy = m_position;
  std::int64_t* passed = &copy;
  if (position != nullptr) {
    m_position = *position;
    passed = position;
  }
  const std::int64_t base = m_position == 0 ? 1 : m_position;
  if (position == nullptr) copy = base;
  const ORVEX_Retcode rc =
      m_readhost->getData(*this, data, indicator, size, passed, terminate, true);
  const auto units = [&](std::int64_t n) { return isUCS2LOB(m_hosttype) ? n / 2 : n; };
  if (rc == ORVEX_OK) {
    m_position = saturatedAdd(base, units(*indicator));
  } else if (rc == ORVEX_DATA_TRUNC) {
    std::int64_t d = size;
    if (terminate) {
      const std::int64_t width = isUCS2LOB(m_hosttype) ? 2 : 1;
      d = size < width ? 0 : size - width;
    }
    m_position = saturatedAdd(base, units(d));
  } else {
    m_position = 0;
  }
  return trace.returns(rc);
}

ORVEX_Retcode LOB::getData(void* data, std::int64_t* lengthIndicator, std::int64_t size,
                           std::int64_t* position, const void* pattern, std::int64_t patternLength,
                           std::int64_t* foundPosition, bool terminate) {
  ORVEX_METHOD_TRACE(trace, runtimeOf(m_owner), "LOB::getData(pattern)");
  if (m_readhost == nullptr) {
    m_owner->lobErrors().setRuntimeError(m_owner->lobErrorItem(), RuntimeError::LOB_WRITE_FAILED,
                                         m_index);
    return trace.returns(ORVEX_NOT_OK);
  }
  const ORVEX_Retcode rc =
      m_readhost->getDataWithPattern(*this, data, lengthIndicator, size, position, pattern,
                                     patternLength, foundPosition, terminate, true);
  if (rc == ORVEX_NOT_OK) {
    m_position = 0;
  } else if (m_position != 0) {
    if (position != nullptr) m_position = *position;
    if (lengthIndicator != nullptr) {
      const std::int64_t l = *lengthIndicator;
      if (l < size) {
        m_position = saturatedAdd(m_position, l);
      } else {
        m_position = saturatedAdd(m_position, size);
        if (terminate) {
          const bool wide = isUCS2LOB(m_hosttype) || m_hosttype == HOSTTYPE_UTF16_BE_LOB ||
                            m_hosttype == HOSTTYPE_UTF16_LE_LOB;
          if (wide && size >= 2) m_position = saturatedAdd(m_position, -2);
          if (!wide && size >= 1) m_position = saturatedAdd(m_position, -1);
        }
      }
    }
  }
  return trace.returns(rc);
}

std::int64_t LOB::getLength() {
  ORVEX_METHOD_TRACE(trace, runtimeOf(m_owner), "LOB::getLength");
  if (m_readhost == nullptr) {
    m_owner->lobErrors().setRuntimeError(m_owner->lobErrorItem(), RuntimeError::LOB_WRITE_FAILED,
                                         m_index);
    return trace.returns(std::int64_t{-1});
  }
  return trace.returns(m_readhost->getLength(*this));
}

ORVEX_Retcode LOB::close() {
  ORVEX_METHOD_TRACE(trace, runtimeOf(m_owner), "ORVEX_LOB::close");
  ORVEX_Retcode rc = ORVEX_OK;
  if (m_status == OPEN) {
    LOBHost* host = getHost();
    if (host != nullptr) rc = host->closeLOB(this);
  }
  m_position = 0;
  m_status = CLOSED;
  return trace.returns(rc);
}

LOB* LOB::cloneForKeepAlive(std::int64_t index, LOBOwner& connectionOwner, Error& error,
                            bool) const noexcept {
  ORVEX_METHOD_TRACE(trace, runtimeOf(&connectionOwner), "LOB::cloneForKeepAlive");
  LOB* clone = create(1, index, m_hosttype, true, m_locator, connectionOwner);
  if (clone == nullptr) {
    error.addMemoryAllocationFailed(1);
    return nullptr;
  }
  clone->m_status = m_status;
  clone->m_position = m_position;
  clone->m_keepaliveclone = true;
  return clone;
}

zqtc::ostream& operator<<(zqtc::ostream& out, const LOB& lob) {
  if (lob.isKeepAliveClone()) {
    out << "LOB[index=" << lob.getRow();
  } else {
    out << "LOB[column=" << lob.getIndex() << ", row=" << lob.getRow();
  }
  return out << "] [" << static_cast<const void*>(&lob) << ']';
}

}  // namespace ORVEX
