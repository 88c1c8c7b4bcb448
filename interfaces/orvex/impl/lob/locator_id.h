// ORVEX::LocatorID: where a LOB value lives on the server: the 8-byte
// locator id exactly as the server sent it (opaque bytes) and the id of the
// physical connection (session) on which it was received.
//
// Its trace form is "LOCATOR[" + the 12 bytes of the record (id, then the
// connection id low byte first) as 24 upper-case hex digits + ":" + the
// connection id in decimal + "]".
#pragma once

#include <cstdint>
#include <cstring>

#include "zqt/base/iosfwd.h"

namespace ORVEX {

struct LocatorID {
  std::uint8_t id[8] = {};
  std::int32_t connectionId = 0;

  // True when all eight id bytes are 0 (no locator).
  bool isZero() const noexcept {
    for (const std::uint8_t b : id) {
      if (b != 0) return false;
    }
    return true;
  }
  // True when the id bytes equal the 8 bytes at `bytes`.
  bool hasId(const std::uint8_t* bytes) const noexcept { return std::memcmp(id, bytes, 8) == 0; }
  // The id bytes read as a little-endian 64-bit number (the part writers'
  // form; the bytes go out unchanged).
  std::int64_t idValue() const noexcept {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | id[i];
    return static_cast<std::int64_t>(v);
  }
};

zqtc::ostream& operator<<(zqtc::ostream& out, const LocatorID& locator);

}  // namespace ORVEX
