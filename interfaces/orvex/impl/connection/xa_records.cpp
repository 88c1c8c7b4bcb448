#include "interfaces/orvex/impl/connection/xa_records.h"

#include <algorithm>
#include <cstring>

#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/trace/byte_printers.h"

namespace ORVEX {

namespace {

namespace P = Communication::Protocol;

constexpr int TMNOFLAGS = 0;
constexpr int TMJOIN = 0x200000;
constexpr int TMENDRSCAN = 0x800000;
constexpr int TMSTARTRSCAN = 0x1000000;
constexpr int TMSUSPEND = 0x2000000;
constexpr int TMSUCCESS = 0x4000000;
constexpr int TMRESUME = 0x8000000;
constexpr int TMFAIL = 0x20000000;
constexpr std::size_t kHeader = 12;

// A length cut to what an id can hold.
std::size_t usable(std::int32_t length) noexcept {
  return static_cast<std::size_t>(std::clamp(length, 0, XID_PART_LENGTH_LIMIT));
}

}  // namespace

bool hasValidXidLengths(const ORVEX_Xid& xid) noexcept {
  return xid.gtrid_length >= 0 && xid.gtrid_length <= XID_PART_LENGTH_LIMIT &&
         xid.bqual_length >= 0 && xid.bqual_length <= XID_PART_LENGTH_LIMIT;
}

void writeXidRecord(const ORVEX_Xid& xid, std::uint8_t (&out)[XID_RECORD_SIZE]) noexcept {
  std::memset(out, 0, sizeof out);
  P::storeInt32(out, xid.formatID);
  P::storeInt32(out + 4, xid.gtrid_length);
  P::storeInt32(out + 8, xid.bqual_length);
  const std::size_t global = usable(xid.gtrid_length);
  std::memcpy(out + kHeader, xid.data, global);
  std::memcpy(out + kHeader + global, xid.data + ORVEX_Xid::BRANCH_QUALIFIER_OFFSET,
              usable(xid.bqual_length));
}

ORVEX_Xid readXidRecord(const std::uint8_t* record) noexcept {
  ORVEX_Xid xid;
  xid.formatID = P::loadInt32(record);
  xid.gtrid_length = P::loadInt32(record + 4);
  xid.bqual_length = P::loadInt32(record + 8);
  const std::size_t global = usable(xid.gtrid_length);
  std::memcpy(xid.data, record + kHeader, global);
  std::memcpy(xid.data + ORVEX_Xid::BRANCH_QUALIFIER_OFFSET, record + kHeader + global,
              usable(xid.bqual_length));
  return xid;
}

bool isXaStartFlag(int flags) noexcept {
  return flags == TMNOFLAGS || flags == TMJOIN || flags == TMRESUME;
}
bool isXaEndFlag(int flags) noexcept {
  return flags == TMSUCCESS || flags == TMFAIL || flags == TMSUSPEND;
}
bool isXaRecoverFlag(int flags) noexcept {
  return flags == TMNOFLAGS || flags == TMENDRSCAN || flags == TMSTARTRSCAN;
}

zqtc::ostream& printXid(zqtc::ostream& out, const ORVEX_Xid* xid) {
  if (xid == nullptr) return out << "XID: NULL";
  out << "XID: FORMAT ID=" << xid->formatID
      << "\n     GLOBAL TRANSACTION ID LENGTH=" << xid->gtrid_length
      << "\n     BRANCH QUALIFIER LENGTH=" << xid->bqual_length << "\n     GLOBAL TRANSACTION ID=";
  printHex(out, xid->data, usable(xid->gtrid_length));
  out << "\n     BRANCH QUALIFIER=";
  return printHex(out, xid->data + ORVEX_Xid::BRANCH_QUALIFIER_OFFSET, usable(xid->bqual_length));
}

}  // namespace ORVEX
