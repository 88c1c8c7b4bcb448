#include "interfaces/orvex/impl/protocol/lob_request_parts.h"

#include <cstring>

#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

std::int32_t ReadLOBRequestPart::addDescriptor(std::int64_t locator, std::int64_t offset,
                                               std::int32_t length) noexcept {
  if (!isValid()) return PartStatus::REFUSED;
  std::uint8_t* at = appendArea(READLOB_REQUEST_ENTRY_SIZE);
  if (at == nullptr) return PartStatus::BUFFER_FULL;
  storeInt64(at, locator);
  storeInt64(at + 8, offset);
  storeInt32(at + 16, length);
  storeInt32(at + 20, 0);
  incrementArgumentCount();
  return PartStatus::OK;
}

std::int32_t FindLOBRequestPart::addFindRequest(std::int64_t locator, std::int64_t start,
                                                const void* pattern, std::uint32_t n) noexcept {
  if (!isValid() || n > FINDLOB_MAX_PATTERN) return PartStatus::REFUSED;
  std::uint8_t* at = appendArea(FINDLOB_REQUEST_ENTRY_SIZE);
  if (at == nullptr) return PartStatus::BUFFER_FULL;
  std::memset(at, 0, FINDLOB_REQUEST_ENTRY_SIZE);
  storeInt64(at, locator);
  storeInt64(at + 8, start);
  storeInt32(at + 16, static_cast<std::int32_t>(n));
  if (n != 0) std::memcpy(at + 20, pattern, n);
  return PartStatus::OK;
}

}  // namespace Communication::Protocol
