// The search (FINDLOB) of a readable LOB value as the hosts that report a
// search through their error list run it for their handles: a row set and
// a prepared statement's output parameters. The pattern goes in the
// encoding of the handle's data host type (lobPatternEncoding), and the
// outcome is what their handles return.
//
// Runs under the connection's API mutex; errors go to the item's list.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/lob/lob_item.h"
#include "interfaces/orvex/impl/lob/read_lob.h"
#include "interfaces/orvex/retcode.h"

namespace ORVEX {

// Searches `pattern` (`patternLength` bytes) in `readLOB` from the 1-based
// `start` for a handle of `dataHostType`: ORVEX_OK with the 1-based
// `found` and the ReadLOB repositioned (its chunks no longer follow each
// other); ORVEX_NO_DATA_FOUND without a match; else the code the item's
// error list stands for (retcodeFromError) when it holds an error, or the
// search's own failure.
ORVEX_Retcode searchLOBValue(const Session::ItemRoles& connection, ReadLOB& readLOB,
                             const void* pattern, std::int64_t patternLength,
                             std::int32_t dataHostType, std::int64_t start, const LOBItem& item,
                             std::int64_t& found) noexcept;

}  // namespace ORVEX
