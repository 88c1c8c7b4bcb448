#include "authentication/shared/manager/codec_parameter_reader.h"

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"

namespace Authentication {

namespace {

constexpr std::size_t kMinTokenSize = 3;

// Two hex digits per byte behind "0x".
struct CountBytesInHex {
  const std::uint8_t* bytes;
};

zqtc::ostream& operator<<(zqtc::ostream& out, CountBytesInHex hex) {
  static const char digits[] = "0123456789abcdef";
  char text[7] = {'0', 'x', 0, 0, 0, 0, 0};
  for (int i = 0; i < 2; ++i) {
    text[2 + 2 * i] = digits[hex.bytes[i] >> 4];
    text[3 + 2 * i] = digits[hex.bytes[i] & 0x0F];
  }
  return out << static_cast<const char*>(text);
}

// The header at `p` with `remaining` bytes from there to the end: its size
// and the length it gives; false when the header itself is cut off.
bool decodeLengthHeader(const std::uint8_t* p, std::size_t remaining, std::size_t& headerSize,
                        std::uint64_t& length) {
  const std::uint8_t first = p[0];
  switch (first) {
    case 0xFF:
      headerSize = 3;
      if (remaining < headerSize) return false;
      length = static_cast<std::uint64_t>(p[1]) << 8 | p[2];
      return true;
    case 0xF6:
      headerSize = 3;
      if (remaining < headerSize) return false;
      length = static_cast<std::uint64_t>(p[2]) << 8 | p[1];
      return true;
    case 0xF7:
      headerSize = 5;
      if (remaining < headerSize) return false;
      length = static_cast<std::uint64_t>(p[4]) << 24 | static_cast<std::uint64_t>(p[3]) << 16 |
               static_cast<std::uint64_t>(p[2]) << 8 | p[1];
      return true;
    default:  // 0x00..0xF5 and 0xF8..0xFE: the byte itself
      headerSize = 1;
      length = first;
      return true;
  }
}

}  // namespace

bool CodecParameterReader::decodeParameterCount(const std::uint8_t* data, std::uint8_t& count) {
  if (data[0] == 0) {
    count = data[1];
  } else if (data[1] == 0) {
    count = data[0];
  } else {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
        << "decodeParameterCount: paramCount > 255 (data=" << CountBytesInHex{data} << ")";
    return false;
  }
  return true;
}

bool CodecParameterReader::read(const void* data, std::size_t length, CodecParameterList& out) {
  out.clear();
  if (data == nullptr) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
        << "invalid buffer for reading: empty pointer";
    return false;
  }
  if (length < kMinTokenSize) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
        << "invalid buffer for reading: too small (actual=" << length << " min=" << kMinTokenSize
        << ")";
    return false;
  }
  if (length > kMaxTokenSize) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
        << "invalid buffer for reading: too big (actual=" << length << " max=" << kMaxTokenSize
        << ")";
    return false;
  }
  const auto* token = static_cast<const std::uint8_t*>(data);
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION_CODEC, Diagnose::TraceTopic::Debug)
      << "token length=" << length;
  std::uint8_t count = 0;
  if (!decodeParameterCount(token, count)) return false;
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION_CODEC, Diagnose::TraceTopic::Debug)
      << "paramCount=" << static_cast<std::uint32_t>(count) << " (data=" << CountBytesInHex{token}
      << ")";

  out.reserve(count);
  std::size_t position = 2;
  std::size_t counted = 0;
  while (position < length) {
    if (counted == count) {
      DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
          << "params counted >= param count in token header (counted=" << counted + 1
          << " header=" << static_cast<std::uint32_t>(count) << ")";
      return false;
    }
    const std::size_t remaining = length - position;
    std::size_t headerSize = 0;
    std::uint64_t parameterLength = 0;
    if (!decodeLengthHeader(token + position, remaining, headerSize, parameterLength)) {
      DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
          << "can't extract param[" << counted
          << "] length, rest of token to short (remaining=" << remaining << ")";
      return false;
    }
    // The data must lie inside the token; comparing with what is left
    // cannot wrap around, whatever the header says.
    if (parameterLength > remaining - headerSize) {
      DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
          << "param[" << counted << "] exceeds tokenLength (length=" << parameterLength
          << " remaining=" << remaining - headerSize << ")";
      return false;
    }
    // The layout only: the bytes are proofs, passwords and cookies.
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION_CODEC, Diagnose::TraceTopic::Debug)
        << "param[" << counted << "] offset=" << position << " headerSize=" << headerSize
        << " length=" << parameterLength;
    const std::size_t start = position + headerSize;
    out.emplace_back(token + start, static_cast<std::size_t>(parameterLength));
    ++counted;
    position = start + static_cast<std::size_t>(parameterLength);
  }
  if (counted != count) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
        << "params counted != param count in token header (counted=" << counted
        << " expected=" << static_cast<std::uint32_t>(count) << ")";
    return false;
  }
  return true;
}

}  // namespace Authentication
