#include "interfaces/orvex/impl/itab/chunk_header_trace.h"

#include "zqt/base/ostream.h"

namespace ORVEX::Itab {

zqtc::ostream& printChunkHeader(zqtc::ostream& out, const ChunkHeader& h) {
  const auto flag = [](std::uint8_t set) { return set != 0 ? "YES" : "NO "; };
  out << "    ROWCNT:    " << h.rowCount << "    BOX_COMPL: " << flag(h.boxComplete)
      << "    STR_COMPL: " << flag(h.stringComplete) << '\n';
  out << "    TAB_OFF:   " << h.tableOffset << "    TAB_LEN:   " << h.tableLength << '\n';
  out << "    STR_OFF:   " << h.stringOffset << "    STR_LEN:   " << h.stringLength
      << "    STR_TOTAL: " << h.stringTotal << '\n';
  out << "    BOX OFF:   " << h.boxOffset << "    BOX_LEN:   " << h.boxLength << '\n';
  return out;
}

}  // namespace ORVEX::Itab
