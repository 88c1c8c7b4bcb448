// 42 CONNECTOPTIONS: the options client and server agree on at logon
// (ids in ConnectOptionsEnum), with their typed getters and the writer of
// option 33.
//
// Every getter searches from the first option (so the view's reader state
// moves) and reads the value with the getters of option_value_part.h: a
// value cut short reads as 0, false or null. The printer is in
// vocabulary_print.h.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/options_part.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"

namespace Communication::Protocol {

class ConnectOptionsPart : public OptionsPart<ConnectOptionsEnum> {
 public:
  ConnectOptionsPart() noexcept = default;
  explicit ConnectOptionsPart(const Part& part) noexcept : OptionsPart(part) {}

  // Option 1 as INT into `out`: 0 when found; otherwise `out` unchanged and
  // the status of the search (100 or 1).
  std::int32_t getConnectionID(std::int32_t& out) noexcept;

  // INT options; the value given when the option is absent follows the name.
  std::int32_t getClientDistributionMode() noexcept;      // 15; 0
  std::int32_t getClientReconnectWaitTimeout() noexcept;  // 51; -1
  std::int32_t getIgnoreUnknownParts() noexcept;          // 21; 0
  // All options are read: the value of 23 when non-zero, else that of 12,
  // else 0.
  std::int32_t getDataFormatVersion() noexcept;
  std::int32_t getEngineDataFormatVersion() noexcept;            // 16; 0
  std::int32_t getActiveActiveProtocolVersion() noexcept;        // 41; 0
  std::int32_t getClientSideColumnEncryptionVersion() noexcept;  // 48; 0
  std::int32_t getEndianness() noexcept;                         // 34; 1
  std::int32_t getCompressionLevelAndFlags() noexcept;           // 49; 0
  std::int32_t getQUILMPingTime() noexcept;                      // 56; 0
  std::int32_t getFlagSet1() noexcept;                           // 53; 0

  // STRING options: the bytes and their length; null and 0 when absent.
  const std::uint8_t* getFullVersionString(std::int16_t& length) noexcept;  // 44
  const std::uint8_t* getDatabaseName(std::int16_t& length) noexcept;       // 45
  const std::uint8_t* getSystemID(std::int16_t& length) noexcept;           // 11

  // BOOLEAN options; false when absent.
  bool getCompleteArrayExecution() noexcept;            // 2
  bool getSupportsLargeBulkOperations() noexcept;       // 4
  bool getBriscVarcharMode() noexcept;                  // 13
  bool getSplitBatchCommands() noexcept;                // 18
  bool getItabParameter() noexcept;                     // 24
  bool getScrollableResultSet() noexcept;               // 27
  bool getClientInfoNullValueSupported() noexcept;      // 28
  bool getNonTransactionalPrepare() noexcept;           // 30
  bool getKtxEnabled() noexcept;                        // 31
  bool getImplicitLobStreaming() noexcept;              // 37
  bool getCachedViewProperty() noexcept;                // 38
  bool getXOpenXAProtocolSupported() noexcept;          // 39
  bool getMasterCommitRedirectionSupported() noexcept;  // 40
  bool getQueryTimeoutSupported() noexcept;             // 43
  bool getImplicitXASessionSupported() noexcept;        // 47

  // Option 33 (RowSlotImageResultSet) as a BSTRING of exactly 32 bytes;
  // the status of the adder. The caller counts the option.
  std::int32_t addRowSlotImageResultSet(const std::uint8_t (&value)[32]) noexcept;

 private:
  std::int32_t intOption(ConnectOptionsEnum id, std::int32_t absent) noexcept;
  bool booleanOption(ConnectOptionsEnum id) noexcept;
  const std::uint8_t* stringOption(ConnectOptionsEnum id, std::int16_t& length) noexcept;
};

}  // namespace Communication::Protocol
