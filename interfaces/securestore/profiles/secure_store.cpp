#include "interfaces/securestore/profiles/secure_store.h"

#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/securestore/directory/securestore_errors.h"
#include "interfaces/securestore/directory/user_profile_path.h"
#include "interfaces/securestore/files/stash_box_maintenance.h"
#include "platform/system_random.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"

namespace {

constexpr char kSystemName[] = "WYD";

[[noreturn]] void raise(const zqtc::error_definition& definition) {
  zqtc::raise_exception(zqtc::exception(__FILE__, __LINE__, definition));
}

// Get requests that are released (their texts wiped) however the scope
// ends.
class GetRequests {
 public:
  explicit GetRequests(std::size_t count) : count_(count) {
    for (std::size_t i = 0; i < count_; ++i) {
      requests_[i] = StashBoxGetRecordNew();
      if (requests_[i] == nullptr) raise(ERR_SECSTORE_GETAPI_INITIALIZATION_FAILED());
    }
  }
  ~GetRequests() {
    for (std::size_t i = 0; i < count_; ++i) StashBoxGetRecordFree(requests_[i]);
  }
  GetRequests(const GetRequests&) = delete;
  GetRequests& operator=(const GetRequests&) = delete;

  StashBoxGetRequest* operator[](std::size_t i) const noexcept { return requests_[i]; }
  StashBoxGetRequest* const* all() const noexcept { return requests_; }
  // The code of request `i`: 0 found, 1 not found; any other raises 91005
  // with the messages of the reading.
  bool found(std::size_t i) const {
    const std::int32_t code =
        requests_[i]->result != nullptr ? requests_[i]->result->code : STASHBOX_NO_MEMORY;
    if (code == STASHBOX_OK) return true;
    if (code == STASHBOX_NOT_FOUND) return false;
    SecureStore::throwCallFailed(requests_[count_ - 1]->result);
  }

 private:
  StashBoxGetRequest* requests_[4] = {};
  std::size_t count_;
};

void setUtf8(ORVEX::EncodedString& out, const char* text) {
  out.set(text, ORVEX::EncodedString::NTS, ORVEX_StringEncodingType::UTF8);
}

// Reads the records `names` of one profile in one reading; `outputs` are set
// for those found.
void readRecords(const zqtc::string* names, ORVEX::EncodedString* const* outputs, std::size_t count,
                 bool* found) {
  GetRequests requests(count);
  for (std::size_t i = 0; i < count; ++i) requests[i]->key = names[i].c_str();
  StashBoxGetRecords(requests.all(), count);
  for (std::size_t i = 0; i < count; ++i) {
    found[i] = requests.found(i);
    if (found[i]) setUtf8(*outputs[i], requests[i]->text);
  }
}

}  // namespace

void SecureStore::normalizeKey(zqtc::string& key) {
  char* text = key.begin();
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = text[i];
    if (c >= 'a' && c <= 'z') {
      text[i] = static_cast<char>(c - 'a' + 'A');
    } else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                 c == '_')) {
      raise(ERR_SECSTORE_INVALID_KEY());
    }
  }
}

zqtc::string SecureStore::recordName(const zqtc::string& key, const char* record) {
  zqtc::string name("WYD/");
  name.append(key);
  name.append("/");
  name.append(record);
  return name;
}

void SecureStore::configure(const char* otherUser, zqtc::string& directory) {
  if (otherUser != nullptr && otherUser[0] != '\0') {
    UserProfilePath::getForUser(directory, otherUser, "", true);
    zqtc::string material;
    UserProfilePath::keyMaterialPath(otherUser, material);
    StashBoxSetConfiguration(kSystemName, directory.c_str(), directory.c_str());
    StashBoxSetOwner(UserProfilePath::accountUserId(otherUser),
                     material.empty() ? nullptr : material.c_str());
    return;
  }
  UserProfilePath::get(directory, "", true);
  StashBoxSetConfiguration(kSystemName, directory.c_str(), directory.c_str());
}

void SecureStore::configureDirectory(const char* directory) {
  StashBoxSetConfiguration(kSystemName, directory, directory);
}

void SecureStore::initialize(const char* hostName, ORVEX::EncodedString& directory) {
  zqtc::string path;
  UserProfilePath::get(path, hostName, true);
  directory.set(path.c_str(), ORVEX::EncodedString::NTS, ORVEX_StringEncodingType::Ascii);
  StashBoxSetConfiguration(kSystemName, path.c_str(), path.c_str());
}

std::int64_t SecureStore::getDataFileTime(const char* hostName, bool skipInitialization,
                                          ORVEX::EncodedString& directory) {
  if (!skipInitialization) initialize(hostName, directory);
  return stashbox_getDataFileTime();
}

std::int64_t SecureStore::getDataFileTime(const char* hostName, bool skipInitialization) {
  ORVEX::EncodedString directory(zqtc::allocator::get_default());
  return getDataFileTime(hostName, skipInitialization, directory);
}

bool SecureStore::getProfileValues(const char* key, const char* hostName,
                                   ORVEX::EncodedString& environment, ORVEX::EncodedString& user,
                                   ORVEX::EncodedString& password,
                                   ORVEX::EncodedString& databaseName, bool skipInitialization,
                                   std::uint32_t lockTimeout, bool useLock) {
  if (key == nullptr) raise(ERR_SECSTORE_INVALID_KEY());
  zqtc::string normalized(key);
  normalizeKey(normalized);
  const zqtc::string names[] = {recordName(normalized, CONNECTION_ENVIRONMENT),
                                recordName(normalized, DATABASE_NAME), recordName(normalized, USER),
                                recordName(normalized, PASSWORD)};
  if (!skipInitialization) {
    ORVEX::EncodedString directory(zqtc::allocator::get_default());
    initialize(hostName, directory);
  }
  SecureStoreLock lock(lockTimeout, useLock, true);
  if (useLock) lock.requireHeld();
  ORVEX::EncodedString* const outputs[] = {&environment, &databaseName, &user, &password};
  bool found[4] = {};
  readRecords(names, outputs, 4, found);
  return found[0] && found[2] && found[3];
}

bool SecureStore::getProfile(const char* key, const char* hostName,
                             ORVEX::EncodedString& environment, ORVEX::EncodedString& user,
                             ORVEX::EncodedString& password, ORVEX::EncodedString& databaseName,
                             bool skipInitialization, std::uint32_t lockTimeout, bool useLock) {
  return getProfileValues(key, hostName, environment, user, password, databaseName,
                          skipInitialization, lockTimeout, useLock);
}

bool SecureStore::readProfile(const char* key, const char*, const char* otherUser,
                              ORVEX::EncodedString& environment, ORVEX::EncodedString& user,
                              ORVEX::EncodedString& databaseName, bool skipConfiguration,
                              bool useLock) {
  if (key == nullptr) raise(ERR_SECSTORE_INVALID_KEY());
  zqtc::string normalized(key);
  normalizeKey(normalized);
  const zqtc::string names[] = {recordName(normalized, CONNECTION_ENVIRONMENT),
                                recordName(normalized, DATABASE_NAME),
                                recordName(normalized, USER)};
  if (!skipConfiguration) {
    zqtc::string directory;
    configure(otherUser, directory);
  }
  SecureStoreLock lock(DEFAULT_LOCK_TIMEOUT_MS, useLock, true);
  if (useLock) lock.requireHeld();
  ORVEX::EncodedString* const outputs[] = {&environment, &databaseName, &user};
  bool found[3] = {};
  readRecords(names, outputs, 3, found);
  return found[0] && found[2];
}

void SecureStore::throwCallFailed(const StashBoxResult* result) {
  zqtc::exception e(__FILE__, __LINE__, ERR_SECSTORE_SECURESTORE_CALL_FAILED());
  e << zqtc::msgarg_text("msg",
                         result != nullptr && result->message != nullptr ? result->message : "");
  zqtc::raise_exception(e);
}

std::uint32_t SecureStore::changeKey() {
  StashBoxRewriteRequest* request = StashBoxRewriteRequestNew();
  if (request == nullptr) raise(ERR_SECSTORE_GETAPI_INITIALIZATION_FAILED());
  std::uint8_t key[24];
  if (platform::current_system_random_source()(key, sizeof key) != 0) {
    StashBoxRewriteRequestFree(request);
    raise(ERR_SECSTORE_RNG_FAILED());
  }
  request->newKey = key;
  StashBoxRewrite(request);
  Crypto::wipeMemory(key, sizeof key);
  const std::uint32_t count = request->reencipheredCount;
  if (request->result == nullptr || request->result->code != STASHBOX_OK) {
    try {
      throwCallFailed(request->result);
    } catch (...) {
      StashBoxRewriteRequestFree(request);
      throw;
    }
  }
  StashBoxRewriteRequestFree(request);
  return count;
}

const char* SecureStore::forceUnlock() {
  StashBoxRemoveLockRequest* request = StashBoxRemoveLockRequestNew();
  if (request == nullptr) raise(ERR_SECSTORE_GETAPI_INITIALIZATION_FAILED());
  StashBoxRemoveLock(request);
  const std::int32_t code = request->result != nullptr ? request->result->code : STASHBOX_NO_MEMORY;
  if (code == STASHBOX_LOCK_IN_USE) {
    try {
      throwCallFailed(request->result);
    } catch (...) {
      StashBoxRemoveLockRequestFree(request);
      throw;
    }
  }
  StashBoxRemoveLockRequestFree(request);
  switch (code) {
    case STASHBOX_OK:
      return "No stale lock to be removed.";
    case STASHBOX_LOCKED:
      return "WARNING: Removing UNEXPECTED lock.";
    case STASHBOX_DAMAGED:
      return "WARNING: Removing CORRUPTED lock.";
    default:
      return "Uncataglorized result from StashBoxRemoveLock.";
  }
}

SecureStoreLock::SecureStoreLock(std::uint32_t timeout, bool acquire, bool forReading) noexcept {
  if (acquire) {
    code_ = forReading ? stashbox_lockForReadingWithin(timeout, &withoutLock_)
                       : stashbox_lockAcquireWithin(timeout);
  }
  held_ = acquire && code_ == STASHBOX_OK;
}

SecureStoreLock::~SecureStoreLock() {
  if (held_ && !withoutLock_) StashBoxReleaseLock();
}

void SecureStoreLock::requireHeld() const {
  if (held_) return;
  if (code_ == STASHBOX_LOCKED || code_ == STASHBOX_DAMAGED) raise(ERR_SECSTORE_LOCK_TIMEOUT());
  // A lock file that is refused: what is wrong with it, naming it.
  const StashBoxResult refusal{code_, const_cast<char*>(stashbox_lastMessage())};
  SecureStore::throwCallFailed(&refusal);
}
