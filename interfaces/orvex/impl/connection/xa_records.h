// The X/Open XA identifiers on the wire and in the trace, and the XA flags
// each call takes.
//
// XID record, 140 bytes, little-endian like every option value:
//
//   int32 format id | int32 global transaction id length | int32 branch
//   qualifier length | 128 data bytes: the global transaction id, the
//   branch qualifier right after it, zero bytes after both
//
// The application's ORVEX_Xid keeps the branch qualifier at data byte 64
// instead. Requests carry one record; a recover reply any number, in the
// BSTRING option 5 of its XA TRANSACTION INFO part.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/orvex_xid.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

inline constexpr std::size_t XID_RECORD_SIZE = 140;
inline constexpr std::int32_t XID_PART_LENGTH_LIMIT = 64;  // of each id

// True when both lengths lie in 0 to 64.
bool hasValidXidLengths(const ORVEX_Xid& xid) noexcept;
// The record of `xid` (whose lengths are valid) into `out`.
void writeXidRecord(const ORVEX_Xid& xid, std::uint8_t (&out)[XID_RECORD_SIZE]) noexcept;
// The ORVEX_Xid of the record at `record`. Lengths outside 0 to 64 are kept
// as they came, but no byte is copied past either id's 64 bytes nor past
// the record.
ORVEX_Xid readXidRecord(const std::uint8_t* record) noexcept;

// The flags each call accepts (the X/Open values).
bool isXaStartFlag(int flags) noexcept;
bool isXaEndFlag(int flags) noexcept;
bool isXaRecoverFlag(int flags) noexcept;

// The trace form: "XID: NULL" for null, else "XID: FORMAT ID=", the
// lengths and both ids in hexadecimal, each on a line of its own.
zqtc::ostream& printXid(zqtc::ostream& out, const ORVEX_Xid* xid);

}  // namespace ORVEX
