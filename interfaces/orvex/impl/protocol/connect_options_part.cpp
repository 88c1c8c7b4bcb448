#include "interfaces/orvex/impl/protocol/connect_options_part.h"

namespace Communication::Protocol {

using CO = ConnectOptionsEnum;

std::int32_t ConnectOptionsPart::intOption(ConnectOptionsEnum id, std::int32_t absent) noexcept {
  return findOption(id) == PartStatus::OK ? getInt() : absent;
}

bool ConnectOptionsPart::booleanOption(ConnectOptionsEnum id) noexcept {
  return findOption(id) == PartStatus::OK && getBoolean();
}

const std::uint8_t* ConnectOptionsPart::stringOption(ConnectOptionsEnum id,
                                                     std::int16_t& length) noexcept {
  length = 0;
  return findOption(id) == PartStatus::OK ? getString(length) : nullptr;
}

std::int32_t ConnectOptionsPart::getConnectionID(std::int32_t& out) noexcept {
  const std::int32_t status = findOption(CO::ConnectionID);
  if (status == PartStatus::OK) out = getInt();
  return status;
}

std::int32_t ConnectOptionsPart::getClientDistributionMode() noexcept {
  return intOption(CO::ClientDistributionMode, 0);
}
std::int32_t ConnectOptionsPart::getClientReconnectWaitTimeout() noexcept {
  return intOption(CO::ClientReconnectWaitTimeout, -1);
}
std::int32_t ConnectOptionsPart::getIgnoreUnknownParts() noexcept {
  return intOption(CO::IgnoreUnknownParts, 0);
}
std::int32_t ConnectOptionsPart::getEngineDataFormatVersion() noexcept {
  return intOption(CO::EngineDataFormatVersion, 0);
}
std::int32_t ConnectOptionsPart::getActiveActiveProtocolVersion() noexcept {
  return intOption(CO::ActiveActiveProtocolVersion, 0);
}
std::int32_t ConnectOptionsPart::getClientSideColumnEncryptionVersion() noexcept {
  return intOption(CO::ClientSideColumnEncryptionVersion, 0);
}
std::int32_t ConnectOptionsPart::getEndianness() noexcept { return intOption(CO::Endianness, 1); }
std::int32_t ConnectOptionsPart::getCompressionLevelAndFlags() noexcept {
  return intOption(CO::CompressionLevelAndFlags, 0);
}
std::int32_t ConnectOptionsPart::getQUILMPingTime() noexcept {
  return intOption(CO::QUILMPingTime, 0);
}
std::int32_t ConnectOptionsPart::getFlagSet1() noexcept { return intOption(CO::FlagSet1, 0); }

std::int32_t ConnectOptionsPart::getDataFormatVersion() noexcept {
  std::int32_t version = 0;
  std::int32_t version2 = 0;
  reset();
  do {
    const auto id = getOptionKey();
    if (getPosition() < getReadableLength()) {
      if (id == CO::DataFormatVersion) version = getInt();
      if (id == CO::DataFormatVersion2) version2 = getInt();
    }
  } while (nextOption() == PartStatus::OK);
  return version2 != 0 ? version2 : version;
}

const std::uint8_t* ConnectOptionsPart::getFullVersionString(std::int16_t& length) noexcept {
  return stringOption(CO::FullVersionString, length);
}
const std::uint8_t* ConnectOptionsPart::getDatabaseName(std::int16_t& length) noexcept {
  return stringOption(CO::DatabaseName, length);
}
const std::uint8_t* ConnectOptionsPart::getSystemID(std::int16_t& length) noexcept {
  return stringOption(CO::SystemID, length);
}

bool ConnectOptionsPart::getCompleteArrayExecution() noexcept {
  return booleanOption(CO::CompleteArrayExecution);
}
bool ConnectOptionsPart::getSupportsLargeBulkOperations() noexcept {
  return booleanOption(CO::SupportsLargeBulkOperations);
}
bool ConnectOptionsPart::getBriscVarcharMode() noexcept {
  return booleanOption(CO::BriscVarcharMode);
}
bool ConnectOptionsPart::getSplitBatchCommands() noexcept {
  return booleanOption(CO::SplitBatchCommands);
}
bool ConnectOptionsPart::getItabParameter() noexcept { return booleanOption(CO::ItabParameter); }
bool ConnectOptionsPart::getScrollableResultSet() noexcept {
  return booleanOption(CO::ScrollableResultSet);
}
bool ConnectOptionsPart::getClientInfoNullValueSupported() noexcept {
  return booleanOption(CO::ClientInfoNullValueSupported);
}
bool ConnectOptionsPart::getNonTransactionalPrepare() noexcept {
  return booleanOption(CO::NonTransactionalPrepare);
}
bool ConnectOptionsPart::getKtxEnabled() noexcept { return booleanOption(CO::KtxEnabled); }
bool ConnectOptionsPart::getImplicitLobStreaming() noexcept {
  return booleanOption(CO::ImplicitLobStreaming);
}
bool ConnectOptionsPart::getCachedViewProperty() noexcept {
  return booleanOption(CO::CachedViewProperty);
}
bool ConnectOptionsPart::getXOpenXAProtocolSupported() noexcept {
  return booleanOption(CO::XOpenXAProtocolSupported);
}
bool ConnectOptionsPart::getMasterCommitRedirectionSupported() noexcept {
  return booleanOption(CO::MasterCommitRedirectionSupported);
}
bool ConnectOptionsPart::getQueryTimeoutSupported() noexcept {
  return booleanOption(CO::QueryTimeoutSupported);
}
bool ConnectOptionsPart::getImplicitXASessionSupported() noexcept {
  return booleanOption(CO::ImplicitXASessionSupported);
}

std::int32_t ConnectOptionsPart::addRowSlotImageResultSet(
    const std::uint8_t (&value)[32]) noexcept {
  return addBStringOption(CO::RowSlotImageResultSet, value, sizeof value);
}

}  // namespace Communication::Protocol
