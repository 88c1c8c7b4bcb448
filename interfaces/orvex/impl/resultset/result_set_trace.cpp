#include "interfaces/orvex/impl/resultset/result_set_trace.h"

#include <cstring>

#include "interfaces/orvex/impl/trace/id_printers.h"

namespace ORVEX {

zqtc::ostream& printResultSetId(zqtc::ostream& out, const Session::ResultSetId& id) {
  TraceIdentifier printed{};
  std::memcpy(printed.id, id.bytes, sizeof printed.id);
  printed.number = id.connectionId;
  return printResultSetID(out, printed);
}

zqtc::ostream& printCachedView(zqtc::ostream& out, const ResultSet::CachedView& view) {
  out << "CACHED VIEW TIMESTAMP - MAXAGE: ";
  if (view.maxAgeSet) {
    out << view.maxAge;
  } else {
    out << "NOT SET";
  }
  out << " / LASTREFRESHTS: ";
  if (view.lastRefreshSet) {
    out << view.lastRefresh;
  } else {
    out << "NOT SET";
  }
  return out;
}

}  // namespace ORVEX
