// The writing side of one LOB parameter value: its execute descriptor, the
// data pieces in the PARAMETERS part and in WRITELOB requests, and the copy
// of a LOB that was read.
#include "interfaces/orvex/impl/lob/write_lob.h"

#include <algorithm>
#include <cstring>

#include "interfaces/orvex/impl/host_types/internal_host_types.h"
#include "interfaces/orvex/impl/lob/lob.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/text/unicode_conversion.h"
#include "interfaces/orvex/impl/trace/code_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/allocator.h"

namespace ORVEX::Conversion {

namespace P = Communication::Protocol;

namespace {

constexpr std::uint8_t OPTION_DATA = 2;
constexpr std::uint8_t OPTION_LAST = 4;
constexpr std::uint32_t kDescriptorBytes = 9;      // behind the type code
constexpr std::uint32_t kRequestEntryHeader = 21;  // locator, options, offset, length
constexpr std::int64_t kUnboundedSearch = 2147483647;
constexpr std::int64_t kNullIndicator = -1;
constexpr std::int64_t kNts = -3;
constexpr std::int64_t kZero = 0;

bool asksDataAtExecute(const std::int64_t* indicator) noexcept {
  return indicator != nullptr && (*indicator == -2 || *indicator <= -100);
}

void store32(std::uint8_t* p, std::uint32_t v) noexcept {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t load32(const std::uint8_t* p) noexcept {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The length up to the first zero unit of `width` bytes on a unit boundary
// within `limit` bytes (the limit when there is none).
std::int64_t terminatedLength(const std::uint8_t* data, std::int64_t limit,
                              std::int64_t width) noexcept {
  if (data == nullptr) return 0;
  std::int64_t n = 0;
  while (n + width <= limit) {
    bool zero = true;
    for (std::int64_t i = 0; i < width; ++i) zero = zero && data[n + i] == 0;
    if (zero) return n;
    n += width;
  }
  return limit;
}

}  // namespace

WriteLOB::WriteLOB(std::int32_t column, std::int64_t row, std::uint8_t sqlType,
                   std::int32_t hostType, const void* data, std::uint64_t bufferLength,
                   const std::int64_t* lengthIndicator, bool terminate, bool deferred) noexcept
    : m_column(column),
      m_row(row),
      m_hosttype(hostType),
      m_data(static_cast<const std::uint8_t*>(data)),
      m_datalength(bufferLength),
      m_lengthindicator(lengthIndicator),
      m_terminate(terminate),
      m_sqltype(sqlType),
      m_deferred(deferred) {
  if (lengthIndicator != nullptr) {
    m_indicatorvalue = *lengthIndicator;
    m_lengthindicator = &m_indicatorvalue;
  }
  if (lengthIndicator != nullptr && *lengthIndicator == kNullIndicator) {
    m_null = true;
    m_finished = true;
  }
}

WriteLOB::~WriteLOB() = default;

void WriteLOB::destroy(WriteLOB* writeLOB, zqtc::allocator& allocator) noexcept {
  if (writeLOB == nullptr) return;
  void* block = dynamic_cast<void*>(writeLOB);
  writeLOB->~WriteLOB();
  zqtc::allocator::deallocate(allocator, block);
}

bool WriteLOB::isLOBHandleHostType() const noexcept {
  return ORVEX::isLOBHandleHostType(m_hosttype);
}

std::int32_t WriteLOB::getDataHostType() const noexcept {
  if (m_datahosttype != 0) return m_datahosttype;
  const std::int32_t pieces = lobPieceHostType(m_hosttype);
  return pieces != 0 ? pieces : m_hosttype;
}

std::int32_t WriteLOB::getDataEncoding() const noexcept {
  std::int32_t type = getDataHostType();
  if (const std::int32_t pieces = lobPieceHostType(type)) type = pieces;
  // UTF-16 is the LOB pieces' own; the table holds the encodings of the
  // exported character host types, and any other type is taken as ASCII.
  if (type == HOSTTYPE_UTF16_BE) return ENCODING_UTF16;
  if (type == HOSTTYPE_UTF16_LE) return ENCODING_UTF16_LE;
  const std::int32_t encoding = characterHostEncoding(type);
  return encoding != 0 ? encoding : ORVEX_StringEncodingType::Ascii;
}

ORVEX_Retcode WriteLOB::setData(const void* data, const std::int64_t* lengthIndicator,
                                std::uint64_t bufferLength, bool terminate,
                                const LOBItem& item) noexcept {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "WriteLOB::setData");
  if (m_finished || (m_haslocator && m_locator.isZero())) {
    item.setRuntimeError(RuntimeError::INVALID_LOB);
    return trace.returns(ORVEX_NOT_OK);
  }
  m_data = static_cast<const std::uint8_t*>(data);
  m_lengthindicator = nullptr;
  if (lengthIndicator != nullptr) {
    m_indicatorvalue = *lengthIndicator;
    m_lengthindicator = &m_indicatorvalue;
  }
  m_datalength = bufferLength;
  m_terminate = terminate;
  m_dataend = nullptr;
  m_endknown = false;
  m_datapos = nullptr;
  m_datahosttype = 0;
  return trace.returns(ORVEX_OK);
}

ORVEX_Retcode WriteLOB::setData_encoding(const void* data, const std::int64_t* lengthIndicator,
                                         std::uint64_t bufferLength, bool terminate,
                                         std::int32_t encoding, const LOBItem& item) noexcept {
  const ORVEX_Retcode rc = setData(data, lengthIndicator, bufferLength, terminate, item);
  if (rc != ORVEX_OK) return rc;
  switch (encoding) {
    case ORVEX_StringEncodingType::UCS2:
      m_datahosttype = ORVEX_HOSTTYPE_UCS2_BE;
      break;
    case ORVEX_StringEncodingType::UCS2_LE:
      m_datahosttype = ORVEX_HOSTTYPE_UCS2_LE;
      break;
    case ORVEX_StringEncodingType::UTF8:
      m_datahosttype = ORVEX_HOSTTYPE_UTF8;
      break;
    case ORVEX_StringEncodingType::CESU8:
      m_datahosttype = ORVEX_HOSTTYPE_CESU8;
      break;
    default:
      m_datahosttype = ORVEX_HOSTTYPE_ASCII;
      break;
  }
  return ORVEX_OK;
}

ORVEX_Retcode WriteLOB::putExecuteDescriptor(P::ParametersPart& part,
                                             const LOBItem& item) noexcept {
  if (m_null) return ORVEX_OK;
  if (part.currentDataLength != 0) {
    item.setRuntimeError(RuntimeError::INVALID_REQUEST_PACKET);
    return ORVEX_NOT_OK;
  }
  const std::uint64_t needed = std::uint64_t{part.usedLength} + 1 + kDescriptorBytes;
  if (part.getRoom() < needed) {
    part.dropField();
    return ORVEX_BUFFER_FULL;
  }
  std::uint8_t* field = part.getRowAt(part.usedLength);
  field[0] = m_sqltype;
  std::memset(field + 1, 0, kDescriptorBytes);
  m_descriptoroffset = static_cast<std::uint64_t>(field + 1 - part.getHeader());
  m_rowoffset = part.usedLength;
  part.usedLength += 1 + kDescriptorBytes;
  return ORVEX_OK;
}

ORVEX_Retcode WriteLOB::computeDataEnd(const LOBItem& item) noexcept {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "WriteLOB::computeDataEnd");
  const std::int64_t* li = m_lengthindicator;
  const auto bufferLength = static_cast<std::int64_t>(
      std::min<std::uint64_t>(m_datalength, static_cast<std::uint64_t>(INT64_MAX)));
  std::int64_t length = 0;
  bool ok = true;
  const std::int32_t type = getDataHostType();
  const auto search = [&](std::int64_t width, bool unboundedWhenNoLimit) {
    if (bufferLength > 0) return terminatedLength(m_data, bufferLength, width);
    return unboundedWhenNoLimit ? terminatedLength(m_data, kUnboundedSearch, width)
                                : terminatedLength(m_data, kUnboundedSearch, width);
  };
  switch (type) {
    case ORVEX_HOSTTYPE_BINARY:
      if (li != nullptr) {
        if (*li >= 0) {
          length = *li;
        } else {
          ok = false;
        }
      }
      break;
    case ORVEX_HOSTTYPE_ASCII:
    case ORVEX_HOSTTYPE_UTF8:
    case ORVEX_HOSTTYPE_CESU8:
    case ORVEX_HOSTTYPE_UCS2_BE:
    case HOSTTYPE_UTF16_BE:
    case ORVEX_HOSTTYPE_UCS2_LE:
    case HOSTTYPE_UTF16_LE: {
      const std::int64_t width = (type == ORVEX_HOSTTYPE_ASCII || type == ORVEX_HOSTTYPE_UTF8 ||
                                  type == ORVEX_HOSTTYPE_CESU8)
                                     ? 1
                                     : 2;
      if (li != nullptr) {
        if (*li >= 0) {
          length = *li;
        } else if (*li == kNts) {
          length = search(width, true);
        } else {
          ok = false;
        }
      } else if (m_terminate) {
        length = search(width, true);
      } else {
        length = bufferLength;
      }
      break;
    }
    case ORVEX_HOSTTYPE_UCS4_BE:
    case ORVEX_HOSTTYPE_UCS4_LE:
      if (li != nullptr) {
        if (*li >= 0) {
          length = *li;
        } else if (*li == kNts) {
          length = search(4, true);
        } else {
          ok = false;
        }
      } else if (m_terminate) {
        length = search(4, true);
      }
      break;
    default:
      item.setRuntimeError(RuntimeError::CONVERSION_FROM_TYPE_FAILED, m_column,
                           printHostTypeName(type), printSQLTypeName(m_sqltype));
      m_dataend = nullptr;
      m_endknown = false;
      m_datapos = nullptr;
      return trace.returns(ORVEX_NOT_OK);
  }
  if (!ok || (length > 0 && m_data == nullptr)) {
    item.setRuntimeError(RuntimeError::INVALID_LENGTH_OR_INDICATOR, m_column);
    m_dataend = nullptr;
    m_endknown = false;
    m_datapos = nullptr;
    return trace.returns(ORVEX_NOT_OK);
  }
  m_dataend = m_data + length;
  m_endknown = true;
  m_datapos = m_data;
  return trace.returns(ORVEX_OK);
}

std::uint8_t* WriteLOB::descriptorAt(P::ParametersPart& part) const noexcept {
  if (m_descriptoroffset == 0 || !part.isValid()) return nullptr;
  const auto size = static_cast<std::uint64_t>(part.getBufferEnd() - part.getHeader());
  if (m_descriptoroffset + kDescriptorBytes > size) return nullptr;
  return part.getHeader() + m_descriptoroffset;
}

ORVEX_Retcode WriteLOB::copyPiece(std::uint8_t* target, std::uint64_t room, std::uint64_t& written,
                                  bool& complete, const LOBItem& item,
                                  P::BorrowedBytes* borrowed) noexcept {
  const auto remaining = static_cast<std::uint64_t>(m_dataend - m_datapos);
  if (getDataHostType() == 1) {
    written = std::min(room, remaining);
    const auto n = static_cast<std::size_t>(written);
    // A large binary piece stays in the application's buffer until the
    // request is sent; a small one is not worth a piece of its own.
    const bool left =
        borrowed != nullptr && n >= kBorrowedPieceAtLeast && borrowed->borrow(target, m_datapos, n);
    if (n != 0 && !left) std::memcpy(target, m_datapos, n);
    m_datapos += written;
    complete = written == remaining;
    return ORVEX_OK;
  }
  std::size_t out = 0;
  const void* stop = m_datapos;
  const support::UC::ConvertResult rc = support::UC::convertString(
      5, target, static_cast<std::size_t>(room), &out, false, getDataEncoding(), m_datapos,
      static_cast<std::size_t>(remaining), &stop);
  if (rc != support::UC::CONVERT_SUCCESS && rc != support::UC::CONVERT_TARGET_TOO_SMALL &&
      !(rc == support::UC::CONVERT_ERROR && room == 0)) {
    item.setRuntimeError(RuntimeError::CHARACTER_CONVERSION_FAILED);
    return ORVEX_NOT_OK;
  }
  written = out;
  m_datapos = static_cast<const std::uint8_t*>(stop);
  complete = rc == support::UC::CONVERT_SUCCESS;
  return ORVEX_OK;
}

ORVEX_Retcode WriteLOB::addStreamData(P::ParametersPart& part, bool closeAtEnd, bool noReserve,
                                      const LOBItem& item) noexcept {
  // The data go behind the finished rows: a row still being written would
  // take them into its fields.
  if (part.usedLength != 0 || part.currentDataLength != 0) {
    item.setRuntimeError(RuntimeError::INVALID_REQUEST_PACKET);
    return ORVEX_NOT_OK;
  }
  const std::uint64_t free = part.getFreeSpace();
  std::uint64_t room = free > part.usedLength ? free - part.usedLength : 0;
  room &= ~std::uint64_t{7};
  if (!noReserve) {
    if (room < m_reserve) return ORVEX_NOT_OK;
    room -= m_reserve;
  }
  const auto before = static_cast<std::uint32_t>(part.getBufferLength()) + part.usedLength;
  std::uint8_t* target = part.getRowAt(part.usedLength);
  std::uint64_t written = 0;
  bool complete = false;
  if (copyPiece(target, room, written, complete, item) != ORVEX_OK) return ORVEX_NOT_OK;
  std::uint8_t* descriptor = descriptorAt(part);
  if (written != 0 || complete) {
    if (descriptor != nullptr) {
      descriptor[0] = complete && closeAtEnd ? OPTION_DATA | OPTION_LAST : OPTION_DATA;
      store32(descriptor + 1, load32(descriptor + 1) + static_cast<std::uint32_t>(written));
      if (load32(descriptor + 5) == 0 && written != 0) store32(descriptor + 5, before);
    }
    if (complete && closeAtEnd) m_finished = true;
    if (written != 0) (void)part.extendLength(static_cast<std::uint32_t>(written));
  }
  return complete ? ORVEX_OK : ORVEX_DATA_TRUNC;
}

void WriteLOB::writeRequestHeader(P::WriteLOBRequestPart& part, std::uint8_t options,
                                  std::uint32_t length) noexcept {
  std::uint8_t* entry = part.getHeader() + m_requestoffset;
  std::memcpy(entry, m_locator.id, 8);
  entry[8] = options;
  for (int i = 0; i < 8; ++i) entry[9 + i] = 0xFF;
  store32(entry + 17, length);
}

ORVEX_Retcode WriteLOB::addStreamData(P::WriteLOBRequestPart& part, bool closeAtEnd,
                                      const LOBItem& item) noexcept {
  const std::uint64_t room = part.getFreeSpace();
  std::uint8_t* target = part.getData() + part.getBufferLength();
  std::uint64_t written = 0;
  bool complete = false;
  if (copyPiece(target, room, written, complete, item, part.borrowedBytes()) != ORVEX_OK) {
    return ORVEX_NOT_OK;
  }
  m_requestlength += static_cast<std::uint32_t>(written);
  if (complete && closeAtEnd) m_finished = true;
  writeRequestHeader(part, complete && closeAtEnd ? OPTION_DATA | OPTION_LAST : OPTION_DATA,
                     m_requestlength);
  if (written != 0) (void)part.extendLength(static_cast<std::uint32_t>(written));
  return complete ? ORVEX_OK : ORVEX_DATA_TRUNC;
}

ORVEX_Retcode WriteLOB::transferStream(P::ParametersPart& part, const LOBItem& item,
                                       bool closeAtEnd, bool noReserve, bool sendDeferred) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "WriteLOB::transferStream(ParametersPart)");
  if (m_null) return trace.returns(ORVEX_OK);
  if (asksDataAtExecute(m_lengthindicator)) {
    m_dataatexecute = true;
    return trace.returns(ORVEX_NEED_DATA);
  }
  std::uint8_t* descriptor = descriptorAt(part);
  if (sendDeferred && m_deferred) {
    if (descriptor != nullptr) descriptor[0] = 0;
    m_deferred = false;
    return trace.returns(ORVEX_OK);
  }
  if (!m_endknown) {
    if (isLOBHandleHostType()) {
      if (descriptor != nullptr) descriptor[0] = OPTION_DATA;
      return trace.returns(ORVEX_OK);
    }
    if (computeDataEnd(item) != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
  }
  if (m_datapos != m_dataend) {
    const ORVEX_Retcode rc = addStreamData(part, closeAtEnd, noReserve, item);
    if (rc == ORVEX_NOT_OK) {
      item.setRuntimeError(RuntimeError::NO_SPACE_IN_REQUEST_PACKET);
      return trace.returns(ORVEX_NOT_OK);
    }
    return trace.returns(rc);
  }
  if (descriptor != nullptr) descriptor[0] = closeAtEnd ? OPTION_DATA | OPTION_LAST : OPTION_DATA;
  if (closeAtEnd) m_finished = true;
  return trace.returns(ORVEX_OK);
}

ORVEX_Retcode WriteLOB::transferStream(P::WriteLOBRequestPart& part, const LOBItem& item,
                                       bool closeAtEnd, bool forPutData, bool* bufferFull) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "WriteLOB::transferStream(WriteLOBRequestPart)");
  if (asksDataAtExecute(m_lengthindicator)) {
    m_dataatexecute = true;
    return trace.returns(ORVEX_NEED_DATA);
  }
  if (!m_endknown) {
    if (!forPutData && isLOBHandleHostType()) return trace.returns(ORVEX_OK);
    if (computeDataEnd(item) != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
  }
  if (m_requestoffset == 0) {
    if (!part.isValid() || part.getFreeSpace() <= kRequestEntryHeader) {
      if (bufferFull != nullptr) *bufferFull = true;
      return trace.returns(ORVEX_DATA_TRUNC);
    }
    m_requestoffset = static_cast<std::uint64_t>(part.getBufferLength()) + 16;
    std::memset(part.getData() + part.getBufferLength(), 0, kRequestEntryHeader);
    (void)part.extendLength(kRequestEntryHeader);
    part.incrementArgumentCount();
    m_requestlength = 0;
  }
  if (m_datapos == m_dataend || m_finished) {
    if (closeAtEnd) m_finished = true;
    writeRequestHeader(part, closeAtEnd ? OPTION_DATA | OPTION_LAST : OPTION_DATA, m_requestlength);
    return trace.returns(ORVEX_OK);
  }
  return trace.returns(addStreamData(part, closeAtEnd, item));
}

void WriteLOB::setLastDataFlag(P::ParametersPart& part) noexcept {
  if (std::uint8_t* descriptor = descriptorAt(part)) descriptor[0] |= OPTION_LAST;
  m_finished = true;
}

void WriteLOB::setLastDataFlag(P::WriteLOBRequestPart& part) noexcept {
  if (m_requestoffset != 0 && part.isValid()) part.getHeader()[m_requestoffset + 8] |= OPTION_LAST;
  m_finished = true;
}

ORVEX_Retcode WriteLOB::setDataEnd(P::WriteLOBRequestPart& part, const LOBItem& item) noexcept {
  m_descriptoroffset = 0;
  m_requestoffset = 0;
  if (setData(nullptr, &kZero, 0, false, item) != ORVEX_OK) return ORVEX_NOT_OK;
  return transferStream(part, item, true, true, nullptr);
}

void WriteLOB::assignLocator(const std::uint8_t* id, std::int32_t connectionId) noexcept {
  std::memcpy(m_locator.id, id, 8);
  m_locator.connectionId = connectionId;
  m_haslocator = true;
  m_descriptoroffset = 0;
  m_requestoffset = 0;
}

// ---- WriteLOBCopy ----

WriteLOBCopy::WriteLOBCopy(std::int32_t column, std::int64_t row, std::uint8_t sqlType,
                           std::int32_t hostType, LOBVariable* source,
                           zqtc::allocator& allocator) noexcept
    : WriteLOB(column, row, sqlType, lobDataHostType(hostType), nullptr, 0, nullptr, false, false),
      m_source(source),
      m_allocator(&allocator) {}

WriteLOBCopy::~WriteLOBCopy() {
  if (m_buffer != nullptr) zqtc::allocator::deallocate(*m_allocator, m_buffer);
}

bool WriteLOBCopy::checkTypes(const LOBItem& item) const noexcept {
  const LOB* source = m_source == nullptr ? nullptr : m_source->handle;
  const std::int32_t own = getDataHostType();
  if (source == nullptr || own == 0 || source->getDataHostType() != own) {
    item.setRuntimeError(RuntimeError::LOB_COPY_DIFFERENT_TYPES, getColumn());
    return false;
  }
  return true;
}

ORVEX_Retcode WriteLOBCopy::readFully(const LOBItem& item) {
  m_readDone = true;
  LOB* source = m_source->handle;
  const std::int64_t length = source->getLength();
  std::int64_t factor = 1;
  const std::int32_t type = source->getDataHostType();
  if (type == 4 || type == 37) factor = 3;
  if (type == 20 || type == 21) factor = 2;
  if (length < 0 || length > INT64_MAX / factor) {
    item.setOutOfMemory();
    return ORVEX_NOT_OK;
  }
  const std::int64_t size = length * factor;
  m_buffer = static_cast<std::uint8_t*>(zqtc::allocator::allocate_no_throw(
      *m_allocator, static_cast<std::size_t>(std::max<std::int64_t>(size, 1))));
  if (m_buffer == nullptr) {
    item.setOutOfMemory();
    return ORVEX_NOT_OK;
  }
  std::int64_t start = 1;
  m_lengthRead = 0;
  const ORVEX_Retcode rc = source->getData(m_buffer, &m_lengthRead, size, &start, false);
  if (rc != ORVEX_OK) {
    m_lengthRead = 0;
    return rc;
  }
  return setData(m_buffer, &m_lengthRead, static_cast<std::uint64_t>(m_lengthRead), false, item);
}

ORVEX_Retcode WriteLOBCopy::transferStream(P::ParametersPart& part, const LOBItem& item, bool,
                                           bool noReserve, bool sendDeferred) {
  if (!checkTypes(item)) return ORVEX_NOT_OK;
  if (!m_readDone) {
    if (const ORVEX_Retcode rc = readFully(item); rc != ORVEX_OK) return rc;
  }
  return WriteLOB::transferStream(part, item, true, noReserve, sendDeferred);
}

ORVEX_Retcode WriteLOBCopy::transferStream(P::WriteLOBRequestPart& part, const LOBItem& item, bool,
                                           bool, bool* bufferFull) {
  if (!checkTypes(item)) return ORVEX_NOT_OK;
  if (!m_readDone) {
    if (const ORVEX_Retcode rc = readFully(item); rc != ORVEX_OK) return rc;
  }
  return WriteLOB::transferStream(part, item, true, false, bufferFull);
}

}  // namespace ORVEX::Conversion
