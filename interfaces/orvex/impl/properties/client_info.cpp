// The client information: raw names, the two routing switches and the
// getters that convert values for the application and the wire.
#include "interfaces/orvex/impl/properties/client_info.h"

#include <cstring>

#include "interfaces/orvex/impl/properties/property_value_text.h"

namespace ORVEX {
namespace {

constexpr char TEST_ALL_NAME[] = "TEST_ALL_ORVEX_PCONN";
constexpr char FORCE_ROUTE_NAME[] = "FORCE_ROUTE_TO_SITE";
constexpr char UNKNOWN_TEXT[] = "Unknown";

constexpr bool isCSpace(char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

bool isSevenBit(const EncodedString& value) noexcept {
  const char* p = value.buffer();
  for (std::int64_t i = 0; i < value.byteLength(); ++i) {
    if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
  }
  return true;
}

}  // namespace

ClientInfo::ClientInfo(zqtc::allocator& allocator, ClientInfoChangeListener* listener) noexcept
    : ConnectProperties(allocator),
      listener_(listener),
      forcedSite_(NO_FORCED_SITE),
      testAll_(false) {}

ClientInfo::~ClientInfo() = default;

void ClientInfo::setProperty(const char* name, const void* text, Encoding encoding) {
  if (name == nullptr || *name == 0) return;
  setProperty(name, text, EncodedString::NTS, encoding);
}

void ClientInfo::setProperty(const char* name, const void* data, std::int64_t byteLength,
                             Encoding encoding) {
  if (name == nullptr || *name == 0) return;
  EncodedString value(encoding, allocator());
  if (data != nullptr) value.set(data, byteLength, encoding);
  if (std::strcmp(name, TEST_ALL_NAME) == 0) {
    testAll_ = PropertyValueText::isTrue(value);
    return;
  }
  const bool forcesSite = std::strcmp(name, FORCE_ROUTE_NAME) == 0;
  const std::uint8_t site = forcesSite ? forcedSiteOf(value) : forcedSite_;
  store(makeKey(name, false, true), value);
  forcedSite_ = site;
  if (listener_ != nullptr) listener_->markClientInfoChanged();
}

std::uint8_t ClientInfo::forcedSiteOf(const EncodedString& value) noexcept {
  char text[64];
  std::int64_t needed = 0;
  if (value.convertToBuffer(text, ORVEX_StringEncodingType::Ascii, sizeof text, &needed, true) !=
      ORVEX_OK) {
    return NO_FORCED_SITE;
  }
  const char* p = text;
  while (isCSpace(*p)) ++p;
  const char* digits = p;
  if (*p == '+' || *p == '-') ++p;
  std::int64_t number = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    number = number * 10 + (*p - '0');
    if (number > 255) number = 256;  // out of range either way
  }
  if (*digits == '-') number = -number;
  if (number >= 1 && number <= 254) return static_cast<std::uint8_t>(number);
  if (digits[0] == '0' && (digits[1] == 0 || isCSpace(digits[1]))) return 0;
  return NO_FORCED_SITE;
}

ORVEX_Retcode ClientInfo::getProperty(const char* name, void* buffer, std::int64_t* lengthIndicator,
                                      std::int64_t bufferSize, Encoding encoding,
                                      bool terminate) const {
  const EncodedString* value = findValue(name, true);
  if (value == nullptr) return ORVEX_NO_DATA_FOUND;
  if (value->isEmpty()) {
    if (lengthIndicator != nullptr) *lengthIndicator = -1;
    return ORVEX_OK;
  }
  return value->convertToBuffer(buffer, encoding, bufferSize, lengthIndicator, terminate);
}

const char* ClientInfo::getPropertyAsCESU8(const char* name, bool& mustFree) const {
  mustFree = false;
  const EncodedString* value = findValue(name, true);
  if (value == nullptr || value->isEmpty()) return UNKNOWN_TEXT;
  const Encoding encoding = value->encoding();
  if (encoding == ORVEX_StringEncodingType::CESU8 ||
      (encoding == ORVEX_StringEncodingType::Ascii && isSevenBit(*value))) {
    return value->buffer();
  }
  const std::int64_t needed = value->byteLengthIn(ORVEX_StringEncodingType::CESU8);
  if (needed < 0) return UNKNOWN_TEXT;
  const auto size = needed + 1;
  void* text = zqtc::allocator::allocate_no_throw(allocator(), static_cast<std::size_t>(size));
  if (text == nullptr) return UNKNOWN_TEXT;
  if (value->convertToBuffer(text, ORVEX_StringEncodingType::CESU8, size, nullptr, true) !=
      ORVEX_OK) {
    zqtc::allocator::deallocate(allocator(), text);
    return UNKNOWN_TEXT;
  }
  mustFree = true;
  return static_cast<const char*>(text);
}

}  // namespace ORVEX
