// The reading side of one LOB value: construction from its descriptor, the
// chunk requests and replies, and the transfers into the application's
// buffer.
#include "interfaces/orvex/impl/lob/read_lob.h"
#include "interfaces/orvex/impl/lob/position_arithmetic.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/protocol/lob_request_parts.h"
#include "interfaces/orvex/impl/text/character_iterators.h"
#include "interfaces/orvex/impl/text/unicode_conversion.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/string_encoding_type.h"
#include "zqt/base/allocator.h"

namespace ORVEX {

namespace {

constexpr std::uint8_t SQL_CLOB = 25;
constexpr std::uint8_t SQL_NCLOB = 26;
constexpr std::uint8_t SQL_BLOB = 27;
constexpr std::uint8_t SQL_LOCATOR = 31;
constexpr std::uint8_t SQL_NLOCATOR = 32;
constexpr std::uint8_t SQL_TEXT = 51;
constexpr std::uint8_t SQL_BINTEXT = 53;
constexpr std::int64_t kRequestReserve = 1024;
// What an empty chunk reads from: no byte of it is ever read.
constexpr std::uint8_t kNoBytes[1] = {0};
constexpr std::int64_t kInt32Max = 0x7FFFFFFF;

std::uint8_t lobTypeOf(std::uint8_t sqlType, std::uint8_t sourceType) noexcept {
  switch (static_cast<std::uint8_t>(sqlType & 0x7F)) {
    case SQL_CLOB:
      return ReadLOB::CLOB;
    case SQL_NCLOB:
      return ReadLOB::NCLOB;
    case SQL_BLOB:
      return ReadLOB::BLOB;
    case SQL_LOCATOR:
      return sourceType == 2 ? ReadLOB::CLOB : sourceType == 3 ? ReadLOB::NCLOB : ReadLOB::BLOB;
    case SQL_NLOCATOR:
    case SQL_TEXT:
    case SQL_BINTEXT:
      return ReadLOB::NCLOB;
    default:
      return 0;
  }
}

// Steps over `k` characters of the `n` bytes at `bytes` by the lead-byte
// rule, never past the end: the byte offset reached.
std::uint32_t skipCharacters(const std::uint8_t* bytes, std::uint32_t n, std::int64_t k) noexcept {
  std::uint32_t pos = 0;
  for (std::int64_t skipped = 0; skipped < k && pos < n; ++skipped) {
    std::uint32_t length = lobLeadByteLength(bytes[pos]);
    if (length == 0) length = 1;
    pos = length > n - pos ? n : pos + length;
  }
  return pos;
}

// The same by the CESU-8 rule: a 3-byte high surrogate followed by a
// second 3-byte sequence is one character.
std::uint32_t skipCesu8Characters(const std::uint8_t* bytes, std::uint32_t n,
                                  std::int64_t k) noexcept {
  std::uint32_t pos = 0;
  for (std::int64_t skipped = 0; skipped < k && pos < n; ++skipped) {
    std::uint32_t length = lobLeadByteLength(bytes[pos]);
    if (length == 0) length = 1;
    if (length == 3 && n - pos >= 6 && bytes[pos] == 0xED && (bytes[pos + 1] & 0xF0) == 0xA0) {
      length = 6;
    }
    pos = length > n - pos ? n : pos + length;
  }
  return pos;
}

void setIndicator(std::int64_t* indicator, std::int64_t value) noexcept {
  if (indicator != nullptr) *indicator = value;
}

}  // namespace

std::uint32_t lobLeadByteLength(std::uint8_t lead) noexcept {
  return static_cast<std::uint32_t>(support::UTF8::sequenceLength(lead));
}

ReadLOB::ReadLOB(std::int32_t column, std::int64_t row, std::uint8_t sqlType,
                 const LOBDescriptor& descriptor, std::int32_t connectionId, bool storeData,
                 zqtc::allocator& allocator, const LOBItem& item)
    : m_column(column), m_row(row), m_locatortype(sqlType), m_allocator(&allocator) {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "ReadLOB::ReadLOB");
  m_lobtype = lobTypeOf(sqlType, descriptor.sourceType);
  m_options = descriptor.options;
  if (descriptor.isNull()) {
    if (m_lobtype == 0) item.setRuntimeError(RuntimeError::LOB_INVALIDATED_BY_ERROR, column);
    return;
  }
  m_bytelength = descriptor.byteLength;
  m_charactersize = descriptor.characterLength;
  std::memcpy(m_locator.id, descriptor.locator, 8);
  m_locator.connectionId = connectionId;
  if (descriptor.hasData() && descriptor.chunkLength != 0 && descriptor.chunk != nullptr) {
    m_chunksize = descriptor.chunkLength;
    m_chunksize_characters = countCharacters(descriptor.chunk, descriptor.chunkLength);
    m_chunkpos = 1;
    m_state = 1;
    if (storeData) {
      m_data = static_cast<std::uint8_t*>(
          zqtc::allocator::allocate_no_throw(allocator, descriptor.chunkLength));
      if (m_data != nullptr) {
        std::memcpy(m_data, descriptor.chunk, descriptor.chunkLength);
        m_datacapacity = descriptor.chunkLength;
      } else {
        // The chunk is dropped; the first transfer asks the server for it.
        m_chunksize = 0;
        m_chunksize_characters = 0;
        m_chunkpos = 0;
        m_state = 0;
      }
    }
  }
}

ReadLOB::~ReadLOB() { clearData(); }

std::int64_t ReadLOB::lengthFor(std::int32_t dataHostType) const noexcept {
  std::int64_t length = -1;
  switch (dataHostType) {
    case ORVEX_HOSTTYPE_BINARY:
      length = m_bytelength;
      break;
    case ORVEX_HOSTTYPE_ASCII:
    case ORVEX_HOSTTYPE_UTF8:
    case ORVEX_HOSTTYPE_UCS2_BE:
    case ORVEX_HOSTTYPE_UCS2_LE:
    case ORVEX_HOSTTYPE_CESU8:
      length = m_charactersize;
      break;
    default:
      break;
  }
  return length < 0 ? -1 : length;
}

bool ReadLOB::countsBytes() const noexcept {
  return m_lobtype == BLOB || m_lobtype == CLOB || m_locatortype == SQL_BINTEXT;
}

std::int64_t ReadLOB::countCharacters(const std::uint8_t* bytes, std::uint32_t n) const noexcept {
  if (countsBytes()) return n;
  std::int64_t count = 0;
  std::uint32_t pos = 0;
  while (pos < n) {
    const std::uint32_t length = lobLeadByteLength(bytes[pos]);
    ++count;
    if (length == 0 || length > n - pos) break;
    pos += length;
  }
  return count;
}

ReadLOB* ReadLOB::cloneForKeepAlive(std::int64_t index, zqtc::allocator& allocator,
                                    const LOBResultSetId& resultSetId,
                                    Error& error) const noexcept {
  void* block = zqtc::allocator::allocate_no_throw(allocator, sizeof(ReadLOB));
  if (block == nullptr) {
    error.addMemoryAllocationFailed(1);
    return nullptr;
  }
  auto* copy = new (block) ReadLOB();
  copy->m_column = 1;
  copy->m_row = index;
  copy->m_locatortype = 0;
  copy->m_lobtype = m_lobtype;
  copy->m_position = m_position;
  copy->m_bytelength = m_bytelength;
  copy->m_charactersize = m_charactersize;
  copy->m_chunkpos = m_chunkpos;
  copy->m_locator = m_locator;
  copy->m_options = m_options;
  copy->m_state = m_state;
  copy->m_allocator = &allocator;
  copy->m_keepaliveclone = true;
  copy->m_repositioned = true;
  copy->m_resultsetid = resultSetId;
  copy->m_packetSize = m_packetSize;
  const std::uint8_t* source = m_borrowed != nullptr ? m_borrowed : m_data;
  if (source != nullptr && m_chunksize != 0) {
    copy->m_data =
        static_cast<std::uint8_t*>(zqtc::allocator::allocate_no_throw(allocator, m_chunksize));
    if (copy->m_data == nullptr) {
      copy->~ReadLOB();
      zqtc::allocator::deallocate(allocator, block);
      error.addMemoryAllocationFailed(1);
      return nullptr;
    }
    std::memcpy(copy->m_data, source, m_chunksize);
    copy->m_datacapacity = m_chunksize;
    copy->m_chunksize = m_chunksize;
    copy->m_chunksize_characters = m_chunksize_characters;
  }
  return copy;
}

void ReadLOB::requestLOBChunk(std::int64_t position, std::int64_t bytes,
                              std::int32_t encoding) noexcept {
  m_sequential = position == saturatedAdd(m_chunkpos, m_chunksize_characters) && !m_repositioned;
  m_nextchunk_pos = position;
  if (encoding == ORVEX_StringEncodingType::UCS2 || encoding == ORVEX_StringEncodingType::UCS2_LE) {
    bytes /= 2;
  }
  std::int64_t limit =
      static_cast<std::int64_t>(std::min<std::uint64_t>(m_packetSize, kInt32Max)) - kRequestReserve;
  if (limit < 1) limit = 1;
  if (bytes < 0) bytes = 0;
  m_nextchunk_size = static_cast<std::int32_t>(std::min(bytes, limit));
  m_requestpending = true;
}

std::int32_t ReadLOB::addReadLOBDescriptor(
    Communication::Protocol::ReadLOBRequestPart& part) const noexcept {
  return part.addDescriptor(m_locator.idValue(), m_nextchunk_pos, m_nextchunk_size);
}

ORVEX_Retcode ReadLOB::update(std::uint8_t options, std::int32_t n, const std::uint8_t* bytes,
                              const LOBItem& item, bool borrow) noexcept {
  if (n == 0 && (options & LOB_OPTION_LAST_DATA) == 0) {
    item.setRuntimeError(RuntimeError::NO_LOB_DATA_RECEIVED, static_cast<std::int32_t>(m_row),
                         m_column, static_cast<std::int32_t>(m_nextchunk_pos), m_nextchunk_size);
    return ORVEX_NOT_OK;
  }
  if (n < 0 || (n > 0 && bytes == nullptr) || !withinRequest(bytes, n)) {
    item.setRuntimeError(RuntimeError::INVALID_REPLY_PACKET);
    return ORVEX_NOT_OK;
  }
  m_chunkpos = m_sequential ? saturatedAdd(m_chunkpos, m_chunksize_characters) : m_nextchunk_pos;
  m_requestpending = false;
  m_state = 2;
  m_options = options;
  const auto length = static_cast<std::uint32_t>(n);
  m_borrowed = nullptr;
  if (borrow) {
    m_borrowed = length != 0 ? bytes : kNoBytes;
    m_chunksize = length;
    m_chunksize_characters = countCharacters(m_borrowed, length);
    m_nextchunk_pos = 0;
    m_nextchunk_size = 0;
    return ORVEX_OK;
  }
  if (m_data != nullptr && m_datacapacity < length) clearData();
  if (m_data == nullptr) {
    m_data = static_cast<std::uint8_t*>(
        zqtc::allocator::allocate_no_throw(*m_allocator, std::max<std::uint32_t>(length, 1)));
    if (m_data == nullptr) {
      m_chunkpos = 0;
      m_chunksize = 0;
      m_chunksize_characters = 0;
      m_state = 0;
      return ORVEX_NOT_OK;
    }
    m_datacapacity = std::max<std::uint32_t>(length, 1);
  }
  if (length != 0) std::memcpy(m_data, bytes, length);
  m_chunksize = length;
  m_chunksize_characters = countCharacters(m_data, length);
  m_nextchunk_pos = 0;
  m_nextchunk_size = 0;
  return ORVEX_OK;
}

bool ReadLOB::withinRequest(const std::uint8_t* bytes, std::int32_t n) const noexcept {
  if (!m_requestpending || n <= 0) return true;
  const std::int64_t units = countCharacters(bytes, static_cast<std::uint32_t>(n));
  if (units > m_nextchunk_size) return false;
  const std::int64_t declared = countsBytes() ? m_bytelength : m_charactersize;
  return declared < 0 || units <= declared - m_nextchunk_pos + 1;
}

void ReadLOB::keepChunk() noexcept {
  if (m_borrowed == nullptr) return;
  const std::uint8_t* chunk = m_borrowed;
  m_borrowed = nullptr;
  // From the read position on, when it lies in the chunk; else all of it.
  const std::int64_t e = saturatedAdd(m_chunkpos, m_chunksize_characters);
  std::uint32_t from = 0;
  if (m_position >= m_chunkpos && m_position <= e) {
    from = countsBytes() ? static_cast<std::uint32_t>(
                               std::min<std::int64_t>(m_position - m_chunkpos, m_chunksize))
                         : skipCharacters(chunk, m_chunksize, m_position - m_chunkpos);
    m_chunkpos = m_position;
  }
  const std::uint32_t length = m_chunksize - from;
  if (length > m_datacapacity) {
    clearData();
    m_data = static_cast<std::uint8_t*>(zqtc::allocator::allocate_no_throw(*m_allocator, length));
    if (m_data == nullptr) {
      m_chunkpos = m_position;
      m_chunksize = 0;
      m_chunksize_characters = 0;
      return;
    }
    m_datacapacity = length;
  }
  if (length != 0) std::memcpy(m_data, chunk + from, length);
  m_chunksize = length;
  m_chunksize_characters = countCharacters(m_data, length);
}

void ReadLOB::dropBorrowedChunk() noexcept {
  if (m_borrowed == nullptr) return;
  m_borrowed = nullptr;
  m_chunkpos = saturatedAdd(m_chunkpos, m_chunksize_characters);
  m_chunksize = 0;
  m_chunksize_characters = 0;
}

bool ReadLOB::currentChunk(const LOBDescriptor* descriptor,
                           const std::uint8_t*& chunk) const noexcept {
  if (descriptor != nullptr && m_state != 2) {
    // The descriptor the caller passes must still be the one this value
    // was read from: its chunk holds the current one.
    if (descriptor->chunk == nullptr || descriptor->chunkLength < m_chunksize) return false;
    chunk = descriptor->chunk;
    return true;
  }
  if (m_borrowed != nullptr) {
    chunk = m_borrowed;
    return true;
  }
  if (m_chunksize == 0) {
    chunk = kNoBytes;
    return true;
  }
  if (m_data == nullptr || m_datacapacity < m_chunksize) return false;
  chunk = m_data;
  return true;
}

const std::uint8_t* ReadLOB::getReadData(const LOBDescriptor* descriptor,
                                         std::int64_t k) const noexcept {
  const std::uint8_t* chunk = nullptr;
  if (!currentChunk(descriptor, chunk) || k < 0) return nullptr;
  if (m_lobtype == BLOB) {
    if (k > static_cast<std::int64_t>(m_chunksize)) return nullptr;
    return chunk + k;
  }
  if (descriptor != nullptr && m_state != 2) return chunk + skipCharacters(chunk, m_chunksize, k);
  if (k == 0) return chunk;
  return chunk + skipCesu8Characters(chunk, m_chunksize, k);
}

ORVEX_Retcode ReadLOB::transferBinaryStream(const LOBDescriptor* descriptor, void* data,
                                            std::int64_t datalength, std::int64_t* lengthIndicator,
                                            std::int64_t* offset, const LOBItem& item) noexcept {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "ReadLOB::transferBinaryStream");
  if (datalength < 0) datalength = 0;
  if (*offset < 0 || *offset > datalength) *offset = datalength;
  if ((m_options & LOB_OPTION_NULL) != 0) {
    item.setRuntimeError(RuntimeError::LONG_DESCRIPTOR_ERROR_FLAG);
    return trace.returns(ORVEX_NOT_OK);
  }
  if ((m_options & LOB_OPTION_DATA_INCLUDED) == 0) {
    requestLOBChunk(m_position, datalength - *offset, 0);
    return trace.returns(ORVEX_NEED_DATA);
  }
  if (m_requestpending) {
    item.setRuntimeError(RuntimeError::GETVAL_REQUIRED);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (m_bytelength == 0) {
    setIndicator(lengthIndicator, 0);
    return trace.returns(ORVEX_OK);
  }
  const std::int64_t c = m_chunkpos;
  const std::int64_t e = saturatedAdd(c, m_chunksize);
  const std::int64_t p = m_position;
  if (p < c || p > e) {
    if (p > m_charactersize) {
      setIndicator(lengthIndicator, 0);
      return trace.returns(ORVEX_NO_DATA_FOUND);
    }
    requestLOBChunk(p, datalength - *offset, 0);
    return trace.returns(ORVEX_NEED_DATA);
  }
  if (*offset == datalength) {
    setIndicator(lengthIndicator, remainingFrom(m_bytelength, p));
    return trace.returns(p > m_bytelength ? ORVEX_OK : ORVEX_DATA_TRUNC);
  }
  // Units are bytes here, whatever the value's type: the source is the
  // byte p - c of the chunk, which p <= e keeps inside it.
  const std::uint8_t* chunk = nullptr;
  const std::uint8_t* source = currentChunk(descriptor, chunk) ? chunk + (p - c) : nullptr;
  if (source == nullptr) {
    item.setRuntimeError(RuntimeError::GETVAL_REQUIRED);
    return trace.returns(ORVEX_NOT_OK);
  }
  const std::int64_t space = datalength - *offset;
  const std::int64_t available = e - p;
  const std::int64_t copied = std::min(space, available);
  if (copied > 0) {
    std::memcpy(static_cast<std::uint8_t*>(data) + *offset, source,
                static_cast<std::size_t>(copied));
  }
  if (lengthIndicator != nullptr && *lengthIndicator == 0) {
    *lengthIndicator = remainingFrom(m_bytelength, p);
  }
  m_position = saturatedAdd(m_position, copied);
  *offset += copied;
  if (copied == space) {
    return trace.returns(m_position > m_bytelength ? ORVEX_OK : ORVEX_DATA_TRUNC);
  }
  if (m_bytelength < e) return trace.returns(ORVEX_OK);
  requestLOBChunk(m_position, space - copied, 0);
  return trace.returns(ORVEX_NEED_DATA);
}

ORVEX_Retcode ReadLOB::transferStream(const LOBDescriptor* descriptor, void* data,
                                      std::int64_t datalength, std::int64_t* lengthIndicator,
                                      std::int64_t* offset, std::int32_t encoding, bool terminate,
                                      bool asciiCheck, const LOBItem& item) noexcept {
  ORVEX_METHOD_TRACE(trace, item.traceRuntime(), "ReadLOB::transferStream");
  auto* const out = static_cast<std::uint8_t*>(data);
  const std::int64_t w = characterUnitSize(encoding);
  if (datalength < 0) datalength = 0;
  if (terminate) datalength = datalength < w ? 0 : datalength - w;
  if (*offset < 0 || *offset > datalength) *offset = datalength;
  if ((m_options & LOB_OPTION_NULL) != 0) {
    item.setRuntimeError(RuntimeError::LONG_DESCRIPTOR_ERROR_FLAG);
    return trace.returns(ORVEX_NOT_OK);
  }
  if ((m_options & LOB_OPTION_DATA_INCLUDED) == 0) {
    requestLOBChunk(m_position, datalength - *offset, encoding);
    return trace.returns(ORVEX_NEED_DATA);
  }
  if (m_requestpending) {
    item.setRuntimeError(RuntimeError::GETVAL_REQUIRED);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (m_charactersize == 0) {
    if (lengthIndicator != nullptr) {
      *lengthIndicator = 0;
      if (terminate && datalength != 0) std::memset(out + *offset, 0, static_cast<std::size_t>(w));
    }
    return trace.returns(ORVEX_OK);
  }
  const std::int64_t c = m_chunkpos;
  const std::int64_t e = saturatedAdd(c, m_chunksize_characters);
  const std::int64_t p = m_position;
  if (p < c || p > e) {
    if (p > m_charactersize) {
      setIndicator(lengthIndicator, 0);
      return trace.returns(ORVEX_NO_DATA_FOUND);
    }
    requestLOBChunk(p, datalength - *offset, encoding);
    return trace.returns(ORVEX_NEED_DATA);
  }
  const std::int64_t space = datalength - *offset;
  const std::int64_t remaining = remainingFrom(m_charactersize, p);
  if (space == 0) {
    if (lengthIndicator != nullptr) {
      *lengthIndicator = encoding == ORVEX_StringEncodingType::Ascii ? remaining
                         : (encoding == ORVEX_StringEncodingType::UCS2 ||
                            encoding == ORVEX_StringEncodingType::UCS2_LE)
                             ? saturatedMultiply(remaining, 2)
                             : 0;
    }
    if (p > m_charactersize) return trace.returns(ORVEX_OK);
    if (encoding == ORVEX_StringEncodingType::UTF8) setIndicator(lengthIndicator, -4);
    return trace.returns(ORVEX_DATA_TRUNC);
  }
  const std::uint8_t* chunk = getReadData(descriptor, 0);
  if (chunk == nullptr) {
    item.setRuntimeError(RuntimeError::GETVAL_REQUIRED);
    return trace.returns(ORVEX_NOT_OK);
  }
  const std::uint32_t start = skipCharacters(chunk, m_chunksize, p - c);
  const std::uint8_t* source = chunk + start;
  const std::size_t sourceBytes = m_chunksize - start;
  std::size_t written = 0;
  const void* stop = source;
  const support::UC::ConvertResult converted = support::UC::convertString(
      encoding, out + *offset, static_cast<std::size_t>(space), &written, false,
      ORVEX_StringEncodingType::CESU8, source, sourceBytes, &stop);
  if (converted != support::UC::CONVERT_SUCCESS &&
      converted != support::UC::CONVERT_SOURCE_INCOMPLETE &&
      converted != support::UC::CONVERT_TARGET_TOO_SMALL) {
    item.setRuntimeError(RuntimeError::CHARACTER_PARAMETER_CONVERSION_FAILED, m_column,
                         static_cast<std::int32_t>(converted));
    return trace.returns(ORVEX_NOT_OK);
  }
  if (written > static_cast<std::size_t>(space)) written = static_cast<std::size_t>(space);
  const auto consumed = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(stop) - source);
  if (terminate) {
    std::memset(out + *offset + static_cast<std::int64_t>(written), 0, static_cast<std::size_t>(w));
  }
  if (asciiCheck) {
    for (std::size_t i = 0; i < written; ++i) {
      if (out[*offset + static_cast<std::int64_t>(i)] >= 0x80) {
        item.setRuntimeError(RuntimeError::NON_ASCII_CHARACTERS, m_column);
        return trace.returns(ORVEX_NOT_OK);
      }
    }
  }
  if (lengthIndicator != nullptr && *lengthIndicator == 0) {
    switch (encoding) {
      case ORVEX_StringEncodingType::Ascii:
        if (m_lobtype == CLOB && m_charactersize == m_chunksize && p == 1) {
          *lengthIndicator = countCharacters(source, consumed);
        } else {
          *lengthIndicator = remaining;
        }
        break;
      case ORVEX_StringEncodingType::UCS2:
      case ORVEX_StringEncodingType::UCS2_LE:
        *lengthIndicator = saturatedMultiply(remaining, 2);
        break;
      case ORVEX_StringEncodingType::UTF8:
      case ORVEX_StringEncodingType::CESU8:
        *lengthIndicator = static_cast<std::int64_t>(written);
        break;
      case ORVEX_StringEncodingType::UCS4:
      case ORVEX_StringEncodingType::UCS4_LE:
        *lengthIndicator = saturatedMultiply(remaining, 4);
        break;
      default:
        item.setRuntimeError(RuntimeError::FEATURE_NOT_IMPLEMENTED, "CLOB output encoding",
                             "read_lob.cpp", static_cast<std::int32_t>(__LINE__));
        return trace.returns(ORVEX_NOT_OK);
    }
  }
  // A character LOB counted in characters advances by the characters taken.
  std::int64_t advance = consumed;
  if (!countsBytes()) {
    advance = 0;
    for (std::uint32_t i = 0; i < consumed; ++i) {
      if (lobLeadByteLength(source[i]) != 0) ++advance;
    }
  }
  m_position = saturatedAdd(m_position, advance);
  *offset += static_cast<std::int64_t>(written);
  const bool utf =
      encoding == ORVEX_StringEncodingType::UTF8 || encoding == ORVEX_StringEncodingType::CESU8;
  if (static_cast<std::int64_t>(written) == space ||
      converted == support::UC::CONVERT_TARGET_TOO_SMALL ||
      static_cast<std::int64_t>(consumed) == m_bytelength) {
    if (m_position > m_charactersize) return trace.returns(ORVEX_OK);
    if (utf) setIndicator(lengthIndicator, -4);
    return trace.returns(ORVEX_DATA_TRUNC);
  }
  // A chunk that ends inside a character does not hold the end, whatever
  // its count says (the cut sequence counts as a character).
  if (e > m_charactersize && converted != support::UC::CONVERT_SOURCE_INCOMPLETE) {
    return trace.returns(ORVEX_OK);
  }
  if (utf) setIndicator(lengthIndicator, -4);
  requestLOBChunk(m_position, space - static_cast<std::int64_t>(written), encoding);
  return trace.returns(ORVEX_NEED_DATA);
}

ORVEX_Retcode ReadLOB::addFindCLOBRequest(Communication::Protocol::FindLOBRequestPart& part,
                                          const void* pattern, std::int64_t length,
                                          std::int32_t encoding, std::int64_t start,
                                          const LOBItem& item) const noexcept {
  std::uint8_t converted[Communication::Protocol::FINDLOB_MAX_PATTERN + 1];
  std::size_t written = 0;
  if (length < 0 || (length > 0 && pattern == nullptr) ||
      support::UC::convertString(
          ORVEX_StringEncodingType::CESU8, converted, sizeof converted, &written, false, encoding,
          pattern, static_cast<std::size_t>(length), nullptr) != support::UC::CONVERT_SUCCESS ||
      written > Communication::Protocol::FINDLOB_MAX_PATTERN) {
    if (length == 0) return addFindCLOBRequest(part, converted, 0, start, item);
    item.setRuntimeError(RuntimeError::INVALID_LOB_SEARCH_PATTERN);
    return ORVEX_NOT_OK;
  }
  return addFindCLOBRequest(part, converted, static_cast<std::int64_t>(written), start, item);
}

ORVEX_Retcode ReadLOB::addFindCLOBRequest(Communication::Protocol::FindLOBRequestPart& part,
                                          const void* pattern, std::int64_t length,
                                          std::int64_t start, const LOBItem& item) const noexcept {
  if (length < 0 ||
      length > static_cast<std::int64_t>(Communication::Protocol::FINDLOB_MAX_PATTERN) ||
      (length > 0 && pattern == nullptr)) {
    item.setRuntimeError(RuntimeError::INVALID_LOB_SEARCH_PATTERN);
    return ORVEX_NOT_OK;
  }
  if (part.addFindRequest(m_locator.idValue(), start - 1, pattern,
                          static_cast<std::uint32_t>(length)) != 0) {
    item.setRuntimeError(RuntimeError::INVALID_REQUEST_PACKET);
    return ORVEX_NOT_OK;
  }
  part.incrementArgumentCount();
  return ORVEX_OK;
}

ORVEX_Retcode ReadLOB::close() noexcept {
  clearData();
  m_state = 3;
  return ORVEX_OK;
}

void ReadLOB::clearData() noexcept {
  m_borrowed = nullptr;
  if (m_data != nullptr) zqtc::allocator::deallocate(*m_allocator, m_data);
  m_data = nullptr;
  m_datacapacity = 0;
}

}  // namespace ORVEX
