// The logon snapshot of a cancel; see cancel_logon.h.
#include "interfaces/orvex/impl/connection/cancel_logon.h"

#include "interfaces/orvex/impl/logon_settings/connection_fields.h"
#include "zqt/base/exception.h"

namespace ORVEX::Session {

CancelLogon::CancelLogon(zqtc::allocator& a) noexcept
    : user(ORVEX_StringEncodingType::UTF8, a),
      password(ORVEX_StringEncodingType::UTF8, a),
      properties(a) {}

CancelLogon::~CancelLogon() { ConnectionFields::wipe(password); }

CancelLogonSnapshot::CancelLogonSnapshot(zqtc::allocator& allocator,
                                         EncodedString& password) noexcept
    : password_(password), snapshot_(allocator) {}

void CancelLogonSnapshot::remember(const EncodedString& user, const ConnectProperties& properties,
                                   const ConnectionCloneSettings& settings) noexcept {
  Synchronization::MutexHold hold(mutex_);
  snapshot_.valid = false;
  try {
    snapshot_.user.set(user.buffer(), user.byteLength(), ORVEX_StringEncodingType::UTF8);
    snapshot_.properties = properties;
    snapshot_.properties.eraseProperty("KEY");
    snapshot_.properties.setProperty("DISTRIBUTION", "OFF");
    snapshot_.settings = settings;
    snapshot_.valid = true;
  } catch (const zqtc::exception& e) {
    // Without a snapshot a cancel finds nothing to log on with (100).
    e.caught();
  }
}

void CancelLogonSnapshot::forget() noexcept {
  Synchronization::MutexHold hold(mutex_);
  snapshot_.valid = false;
  ConnectionFields::wipe(snapshot_.user);
}

void CancelLogonSnapshot::replacePassword(const char* password, std::int64_t length,
                                          ORVEX_StringEncodingType::Encoding encoding) {
  Synchronization::MutexHold hold(mutex_);
  ConnectionFields::wipe(password_);
  password_.set(password, length, encoding);
}

bool CancelLogonSnapshot::copy(CancelLogon& logon) const {
  Synchronization::MutexHold hold(mutex_);
  if (!snapshot_.valid) return false;
  logon.user.set(snapshot_.user.buffer(), snapshot_.user.byteLength(),
                 ORVEX_StringEncodingType::UTF8);
  logon.password.set(password_.buffer(), password_.byteLength(), ORVEX_StringEncodingType::UTF8);
  logon.properties = snapshot_.properties;
  logon.settings = snapshot_.settings;
  logon.valid = true;
  return true;
}

}  // namespace ORVEX::Session
