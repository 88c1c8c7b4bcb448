// The printers of the protocol vocabulary (protocol_vocabulary.h) for the
// client trace: each writes into a text stream and returns it.
//
// Names print as the system prints them; values outside a table print the
// table's fallback: "INVALID" for segment kinds, "INVALID(n)" for message
// types and part kinds, "UNKNOWN(n)" for connect option ids, the decimal
// number for service types. Bit sets print as "(A|B)", "()" for 0, and a
// lone ")" for a value with no known bit.
#pragma once

#include <cstdint>

#include "zqt/base/iosfwd.h"

namespace Communication::Protocol {

class ConnectOptionsPart;

zqtc::ostream& printSegmentKind(zqtc::ostream& out, std::uint8_t kind);
zqtc::ostream& printMessageType(zqtc::ostream& out, std::uint8_t type);
zqtc::ostream& printPartKind(zqtc::ostream& out, std::uint8_t kind);
zqtc::ostream& printConnectOptionName(zqtc::ostream& out, std::uint8_t id);
zqtc::ostream& printServiceType(zqtc::ostream& out, std::int32_t type);

// Part attributes in the order FIRST_PACKET, NEXT_PACKET, LAST_PACKET,
// RESULTSET_CLOSED, ROW_NOT_FOUND.
zqtc::ostream& printPartAttributes(zqtc::ostream& out, std::uint8_t attributes);
// Command options in the order SELFETCH_OFF, SCROLLABLE_CURSOR,
// HOLD_OVER_COMMIT, HOLD_OVER_ROLLBACK, EXECUTE_LOCALLY, NO_RESULTSET_CLOSE.
zqtc::ostream& printCommandOptions(zqtc::ostream& out, std::uint8_t options);
// For each set bit of FlagSet1, in table order: a line break, two tabs and
// its name.
zqtc::ostream& printFlagSet1(zqtc::ostream& out, std::int32_t value);

// One line per option, from the first: a tab, the option's name, ": " and
// the value by type code (INT as "n (0xhex)", with the FlagSet1 lines for
// option 53; BOOLEAN as "true" or "false"; STRING as its bytes; any other
// type "UNEXPECTED TYPECODE(n)"), then a line break. Options whose type byte
// is 0 or lies beyond the part are skipped; the walk ends at the first step
// that does not move to a further option. Moves the part's reader state.
zqtc::ostream& printConnectOptionsPart(zqtc::ostream& out, ConnectOptionsPart& part);

}  // namespace Communication::Protocol
