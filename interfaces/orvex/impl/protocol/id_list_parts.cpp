#include "interfaces/orvex/impl/protocol/id_list_parts.h"

#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

std::int32_t IdListPart::addID(std::int64_t id) noexcept {
  if (!isValid() || addInt8(id) != PartStatus::OK) return PartStatus::BUFFER_FULL;
  incrementArgumentCount();
  ++index_;
  return PartStatus::OK;
}

std::int32_t IdListPart::getID(std::int64_t& out) const noexcept {
  if (!isValid()) return PartStatus::REFUSED;
  if (index_ < 0 || index_ >= getArgumentCount() ||
      getReadableLength() < 8 * (static_cast<std::uint64_t>(index_) + 1)) {
    return PartStatus::NO_DATA;
  }
  out = loadInt64(getData() + 8 * static_cast<std::uint32_t>(index_));
  return PartStatus::OK;
}

std::int32_t WriteLOBReplyPart::nextLOBID() noexcept {
  if (std::int64_t{index_} >= std::int64_t{getArgumentCount()} - 1) return PartStatus::NO_DATA;
  ++index_;
  return PartStatus::OK;
}

}  // namespace Communication::Protocol
