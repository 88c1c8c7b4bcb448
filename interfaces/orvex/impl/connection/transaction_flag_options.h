// ORVEX::Session::TransactionFlagOptions: the options of a reply's
// TRANSACTION FLAGS part that reply processing reads besides the
// transaction result: whether option 3 (DDL auto-commit) is there, and the
// value of option 2 (isolation level). Each is the first option of its id
// as a search for that id (OptionsPartBase::findOptionId) finds it; both
// come from one walk over the options.
#pragma once

#include <cstdint>
#include <iterator>

#include "interfaces/orvex/impl/protocol/options_part.h"
#include "interfaces/orvex/impl/protocol/part.h"

namespace ORVEX::Session {

struct TransactionFlagOptions {
  static constexpr std::uint8_t ISOLATION_LEVEL = 2;
  static constexpr std::uint8_t DDL_AUTOCOMMIT = 3;

  // Nothing present for a view without part.
  explicit TransactionFlagOptions(const Communication::Protocol::Part& flags) noexcept {
    if (!flags.isValid()) return;
    Communication::Protocol::OptionsPartBase options(flags);
    static constexpr std::uint8_t IDS[] = {DDL_AUTOCOMMIT, ISOLATION_LEVEL};
    std::uint32_t found[std::size(IDS)] = {};
    options.findOptionIds(IDS, found, std::size(IDS));
    ddlAutocommitPresent = found[0] != Communication::Protocol::OptionsPartBase::NOT_FOUND;
    if (found[1] != Communication::Protocol::OptionsPartBase::NOT_FOUND) {
      options.moveToOption(found[1]);
      isolationLevelPresent = true;
      isolationLevel = options.getInt();
    }
  }

  bool ddlAutocommitPresent = false;
  bool isolationLevelPresent = false;
  std::int32_t isolationLevel = 0;  // OptionValuePart::getInt of option 2
};

}  // namespace ORVEX::Session
