#include "interfaces/orvex/impl/logon_settings/user_store_key_resolution.h"

#include <cstring>
#include <mutex>

#include "basisclient/environment.h"
#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/error/error_details.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/securestore/profiles/secure_store.h"
#include "platform/system_random.h"
#include "zqt/base/error_record.h"
#include "zqt/base/exception.h"
#include "zqt/base/sstream.h"
#include "zqt/base/string.h"

namespace ORVEX {

namespace {

constexpr char kRefusedKey[] = "SQLOPT";

void wipe(zqtc::vector<std::uint8_t>& bytes) noexcept {
  if (!bytes.empty()) Crypto::wipeMemory(bytes.data(), bytes.size());
  bytes.clear();
}

bool sameBytes(const EncodedString& a, const EncodedString& b) noexcept {
  return a.byteLength() == b.byteLength() &&
         std::memcmp(a.buffer(), b.buffer(), static_cast<std::size_t>(a.byteLength())) == 0;
}

void copyInto(EncodedString& target, const EncodedString& source,
              ORVEX_StringEncodingType::Encoding encoding) {
  if (source.isNull()) {
    target.set(nullptr, 0, encoding);
  } else {
    target.set(source.buffer(), source.byteLength(), encoding);
  }
}

// `password`'s bytes masked into `masked` with fresh random bytes in
// `mask`; raises the allocator's failure, false when no random bytes could
// be had.
bool mask(const EncodedString& password, zqtc::vector<std::uint8_t>& masked,
          zqtc::vector<std::uint8_t>& mask) {
  const auto length = static_cast<std::size_t>(password.byteLength());
  mask.resize(length);
  masked.resize(length);
  if (platform::current_system_random_source()(mask.data(), length) != 0) return false;
  const auto* clear = reinterpret_cast<const std::uint8_t*>(password.buffer());
  for (std::size_t i = 0; i < length; ++i) masked[i] = clear[i] ^ mask[i];
  return true;
}

// The cached password unmasked into `password` (UTF-8); the clear bytes
// lie nowhere else, the unmasking buffer wiped before it goes. Raises the
// allocator's failure.
void unmask(const zqtc::vector<std::uint8_t>& masked, const zqtc::vector<std::uint8_t>& mask,
            EncodedString& password) {
  zqtc::vector<std::uint8_t> clear(masked.size(), password.allocator());
  for (std::size_t i = 0; i < masked.size(); ++i) clear[i] = masked[i] ^ mask[i];
  static const std::uint8_t kEmpty = 0;  // an empty password is not a null one
  try {
    password.set(clear.empty() ? &kEmpty : clear.data(), static_cast<std::int64_t>(clear.size()),
                 ORVEX_StringEncodingType::UTF8);
  } catch (...) {
    wipe(clear);
    throw;
  }
  wipe(clear);
}

}  // namespace

UserStoreProfileCache::UserStoreProfileCache(zqtc::allocator& allocator) noexcept
    : directory_(allocator),
      key_(allocator),
      serverList_(allocator),
      userName_(allocator),
      maskedPassword_(allocator),
      passwordMask_(allocator),
      databaseName_(allocator) {}

UserStoreProfileCache::~UserStoreProfileCache() { clear(); }

void UserStoreProfileCache::clear() noexcept {
  wipe(maskedPassword_);
  wipe(passwordMask_);
  valid_ = false;
  time_ = 0;
}

namespace {

// The message and code of the store error that kept a profile from being
// read; none while the store had no error.
struct StoreRefusal {
  zqtc::string text;
  std::int32_t code = 0;

  void keep(const zqtc::exception& e) noexcept {
    if (!text.empty() || !e.has_record()) return;
    try {
      zqtc::ostringstream message(zqtc::allocator::get_default());
      e.record()->write_message(message);
      text = message.str();
      code = e.error_code();
    } catch (const zqtc::exception& failed) {
      failed.caught();
      text.clear();
    }
  }
};

}  // namespace

const char* UserStoreKeyResolution::hostName(const ConnectProperties& properties,
                                             const char* runtimeHostName) noexcept {
  const char* local = Basis::getenv("TESSANLOCALHOST");
  if (local != nullptr && local[0] != '\0') return local;
  const char* virtualHost = properties.getProperty("VIRTUALHOSTNAME", nullptr);
  if (virtualHost != nullptr) return virtualHost;
  return runtimeHostName != nullptr ? runtimeHostName : "";
}

std::int32_t UserStoreKeyResolution::resolve(const char* key, UserStoreKeyContext& context,
                                             ConnectionLogonValues& values) noexcept {
  if (key == nullptr || std::strcmp(key, kRefusedKey) == 0) {
    context.error.setRuntimeError(context.item, RuntimeError::INVALID_KEY);
    return REFUSED;
  }
  UserStoreProfileCache& cache = context.cache;
  zqtc::allocator& allocator = values.serverList.allocator();
  StoreRefusal refusal;
  EncodedString directory(allocator);
  bool resolved = false;
  {
    const std::lock_guard<Synchronization::SystemMutex> guard(cache.lock());
    const char* host = hostName(context.properties, context.runtimeHostName);
    try {
      const std::int64_t time = SecureStore::getDataFileTime(host, false, directory);
      EncodedString keyText(key, ORVEX_StringEncodingType::Ascii, allocator);
      if (cache.valid_ && time != 0 && time <= cache.time_ &&
          sameBytes(cache.directory_, directory) && sameBytes(cache.key_, keyText)) {
        copyInto(values.serverList, cache.serverList_, ORVEX_StringEncodingType::Ascii);
        copyInto(values.userName, cache.userName_, ORVEX_StringEncodingType::UTF8);
        unmask(cache.maskedPassword_, cache.passwordMask_, values.password);
        copyInto(values.databaseName, cache.databaseName_, ORVEX_StringEncodingType::Ascii);
        return RESOLVED;
      }
      const std::uint32_t timeout = context.connectTimeoutMs > MINIMUM_LOCK_TIMEOUT_MS
                                        ? context.connectTimeoutMs
                                        : MINIMUM_LOCK_TIMEOUT_MS;
      bool found = false;
      try {
        found = SecureStore::getProfile(key, host, values.serverList, values.userName,
                                        values.password, values.databaseName, true, timeout,
                                        context.lockUserStoreOnKeyRead);
      } catch (const zqtc::exception& e) {
        refusal.keep(e);
        e.caught();
      }
      // Whatever the outcome, the user is the connection's current user.
      context.properties.setProperty("CURRENTUSER",
                                     values.userName.isNull() ? "" : values.userName.buffer());
      if (found) {
        resolved = true;
        try {
          cache.clear();
          copyInto(cache.directory_, directory, directory.encoding());
          copyInto(cache.key_, keyText, ORVEX_StringEncodingType::Ascii);
          copyInto(cache.serverList_, values.serverList, ORVEX_StringEncodingType::Ascii);
          copyInto(cache.userName_, values.userName, ORVEX_StringEncodingType::UTF8);
          copyInto(cache.databaseName_, values.databaseName, ORVEX_StringEncodingType::Ascii);
          if (mask(values.password, cache.maskedPassword_, cache.passwordMask_)) {
            cache.time_ = time;
            cache.valid_ = true;
          } else {
            cache.clear();
          }
        } catch (const zqtc::exception& e) {
          e.caught();
          cache.clear();
        }
      }
    } catch (const zqtc::exception& e) {
      // The store directory could not be had: no directory to name.
      refusal.keep(e);
      e.caught();
    }
  }
  if (resolved) return RESOLVED;
  if (directory.isNull() || directory.isEmpty()) {
    context.error.setRuntimeError(context.item, RuntimeError::INVALID_KEY);
  } else {
    context.error.setRuntimeError(context.item, RuntimeError::INVALID_KEY_WITH_SEARCH_PATH,
                                  directory.buffer());
  }
  // Why the store gave no profile, as the tool says it (a directory or a
  // file that others may read, a damaged file), in a second entry.
  if (!refusal.text.empty()) {
    context.error.addError(refusal.code, ERROR_LEVEL_ERROR, 0, "", refusal.text.c_str(),
                           refusal.text.size(), ORVEX_StringEncodingType::UTF8);
  }
  return NOT_RESOLVED;
}

}  // namespace ORVEX
