#include "interfaces/orvex/impl/transport/proxy_settings.h"

#include "crypto/shared/primitive/base64.h"

namespace Network {

zqtc::string base64Of(const char* data, std::size_t length, zqtc::allocator& allocator) {
  zqtc::string out(allocator);
  if (length > 0) Crypto::Primitive::Base64::encode(data, length, out);
  return out;
}

zqtc::string ProxySettings::getAccountUserName() const {
  zqtc::allocator& allocator = account.get_allocator();
  zqtc::string out(allocator);
  if (account.empty()) return out;
  out.append("1.");
  const std::size_t dot = account.find(".");
  if (dot == zqtc::string::npos) {
    out.append(base64Of(account.data(), account.size(), allocator));
    return out;
  }
  out.append(base64Of(account.data(), dot, allocator));
  if (dot + 1 < account.size()) {
    out.append(".");
    out.append(base64Of(account.data() + dot + 1, account.size() - dot - 1, allocator));
  }
  return out;
}

zqtc::string ProxySettings::getAccountLocationId() const {
  return base64Of(account.data(), account.size(), account.get_allocator());
}

}  // namespace Network
