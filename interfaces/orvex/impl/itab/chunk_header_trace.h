// The trace form of an internal-table chunk header: four lines, each field
// a label padded to 15 characters and its decimal value, the completion
// flags "YES" or "NO " (with its blank):
//     ROWCNT:    7    BOX_COMPL: YES    STR_COMPL: NO
//     TAB_OFF:   64    TAB_LEN:   28
//     STR_OFF:   0    STR_LEN:   0    STR_TOTAL: 0
//     BOX OFF:   0    BOX_LEN:   0
#pragma once

#include "interfaces/orvex/impl/itab/itab_chunk.h"
#include "zqt/base/iosfwd.h"

namespace ORVEX::Itab {

zqtc::ostream& printChunkHeader(zqtc::ostream& out, const ChunkHeader& header);

}  // namespace ORVEX::Itab
