// Storage, appending and output of EncodedString.
#include "interfaces/orvex/impl/text/encoded_string.h"

#include <cstring>

#include "interfaces/orvex/impl/text/encoding_units.h"
#include "interfaces/orvex/impl/text/string_analysis.h"
#include "interfaces/orvex/impl/text/unicode_conversion.h"
#include "zqt/base/msgarg.h"
#include "zqt/base/ostream.h"
#include "zqt/base/stdexcept.h"

namespace ORVEX {
namespace {

// The text of every string without buffer: long enough for the terminator
// of any unit size.
alignas(4) const char EMPTY_TEXT[4] = {0, 0, 0, 0};

constexpr std::uint64_t FIRST_GROWTH = 32;
constexpr int MAX_DOUBLINGS = 12;

[[noreturn]] void throwInvalidLength(std::int64_t length) {
  zqtc::invalid_argument e(__FILE__, __LINE__);
  e << zqtc::msgarg_int64("length", length);
  zqtc::raise_exception(e);
}

}  // namespace

EncodedString::EncodedString(zqtc::allocator& allocator) noexcept
    : EncodedString(ORVEX_StringEncodingType::Ascii, allocator) {}

EncodedString::EncodedString(Encoding encoding, zqtc::allocator& allocator) noexcept
    : allocator_(&allocator),
      buffer_(nullptr),
      byteLength_(0),
      capacity_(0),
      encoding_(encoding),
      cachedLength_(0),
      isNull_(true) {}

EncodedString::EncodedString(const void* text, Encoding encoding, zqtc::allocator& allocator)
    : EncodedString(encoding, allocator) {
  set(text, NTS, encoding);
}

EncodedString::EncodedString(const void* data, std::int64_t length, Encoding encoding,
                             zqtc::allocator& allocator)
    : EncodedString(encoding, allocator) {
  set(data, length, encoding);
}

EncodedString::EncodedString(const EncodedString& other, zqtc::allocator& allocator)
    : EncodedString(other.encoding_, allocator) {
  if (!other.isNull_) set(other.buffer(), other.byteLength_, other.encoding_);
}

EncodedString::EncodedString(Encoding encoding, zqtc::allocator& allocator, std::uint8_t* storage,
                             std::size_t size) noexcept
    : EncodedString(encoding, allocator) {
  buffer_ = storage;
  capacity_ = size;
  ownsBuffer_ = false;
  std::memset(buffer_, 0, sizeof EMPTY_TEXT);
}

EncodedString::EncodedString(EncodedString&& other) noexcept
    : allocator_(other.allocator_),
      buffer_(other.buffer_),
      byteLength_(other.byteLength_),
      capacity_(other.capacity_),
      encoding_(other.encoding_),
      cachedLength_(other.cachedLength_),
      isNull_(other.isNull_) {
  if (!other.ownsBuffer_) {
    // The other's storage stays with it: the text is copied.
    const auto need = static_cast<std::size_t>(byteLength_ + unitSize());
    buffer_ = static_cast<std::uint8_t*>(zqtc::allocator::allocate_no_throw(*allocator_, need));
    if (buffer_ != nullptr) {
      std::memcpy(buffer_, other.buffer_, need);
      capacity_ = need;
    } else {
      byteLength_ = 0;
      capacity_ = 0;
      cachedLength_ = 0;
      isNull_ = true;
    }
    other.writeTerminator(0);
    other.byteLength_ = 0;
    other.cachedLength_ = 0;
    other.isNull_ = true;
    return;
  }
  other.buffer_ = nullptr;
  other.byteLength_ = 0;
  other.capacity_ = 0;
  other.cachedLength_ = 0;
  other.isNull_ = true;
}

EncodedString::~EncodedString() { freeBuffer(); }

// A string that never held text (or gave its block away) has no block to
// give back: the allocator is not called for nothing.
void EncodedString::freeBuffer() noexcept {
  if (ownsBuffer_ && buffer_ != nullptr) zqtc::allocator::deallocate(*allocator_, buffer_);
}

const char* EncodedString::buffer() const noexcept {
  return buffer_ == nullptr ? EMPTY_TEXT : reinterpret_cast<const char*>(buffer_);
}

void EncodedString::writeTerminator(std::int64_t at) noexcept {
  std::memset(buffer_ + at, 0, static_cast<std::size_t>(unitSize()));
}

void EncodedString::set(const void* data, std::int64_t length, Encoding encoding) {
  if (length == NTS) length = -1;
  if (length < -1) throwInvalidLength(length);
  if (support::UC::encodingDescriptor(encoding) == nullptr) {
    support::UC::throwInvalidCharacterEncoding(__FILE__, __LINE__);
  }
  support::UC::StringMeasure measure;
  if (data != nullptr) support::UC::stringInfo(encoding, data, length, true, measure);
  if (measure.bytes > MAX_BYTE_LENGTH) throwInvalidLength(measure.bytes);

  const auto bytes = static_cast<std::size_t>(measure.bytes);
  const auto need = bytes + static_cast<std::size_t>(characterUnitSize(encoding));
  if (capacity_ < need) {
    auto* fresh = static_cast<std::uint8_t*>(zqtc::allocator::allocate(*allocator_, need));
    if (bytes > 0) std::memcpy(fresh, data, bytes);
    freeBuffer();
    buffer_ = fresh;
    capacity_ = need;
    ownsBuffer_ = true;
  } else if (bytes > 0) {
    std::memmove(buffer_, data, bytes);  // the data may lie in this buffer
  }
  encoding_ = encoding;
  byteLength_ = measure.bytes;
  cachedLength_ = measure.characters;
  writeTerminator(byteLength_);
  isNull_ = data == nullptr;
}

void EncodedString::reserve(std::int64_t bytes) {
  if (bytes < 0 || static_cast<std::uint64_t>(bytes) <= capacity_) return;
  const auto keep = static_cast<std::uint64_t>(byteLength_ + unitSize());
  const std::uint64_t want =
      static_cast<std::uint64_t>(bytes) < keep ? keep : static_cast<std::uint64_t>(bytes);
  std::uint64_t rounded = FIRST_GROWTH;
  for (int i = 0; i < MAX_DOUBLINGS && rounded < want; ++i) rounded *= 2;
  if (rounded < want) rounded = want;
  void* fresh = nullptr;
  if (rounded != want) fresh = zqtc::allocator::allocate_no_throw(*allocator_, rounded);
  if (fresh == nullptr) {
    rounded = want;
    fresh = zqtc::allocator::allocate(*allocator_, want);
  }
  auto* block = static_cast<std::uint8_t*>(fresh);
  if (buffer_ != nullptr) {
    std::memcpy(block, buffer_, keep);
  } else {
    std::memset(block, 0, keep);
  }
  freeBuffer();
  buffer_ = block;
  capacity_ = rounded;
  ownsBuffer_ = true;
  isNull_ = false;
}

bool EncodedString::append(const EncodedString& other) {
  if (other.buffer_ == nullptr || other.isNull_) return true;
  if (&other == this) {
    const EncodedString copy(other, *allocator_);
    return append(copy);
  }
  const std::int64_t unit = unitSize();
  const bool wasNull = isNull_;
  if (other.encoding_ == encoding_) {
    if (byteLength_ + other.byteLength_ > MAX_BYTE_LENGTH) return false;
    reserve(byteLength_ + other.byteLength_ + unit);
    std::memcpy(buffer_ + byteLength_, other.buffer_,
                static_cast<std::size_t>(other.byteLength_ + unit));
    byteLength_ += other.byteLength_;
    cachedLength_ =
        cachedLength_ != 0 && other.cachedLength_ != 0 ? cachedLength_ + other.cachedLength_ : 0;
  } else {
    const std::int64_t needed = other.byteLengthIn(encoding_);
    if (needed != LENGTH_UNKNOWN && byteLength_ + needed > MAX_BYTE_LENGTH) return false;
    // Four bytes per source byte hold the result of every conversion.
    const std::int64_t room = 4 * other.byteLength_ + unit;
    reserve(byteLength_ + room);
    std::size_t written = 0;
    const support::UC::ConvertResult result = support::UC::convertString(
        encoding_, buffer_ + byteLength_, static_cast<std::size_t>(room), &written, true,
        other.encoding_, other.buffer_, static_cast<std::size_t>(other.byteLength_), nullptr);
    const std::int64_t grown = byteLength_ + static_cast<std::int64_t>(written) - unit;
    if (result != support::UC::CONVERT_SUCCESS || grown > MAX_BYTE_LENGTH) {
      writeTerminator(byteLength_);
      isNull_ = wasNull;
      return false;
    }
    byteLength_ = grown;
    cachedLength_ = 0;
  }
  isNull_ = false;
  return true;
}

bool EncodedString::appendConverted(const void* data, Encoding encoding, std::int64_t length) {
  const EncodedString converted(data, length, encoding, *allocator_);
  return append(converted);
}

std::int64_t EncodedString::setConverted(const void* data, std::int64_t length, Encoding encoding) {
  if (data == nullptr) {
    set(nullptr, 0, encoding_);
    return 0;
  }
  if (encoding == encoding_) {
    set(data, length, encoding);
    return byteLength_;
  }
  if (length == NTS) length = -1;
  if (length < -1) throwInvalidLength(length);
  // ASCII, the most common source, is measured without the dispatch on
  // the encoding.
  const bool fromAscii = encoding == ORVEX_StringEncodingType::Ascii;
  if (!fromAscii && support::UC::encodingDescriptor(encoding) == nullptr) {
    support::UC::throwInvalidCharacterEncoding(__FILE__, __LINE__);
  }
  support::UC::StringMeasure measure;
  if (fromAscii) {
    support::UC::impl::asciiStringInfo(data, length, true, measure);
  } else {
    support::UC::stringInfo(encoding, data, length, true, measure);
  }
  if (measure.bytes > MAX_BYTE_LENGTH) throwInvalidLength(measure.bytes);
  const std::int64_t unit = unitSize();
  byteLength_ = 0;
  cachedLength_ = 0;
  if (fromAscii && (encoding_ == ORVEX_StringEncodingType::UTF8 ||
                    encoding_ == ORVEX_StringEncodingType::CESU8)) {
    // Bytes below 80 are the same characters in ASCII, UTF-8 and CESU-8: a
    // text of them alone is copied as it stands, checked as it is copied.
    // A text with another byte goes through the conversion below.
    const auto bytes = static_cast<std::size_t>(measure.bytes);
    reserve(measure.bytes + unit);
    if (support::UC::impl::copyAsciiRun(static_cast<const std::uint8_t*>(data), buffer_, bytes) ==
        bytes) {
      byteLength_ = measure.bytes;
      cachedLength_ = measure.bytes;
      writeTerminator(byteLength_);
      isNull_ = false;
      return measure.bytes;
    }
  }
  // Four bytes per source byte hold the result of every conversion.
  const std::int64_t room = 4 * measure.bytes + unit;
  reserve(room);
  std::size_t written = 0;
  const support::UC::ConvertResult result =
      support::UC::convertString(encoding_, buffer_, static_cast<std::size_t>(room), &written, true,
                                 encoding, data, static_cast<std::size_t>(measure.bytes), nullptr);
  const std::int64_t converted = static_cast<std::int64_t>(written) - unit;
  isNull_ = false;
  if (result != support::UC::CONVERT_SUCCESS || converted > MAX_BYTE_LENGTH) {
    writeTerminator(0);
    return -1;
  }
  byteLength_ = converted;
  return measure.bytes;
}

ORVEX_Retcode EncodedString::convertToBuffer(void* destination, Encoding target,
                                             std::int64_t bufferLength, std::int64_t* neededLength,
                                             bool terminate) const {
  const std::int64_t unit = characterUnitSize(target);
  if (bufferLength < 0) bufferLength = 0;
  auto report = [neededLength](std::int64_t length) {
    if (neededLength != nullptr) *neededLength = length;
  };
  if (destination == nullptr && bufferLength > 0) return ORVEX_NOT_OK;
  if (terminate && bufferLength < unit) {
    report(byteLengthIn(target));
    return ORVEX_DATA_TRUNC;
  }
  auto* out = static_cast<std::uint8_t*>(destination);

  if (target == encoding_) {
    report(byteLength_);
    if (!terminate && bufferLength >= byteLength_) {
      if (byteLength_ > 0) std::memcpy(out, buffer_, static_cast<std::size_t>(byteLength_));
      return ORVEX_OK;
    }
    if (bufferLength < unit) return ORVEX_DATA_TRUNC;
    std::size_t n = static_cast<std::size_t>(byteLength_);
    const auto room = static_cast<std::size_t>(bufferLength - unit);
    if (n > room) n = support::UC::wholeCharacterPrefix(encoding_, buffer_, n, room);
    if (n > 0) std::memcpy(out, buffer_, n);
    std::memset(out + n, 0, static_cast<std::size_t>(unit));
    return static_cast<std::int64_t>(n) == byteLength_ ? ORVEX_OK : ORVEX_DATA_TRUNC;
  }

  if (bufferLength == 0) {
    report(byteLengthIn(target));
    return ORVEX_DATA_TRUNC;
  }
  std::size_t written = 0;
  const support::UC::ConvertResult result = support::UC::convertString(
      target, out, static_cast<std::size_t>(bufferLength), &written, terminate, encoding_, buffer(),
      static_cast<std::size_t>(byteLength_), nullptr);
  switch (result) {
    case support::UC::CONVERT_SUCCESS:
      report(static_cast<std::int64_t>(written) - (terminate ? unit : 0));
      return ORVEX_OK;
    case support::UC::CONVERT_TARGET_TOO_SMALL: {
      report(byteLengthIn(target));
      if (bufferLength >= unit) {
        // The last unit of the buffer becomes zero; when that would cut the
        // converted text inside a character, the text ends before it.
        const auto tail = static_cast<std::size_t>(bufferLength - unit);
        if (!terminate && written > tail) {
          const std::size_t keep = support::UC::wholeCharacterPrefix(target, out, written, tail);
          std::memset(out + keep, 0, written - keep);
        }
        std::memset(out + tail, 0, static_cast<std::size_t>(unit));
      }
      return ORVEX_DATA_TRUNC;
    }
    default:
      return ORVEX_NOT_OK;
  }
}

void EncodedString::appendTo(zqtc::string& out, Encoding encoding) const {
  if (encoding == encoding_) {
    out.append(buffer(), static_cast<std::uint64_t>(byteLength_));
    return;
  }
  EncodedString converted(encoding, *allocator_);
  if (converted.append(*this)) {
    out.append(converted.buffer(), static_cast<std::uint64_t>(converted.byteLength_));
  }
}

void printEncodingName(zqtc::ostream& out, std::int32_t encoding) {
  switch (encoding) {
    case ORVEX_StringEncodingType::Ascii:
      out << "ASCII";
      return;
    case ORVEX_StringEncodingType::UCS2:
      out << "UCS2 (BE)";
      return;
    case ORVEX_StringEncodingType::UCS2_LE:
      out << "UCS2 (LE)"
          << " (native)";
      return;
    case ORVEX_StringEncodingType::UTF8:
      out << "UTF8";
      return;
    case ORVEX_StringEncodingType::CESU8:
      out << "CESU8";
      return;
    case ORVEX_StringEncodingType::UCS4:
      out << "UCS4 (BE)";
      return;
    case ORVEX_StringEncodingType::UCS4_LE:
      out << "UCS4 (LE)"
          << " (native)";
      return;
    default:
      out << "(unknown " << encoding << ")";
  }
}

}  // namespace ORVEX
