#include "interfaces/orvex/impl/resultset/lob_value_search.h"

#include "interfaces/orvex/impl/lob_exchange/lob_round_trips.h"
#include "interfaces/orvex/impl/lob_exchange/lob_value_reads.h"
#include "interfaces/orvex/impl/resultset/retcode_from_error.h"

namespace ORVEX {

ORVEX_Retcode searchLOBValue(const Session::ItemRoles& connection, ReadLOB& readLOB,
                             const void* pattern, std::int64_t patternLength,
                             std::int32_t dataHostType, std::int64_t start, const LOBItem& item,
                             std::int64_t& found) noexcept {
  found = 0;
  const ORVEX_Retcode rc =
      findLOBRoundTrip(connection, readLOB, pattern, patternLength,
                       lobPatternEncoding(dataHostType), dataHostType == 1, start, item, found);
  if (rc == ORVEX_NO_DATA_FOUND) return rc;
  if (item.error().hasError()) return retcodeFromError(item.error());
  if (rc != ORVEX_OK) return rc;
  readLOB.setRepositioned();
  return ORVEX_OK;
}

}  // namespace ORVEX
