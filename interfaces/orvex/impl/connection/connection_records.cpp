#include "interfaces/orvex/impl/connection/connection_records.h"

#include "interfaces/orvex/impl/logon_settings/connection_fields.h"

namespace ORVEX::Session {

ConnectionCredentials::ConnectionCredentials(zqtc::allocator& a) noexcept
    : serverNode(ORVEX_StringEncodingType::Ascii, a),
      user(ORVEX_StringEncodingType::UTF8, a),
      password(ORVEX_StringEncodingType::UTF8, a),
      anchorDbsid(a) {}

ConnectionCredentials::~ConnectionCredentials() { clear(); }

void ConnectionCredentials::clear() noexcept {
  for (EncodedString* text : {&serverNode, &user, &password, &anchorDbsid}) {
    ConnectionFields::wipe(*text);
  }
  clearSessionCookie();
}

void ConnectionCredentials::clearSessionCookie() noexcept {
  for (std::uint8_t& byte : sessionCookie) byte = 0;
}

}  // namespace ORVEX::Session
