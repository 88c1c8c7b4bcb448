// Character counts of delivered text.
#include "interfaces/orvex/impl/conversion/delivered_characters.h"

#include <cstring>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/type_code_families.h"
#include "interfaces/orvex/impl/text/character_iterators.h"

namespace ORVEX::Conversion {
namespace {

bool isHighSurrogateSequence(const std::uint8_t* p) noexcept {
  return p[0] == 0xED && p[1] >= 0xA0 && p[1] <= 0xAF;
}

// Sequences in [p, p + n), a four-byte one counting `fourByteWeight`;
// counting stops at a continuation byte in lead position or a sequence
// running past the end, each still counted once.
std::int64_t countSequences(const std::uint8_t* p, std::size_t n,
                            std::int64_t fourByteWeight) noexcept {
  std::int64_t count = 0;
  std::size_t i = 0;
  while (i < n) {
    // A run of ASCII bytes, eight at a time: a sequence each.
    std::uint64_t eight = 0;
    while (n - i >= 8 && (std::memcpy(&eight, p + i, 8), (eight & 0x8080808080808080U) == 0)) {
      count += 8;
      i += 8;
    }
    if (i == n) break;
    if (n - i < 8) {
      // A tail of fewer than eight bytes, all ASCII: a sequence each.
      std::uint8_t any = 0;
      for (std::size_t k = i; k < n; ++k) any |= p[k];
      if (any < 0x80) return count + static_cast<std::int64_t>(n - i);
    }
    const auto length = static_cast<std::size_t>(support::UTF8::sequenceLength(p[i]));
    if (length == 0 || length > n - i) return count + 1;
    count += length == 4 ? fourByteWeight : 1;
    i += length;
  }
  return count;
}

std::int64_t countUCS4(const std::uint8_t* p, std::size_t n, bool bigEndian) noexcept {
  std::int64_t count = 0;
  for (std::size_t i = 0; i + 4 <= n; i += 4) {
    const std::uint32_t unit =
        bigEndian ? (std::uint32_t{p[i]} << 24) | (std::uint32_t{p[i + 1]} << 16) |
                        (std::uint32_t{p[i + 2]} << 8) | p[i + 3]
                  : (std::uint32_t{p[i + 3]} << 24) | (std::uint32_t{p[i + 2]} << 16) |
                        (std::uint32_t{p[i + 1]} << 8) | p[i];
    count += unit > 0xFFFF ? 2 : 1;
  }
  return count;
}

}  // namespace

std::int64_t countCESU8Characters(const std::uint8_t* data, std::size_t length) noexcept {
  std::int64_t count = 0;
  std::size_t i = 0;
  while (i < length) {
    const auto n = static_cast<std::size_t>(support::UTF8::sequenceLength(data[i]));
    if (n == 0 || n > length - i) break;
    if (n == 3 && isHighSurrogateSequence(data + i)) {
      const std::size_t next = i + 3;
      if (next >= length || data[next] < 0xE0 || data[next] > 0xEF || length - next < 3) break;
      i = next + 3;
    } else {
      i += n;
    }
    ++count;
  }
  return count;
}

std::int64_t countDeliveredCharacters(std::int32_t hostType, const HostVariable& host,
                                      const ConversionOptions& options, bool truncated) noexcept {
  if (!countsDeliveredCharacters(hostType)) return 0;
  if (host.lengthIndicator != nullptr && *host.lengthIndicator == -1) return 0;
  // Bytes of one character of the host type's text, 0 for BINARY and for
  // the bytes a BRISCSTRUCT value copies into UCS-2 hosts.
  std::size_t unit = 0;
  switch (hostType) {
    case ORVEX_HOSTTYPE_ASCII:
    case ORVEX_HOSTTYPE_UTF8:
    case ORVEX_HOSTTYPE_CESU8:
      unit = 1;
      break;
    case ORVEX_HOSTTYPE_UCS2_BE:
    case ORVEX_HOSTTYPE_UCS2_LE:
      unit = options.typeCode == ORVEX_SQLTYPE_BRISCSTRUCT ? 0 : 2;
      break;
    case ORVEX_HOSTTYPE_UCS4_BE:
    case ORVEX_HOSTTYPE_UCS4_LE:
      unit = 4;
      break;
    default:  // BINARY
      break;
  }
  std::int64_t bytes = host.lengthIndicator != nullptr ? *host.lengthIndicator : 0;
  if (truncated) {
    bytes =
        host.bufferLength - (options.terminate && unit != 0 ? static_cast<std::int64_t>(unit) : 0);
  }
  if (bytes <= 0) return 0;
  const bool binaryValue = isBinaryTypeCode(options.typeCode);
  const auto n = static_cast<std::size_t>(bytes);
  const auto* text = static_cast<const std::uint8_t*>(host.data);
  if (binaryValue) {
    // Two hexadecimal characters a byte; copied bytes one each.
    return unit == 0 ? bytes : bytes / static_cast<std::int64_t>(2 * unit);
  }
  switch (hostType) {
    case ORVEX_HOSTTYPE_BINARY:
    case ORVEX_HOSTTYPE_ASCII:
      return bytes;
    case ORVEX_HOSTTYPE_UTF8:
      return countSequences(text, n, 2);
    case ORVEX_HOSTTYPE_CESU8:
      return countSequences(text, n, 1);
    case ORVEX_HOSTTYPE_UCS2_BE:
    case ORVEX_HOSTTYPE_UCS2_LE:
      return bytes / 2;
    default:
      return countUCS4(text, n, hostType == ORVEX_HOSTTYPE_UCS4_BE);
  }
}

}  // namespace ORVEX::Conversion
