// ORVEX_ResultSetShm: a result read chunk by chunk into shared memory, which
// the library does not support. ORVEX_PreparedStatement::getResultSetShm
// never hands one out and no application can make one; the class keeps the
// interface whole for the applications written against it. Its methods
// record no error.
#pragma once

#include <cstdint>

#include "interfaces/orvex/retcode.h"

class ORVEX_ResultSetMetaData;
class ORVEX_ShmDescriptor;

class ORVEX_ResultSetShm {
 public:
  // Not supported: ORVEX_NOT_OK, the memory untouched.
  ORVEX_Retcode nextChunk(ORVEX_ShmDescriptor&, std::uint32_t, bool) { return ORVEX_NOT_OK; }
  // Not supported: null.
  ORVEX_ResultSetMetaData* getResultMetadata() { return nullptr; }
  // Nothing to close.
  void close() {}

  ORVEX_ResultSetShm& operator=(const ORVEX_ResultSetShm& other) noexcept {
    m_result = other.m_result;
    return *this;
  }

 private:
  ORVEX_ResultSetShm() noexcept = default;
  ORVEX_ResultSetShm(const ORVEX_ResultSetShm&) = default;
  ~ORVEX_ResultSetShm() = default;

  void* m_result = nullptr;  // never set
};
