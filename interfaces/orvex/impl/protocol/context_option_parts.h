// Option parts with writers or getters of their own: CLIENT CONTEXT (29),
// COMMANDINFO (27), DBCONNECTINFO (67) requests, RESULTSETOPTIONS (69)
// replies, and the multi-line WORKLOAD REPLAY CONTEXT (72) of requests.
//
// The writers count each option they wrote in full (incrementArgumentCount)
// and stop at the first one that does not fit, returning its status (2, or
// 1 for a string longer than 32,767 bytes); what was written before stays.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/multi_line_options_part.h"
#include "interfaces/orvex/impl/protocol/option_enums.h"
#include "interfaces/orvex/impl/protocol/options_part.h"

namespace Communication::Protocol {

// 29 CLIENT CONTEXT.
class ClientContextPart : public OptionsPart<ClientContextOptionsEnum> {
 public:
  // The client's version and type as sent in options 1 and 2.
  static constexpr const char* CLIENT_VERSION = "2.5.86.1591211272";
  static constexpr const char* CLIENT_TYPE = "ORVEX";

  ClientContextPart() noexcept = default;
  explicit ClientContextPart(const Part& part) noexcept : OptionsPart(part) {}

  // Options 1 (version), 2 (client type) and 3 (application name), STRING.
  std::int32_t writeOptions(const void* version, std::uint32_t versionLength,
                            const void* clientType, std::uint32_t clientTypeLength,
                            const void* application, std::uint32_t applicationLength) noexcept;
};

// 27 COMMANDINFO.
class CommandInfoPart : public OptionsPart<CommandInfoEnum> {
 public:
  CommandInfoPart() noexcept = default;
  explicit CommandInfoPart(const Part& part) noexcept : OptionsPart(part) {}

  // Option 1 INT the source line, option 2 STRING the module name.
  std::int32_t addCommandInfo(std::int32_t sourceLine, const void* module,
                              std::uint32_t moduleLength) noexcept;
};

// 67 DBCONNECTINFO.
class DBConnectInfoPart : public OptionsPart<DBConnectInfoEnum> {
 public:
  DBConnectInfoPart() noexcept = default;
  explicit DBConnectInfoPart(const Part& part) noexcept : OptionsPart(part) {}

  // One STRING option (1 the database name, or 5 the network group).
  std::int32_t addDatabaseName(const void* name, std::uint32_t length) noexcept;
  std::int32_t addNetworkGroup(const void* name, std::uint32_t length) noexcept;
};

// 69 RESULTSETOPTIONS.
class ResultSetOptionPart : public OptionsPart<ResultSetOptionEnum> {
 public:
  ResultSetOptionPart() noexcept = default;
  explicit ResultSetOptionPart(const Part& part) noexcept : OptionsPart(part) {}

  // Option 1 read as a 64-bit value; its low 32 bits go to `out`. 0 found
  // (out 0 when the option is shorter than 10 bytes); 100 absent (out 0).
  std::int32_t getMaxAge(std::int32_t& out) noexcept;
  // Option 2 as int64, with the same rules.
  std::int32_t getLastRefreshTimestamp(std::int64_t& out) noexcept;
};

// 72 WORKLOAD REPLAY CONTEXT.
class WorkloadReplayContextPart : public MultiLineOptionsPart<WorkloadReplayContextEnum> {
 public:
  WorkloadReplayContextPart() noexcept = default;
  explicit WorkloadReplayContextPart(const Part& part) noexcept : MultiLineOptionsPart(part) {}

  // Writes the n bytes of `text` as lines of one option each (id 2,
  // STRING), a piece of at most 32,767 bytes per line; an empty text is one
  // line with an empty string. The argument count is set to the lines
  // written, each as it is begun. 0, or 2 when a byte does not fit.
  std::int32_t addContext(const void* text, std::uint32_t n) noexcept;
};

}  // namespace Communication::Protocol
