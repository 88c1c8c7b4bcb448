#include "interfaces/orvex/impl/protocol/context_option_parts.h"

#include <algorithm>

#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

namespace {

// Counts the option when the adder wrote it in full.
std::int32_t counted(Part& part, std::int32_t status) noexcept {
  if (status == PartStatus::OK) part.incrementArgumentCount();
  return status;
}

}  // namespace

std::int32_t ClientContextPart::writeOptions(const void* version, std::uint32_t versionLength,
                                             const void* clientType, std::uint32_t clientTypeLength,
                                             const void* application,
                                             std::uint32_t applicationLength) noexcept {
  using E = ClientContextOptionsEnum;
  std::int32_t status = counted(*this, addStringOption(E::ClientVersion, version, versionLength));
  if (status != PartStatus::OK) return status;
  status = counted(*this, addStringOption(E::ClientType, clientType, clientTypeLength));
  if (status != PartStatus::OK) return status;
  return counted(*this, addStringOption(E::ApplicationName, application, applicationLength));
}

std::int32_t CommandInfoPart::addCommandInfo(std::int32_t sourceLine, const void* module,
                                             std::uint32_t moduleLength) noexcept {
  const std::int32_t status = counted(*this, addIntOption(CommandInfoEnum::SourceLine, sourceLine));
  if (status != PartStatus::OK) return status;
  return counted(*this, addStringOption(CommandInfoEnum::ModuleName, module, moduleLength));
}

std::int32_t DBConnectInfoPart::addDatabaseName(const void* name, std::uint32_t length) noexcept {
  return counted(*this, addStringOption(DBConnectInfoEnum::DatabaseName, name, length));
}

std::int32_t DBConnectInfoPart::addNetworkGroup(const void* name, std::uint32_t length) noexcept {
  return counted(*this, addStringOption(DBConnectInfoEnum::NetworkGroup, name, length));
}

std::int32_t ResultSetOptionPart::getMaxAge(std::int32_t& out) noexcept {
  out = 0;
  if (findOption(ResultSetOptionEnum::MaxAge) != PartStatus::OK) return PartStatus::NO_DATA;
  out = static_cast<std::int32_t>(static_cast<std::uint64_t>(getBigInt()) & 0xFFFFFFFFu);
  return PartStatus::OK;
}

std::int32_t ResultSetOptionPart::getLastRefreshTimestamp(std::int64_t& out) noexcept {
  out = 0;
  if (findOption(ResultSetOptionEnum::LastRefreshTimestamp) != PartStatus::OK) {
    return PartStatus::NO_DATA;
  }
  out = getBigInt();
  return PartStatus::OK;
}

std::int32_t WorkloadReplayContextPart::addContext(const void* text, std::uint32_t n) noexcept {
  const auto* bytes = static_cast<const std::uint8_t*>(text);
  std::uint32_t written = 0;
  std::int32_t lines = 0;
  for (;;) {
    if (!isValid() || getFreeSpace() < 2) return PartStatus::BUFFER_FULL;
    addInt2(1);
    setArgumentCount(++lines);
    const std::uint32_t piece = std::min(n - written, MAX_OPTION_STRING);
    const std::int32_t status =
        addStringOption(WorkloadReplayContextEnum::ReplayContext, bytes + written, piece);
    if (status != PartStatus::OK) return status;
    written += piece;
    if (written == n) return PartStatus::OK;
  }
}

}  // namespace Communication::Protocol
