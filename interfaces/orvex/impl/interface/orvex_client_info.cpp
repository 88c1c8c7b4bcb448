#include "interfaces/orvex/orvex_client_info.h"

#include "interfaces/orvex/impl/properties/client_info.h"
#include "zqt/base/exception.h"

void ORVEX_ClientInfo::setProperty(const char* key, const char* value) noexcept {
  setProperty(key, value, ORVEX_StringEncodingType::Ascii);
}

void ORVEX_ClientInfo::setProperty(const char* key, const char* value, Encoding encoding) noexcept {
  if (info_ == nullptr) return;
  try {
    info_->setProperty(key, value, encoding);
  } catch (const zqtc::exception& e) {
    e.caught();
  }
}

void ORVEX_ClientInfo::setProperty(const char* key, const char* value, std::int64_t length,
                                   Encoding encoding) noexcept {
  if (info_ == nullptr) return;
  try {
    info_->setProperty(key, value, length, encoding);
  } catch (const zqtc::exception& e) {
    e.caught();
  }
}

const char* ORVEX_ClientInfo::getProperty(const char* key,
                                          const char* defaultValue) const noexcept {
  if (info_ == nullptr) return defaultValue;
  try {
    return info_->getProperty(key, defaultValue, true);
  } catch (const zqtc::exception& e) {
    e.caught();
  }
  return defaultValue;
}

ORVEX_Retcode ORVEX_ClientInfo::getProperty(const char* key, void* buffer,
                                            std::int64_t* lengthIndicator, std::int64_t bufferSize,
                                            Encoding encoding, bool terminate) const noexcept {
  if (info_ == nullptr) return ORVEX_NO_DATA_FOUND;
  try {
    return info_->getProperty(key, buffer, lengthIndicator, bufferSize, encoding, terminate);
  } catch (const zqtc::exception& e) {
    e.caught();
  }
  return ORVEX_NOT_OK;
}
