#include "interfaces/orvex/impl/lob/locator_id.h"

#include "zqt/base/ostream.h"

namespace ORVEX {

zqtc::ostream& operator<<(zqtc::ostream& out, const LocatorID& locator) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::uint8_t bytes[12];
  std::memcpy(bytes, locator.id, 8);
  const auto c = static_cast<std::uint32_t>(locator.connectionId);
  for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<std::uint8_t>(c >> (8 * i));
  char text[25];
  for (int i = 0; i < 12; ++i) {
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  text[24] = '\0';
  return out << "LOCATOR[" << text << ':' << locator.connectionId << ']';
}

}  // namespace ORVEX
