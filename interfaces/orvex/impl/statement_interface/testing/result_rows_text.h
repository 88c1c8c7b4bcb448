// Test support: the rows of an exported result set as one text, for tests
// that compare what an application reads.
#pragma once

#include <cstdint>
#include <string>

#include "interfaces/orvex/orvex.h"

namespace ORVEX::testing {

// The rows of `r` from where it stands on: each row "|" and then each of
// its `columns` values as UTF-8 ("NULL" for null) followed by a blank.
// Where a read fails, what was read and then "rc " and the result set's
// error text; where a move fails other than at the end, "next " and it.
inline std::string rowsAsText(ORVEX_ResultSet& r, std::int32_t columns) {
  std::string out;
  ORVEX_Retcode rc = ORVEX_OK;
  while ((rc = r.next()) == ORVEX_OK) {
    out += "|";
    for (std::int32_t c = 1; c <= columns; ++c) {
      char buffer[64] = {};
      std::int64_t indicator = 0;
      if (r.getObject(c, ORVEX_HOSTTYPE_UTF8, buffer, &indicator, sizeof buffer, true) !=
          ORVEX_OK) {
        return out + "rc " + r.error().getErrorText();
      }
      out += indicator == -1 ? std::string("NULL")
                             : std::string(buffer, static_cast<std::size_t>(indicator));
      out += " ";
    }
  }
  return rc == ORVEX_NO_DATA_FOUND ? out : out + "next " + r.error().getErrorText();
}

}  // namespace ORVEX::testing
