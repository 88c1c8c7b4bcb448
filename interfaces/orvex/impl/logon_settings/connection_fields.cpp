#include "interfaces/orvex/impl/logon_settings/connection_fields.h"

#include "crypto/shared/common/wipe_memory.h"

namespace ORVEX {

ConnectionFields::ConnectionFields(zqtc::allocator& allocator) noexcept
    : databaseName(allocator),
      proxyHost(allocator),
      proxyUserId(allocator),
      proxyPassword(allocator),
      proxyNimboAccount(allocator),
      webSocketUrl(allocator),
      keyStorePassword(allocator),
      networkGroup(allocator),
      currentSchema(allocator),
      serverFullVersion(allocator),
      ignoredServerWarnings(allocator) {}

ConnectionFields::~ConnectionFields() {
  wipe(proxyPassword);
  wipe(keyStorePassword);
}

void ConnectionFields::reset() noexcept {
  static_cast<ConnectionScalarFields&>(*this) = ConnectionScalarFields{};
  for (EncodedString* text :
       {&databaseName, &proxyHost, &proxyUserId, &proxyPassword, &proxyNimboAccount, &webSocketUrl,
        &keyStorePassword, &networkGroup, &currentSchema, &serverFullVersion}) {
    wipe(*text);
  }
  ignoredServerWarnings.clear();
}

void ConnectionFields::setText(EncodedString& text, const char* data, std::int64_t length) {
  text.set(data, length, ORVEX_StringEncodingType::Ascii);
}

void ConnectionFields::wipe(EncodedString& text) noexcept {
  if (text.byteLength() > 0) {
    Crypto::wipeMemory(const_cast<char*>(text.buffer()),
                       static_cast<std::size_t>(text.byteLength()));
  }
  // Storing no data never allocates, so it cannot raise.
  text.set(nullptr, 0, ORVEX_StringEncodingType::Ascii);
}

}  // namespace ORVEX
