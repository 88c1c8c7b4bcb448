#include "tools/userstore/tool/secure_store_tool.h"

#include <cstring>

#include "basisclient/ascii_case.h"
#include "basisclient/text.h"
#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/securestore/directory/securestore_errors.h"
#include "interfaces/securestore/directory/user_profile_path.h"
#include "interfaces/securestore/files/stash_box_maintenance.h"
#include "interfaces/securestore/profiles/secure_store.h"
#include "platform/clock.h"
#include "platform/os_thread.h"
#include "tools/console_password/console_password.h"
#include "tools/userstore/tool/usage_text.h"
#include "tools/userstore/tool/userstore_errors.h"
#include "zqt/base/iostream.h"
#include "zqt/base/msgarg.h"
#include "zqt/base/set.h"

namespace {

constexpr std::int32_t kNotFound = 100;

struct CommandWord {
  const char* word;
  SecureStoreTool::Command command;
};

constexpr CommandWord kCommands[] = {
    {"HELP", SecureStoreTool::HELP},
    {"LIST", SecureStoreTool::LIST},
    {"LISTFROMDIR", SecureStoreTool::LISTFROMDIR},
    {"COMPACT", SecureStoreTool::COMPACT},
    {"SET", SecureStoreTool::SET},
    {"ADD", SecureStoreTool::ADD},
    {"ADDFROMDIR", SecureStoreTool::ADDFROMDIR},
    {"DELETE", SecureStoreTool::DELETE},
    {"CHANGEKEY", SecureStoreTool::CHANGEKEY},
    {"REMOVEREMNANT", SecureStoreTool::REMOVEREMNANT},
    {"FORCEDUNLOCK", SecureStoreTool::FORCEDUNLOCK},
};

zqtc::ostream& out() { return zqtc::cout(); }

void line(const char* a, const char* b = "", const char* c = "") {
  out() << a << b << c << "\n";
  out().flush();
}

// Wipes a string that held a secret.
void wipe(zqtc::string& text) {
  if (!text.empty()) Crypto::wipeMemory(text.begin(), text.size());
  text.clear();
}

// Overwrites a command-line word in place, so that other processes that
// read the command line (ps, /proc/PID/cmdline) no longer see it.
void hideArgument(char* word) noexcept {
  for (char* c = word; *c != '\0'; ++c) *c = 'x';
}

// A database record whose name is longer than a record key cannot exist:
// SET has nothing to clear, DELETE nothing to delete.
bool fitsARecordKey(const zqtc::string& name) noexcept { return name.size() <= STASHBOX_KEY_FIELD; }

// The profile key of a connection environment record "WYD/<KEY>/DB_CON_ENV".
bool profileKeyOf(const char* name, zqtc::string& key) {
  static constexpr char kPrefix[] = "WYD/";
  static constexpr char kSuffix[] = "/DB_CON_ENV";
  const std::size_t length = std::strlen(name);
  if (length <= sizeof kPrefix - 1 + sizeof kSuffix - 1 ||
      std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0 ||
      std::strcmp(name + length - (sizeof kSuffix - 1), kSuffix) != 0) {
    return false;
  }
  key.assign(name + sizeof kPrefix - 1, length - (sizeof kPrefix - 1) - (sizeof kSuffix - 1));
  return true;
}

// Whether the `length` bytes at `text` are well-formed UTF-8: no stray or
// missing continuation byte, no overlong form, no surrogate, nothing above
// U+10FFFF. The store keeps bytes, but a profile is read back as UTF-8 text.
bool isUtf8(const char* text, std::size_t length) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  std::size_t i = 0;
  while (i < length) {
    const unsigned char c = p[i];
    std::size_t more = 0;
    std::uint32_t value = 0;
    std::uint32_t least = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      more = 1, value = c & 0x1Fu, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2, value = c & 0x0Fu, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3, value = c & 0x07u, least = 0x10000;
    } else {
      return false;
    }
    if (length - i - 1 < more) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      if ((p[i + k] & 0xC0u) != 0x80u) return false;
      value = value << 6 | (p[i + k] & 0x3Fu);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

[[noreturn]] void raiseNoRequest() {
  zqtc::raise_exception(
      zqtc::exception(__FILE__, __LINE__, ERR_SECSTORE_GETAPI_INITIALIZATION_FAILED()));
}

// The put requests of one update, released however the scope ends.
class PutRequests {
 public:
  PutRequests() = default;
  PutRequests(const PutRequests&) = delete;
  PutRequests& operator=(const PutRequests&) = delete;
  ~PutRequests() {
    for (std::size_t i = 0; i < count_; ++i) StashBoxPutRecordFree(requests_[i]);
  }
  StashBoxPutRequest* add(const char* key, const char* data, bool plaintext) {
    StashBoxPutRequest* request = StashBoxPutRecordNew();
    if (request == nullptr) raiseNoRequest();
    request->key = key;
    request->data = data;
    request->plaintext = plaintext ? 1 : 0;
    requests_[count_++] = request;
    return request;
  }
  std::int32_t put() { return StashBoxPutRecords(requests_, count_); }
  // Checks every request as put would, writing nothing.
  std::int32_t check() { return StashBoxCheckRecords(requests_, count_); }
  StashBoxPutRequest* operator[](std::size_t i) const { return requests_[i]; }
  // The result that carries the messages of the update.
  const StashBoxResult* last() const { return requests_[count_ - 1]->result; }

 private:
  StashBoxPutRequest* requests_[4] = {};
  std::size_t count_ = 0;
};

std::int32_t codeOf(const StashBoxPutRequest* request) {
  return request->result != nullptr ? request->result->code : STASHBOX_NO_MEMORY;
}

}  // namespace

SecureStoreTool::SecureStoreTool(int argc, char** argv) { parseArguments(argc, argv); }

SecureStoreTool::~SecureStoreTool() {
  for (zqtc::string& argument : arguments_) wipe(argument);
}

void SecureStoreTool::setError(const zqtc::exception& e) noexcept {
  if (pending_.get() == nullptr) {
    pending_ = e;
  } else {
    zqtc::exception first(*pending_.get());
    first << e;
    pending_ = first;
  }
}

void SecureStoreTool::setError(const zqtc::error_definition& definition, const char* command) {
  zqtc::exception e(__FILE__, __LINE__, definition);
  if (command != nullptr) e << zqtc::msgarg_text("command", command);
  setError(e);
}

void SecureStoreTool::raisePending() {
  const zqtc::exception e(*pending_.get());
  pending_.reset();
  zqtc::raise_exception(e);
}

void SecureStoreTool::parseArguments(int argc, char** argv) {
  for (int i = 1; i < argc && pending_.get() == nullptr; ++i) {
    const char* word = argv[i];
    if (word[0] != '-') {
      parseCommand(i, argc, argv);
      return;
    }
    if (std::strcmp(word, "-h") == 0) {
      command_ = HELP;
      return;
    }
    if (std::strcmp(word, "-u") == 0) {
      if (i + 1 >= argc) {
        setError(ERR_SECSTORE_USER_OPTION_NEEDS_VALUE(), nullptr);
      } else {
        otherUser_ = argv[++i];
      }
    } else if (std::strcmp(word, "-v") == 0) {
      verbose_ = true;
    } else if (std::strcmp(word, "-i") == 0) {
      interactive_ = true;
    } else if (std::strcmp(word, "-H") == 0) {
      setError(ERR_SECSTORE_HOST_OPTION_INVALID_WIN32(), nullptr);
    } else if (std::strcmp(word, "-x") == 0) {
      skipTime_ = true;
    }
  }
}

void SecureStoreTool::parseCommand(int at, int argc, char** argv) {
  const char* word = argv[at];
  commandWord_ = word;
  command_ = NONE;
  for (const CommandWord& c : kCommands) {
    if (Basis::strcasecmp(word, c.word) == 0) command_ = c.command;
  }
  const int rest = argc - at - 1;
  auto take = [&](int count) {
    for (int i = 0; i < count && i < rest; ++i)
      arguments_.push_back(zqtc::string(argv[at + 1 + i]));
  };
  switch (command_) {
    case NONE:
      setError(ERR_SECSTORE_UNKNOWN_COMMAND(), word);
      return;
    case HELP:
    case COMPACT:
      return;
    case LIST:
      take(rest);
      return;
    case SET:
    case ADD:
      if (rest < 1) return setError(ERR_SECSTORE_KEY_MISSING(), word);
      if (rest < 2) return setError(ERR_SECSTORE_ENV_MISSING(), word);
      if (rest < 3) return setError(ERR_SECSTORE_USERNAME_MISSING(), word);
      if (rest > 4) return setError(ERR_SECSTORE_TOO_MANY_ARGUMENTS(), word);
      take(rest);
      // The password is off the command line as soon as it is copied.
      if (rest == 4) hideArgument(argv[at + 4]);
      checkSetValuesStorable();
      return;
    case LISTFROMDIR:
    case ADDFROMDIR:
      if (rest < 1) return setError(ERR_SECSTORE_DIR_MISSING(), word);
      if (rest > 1) return setError(ERR_SECSTORE_TOO_MANY_ARGUMENTS(), word);
      directory_ = argv[at + 1];
      return;
    case DELETE:
      if (rest < 1) return setError(ERR_SECSTORE_KEY_MISSING(), word);
      if (rest > 1) return setError(ERR_SECSTORE_TOO_MANY_ARGUMENTS(), word);
      take(1);
      // No record of an empty key can exist.
      if (arguments_[0].empty()) setError(ERR_SECSTORE_INVALID_KEY(), nullptr);
      return;
    case CHANGEKEY:
    case REMOVEREMNANT:
    case FORCEDUNLOCK:
      if (rest > 0) setError(ERR_SECSTORE_TOO_MANY_ARGUMENTS(), word);
      return;
  }
}

void SecureStoreTool::checkSetValuesStorable() {
  const zqtc::string& key = arguments_[0];
  const bool hasDatabase = arguments_[1].find('@') != zqtc::string::npos;
  // The characters of a key are checked where it is upper-cased; here what
  // no record name could hold.
  if (key.empty() || key.size() > (hasDatabase ? kMaxKeyLengthWithDatabase : kMaxKeyLength)) {
    return setError(ERR_SECSTORE_INVALID_KEY(), nullptr);
  }
  static constexpr const char* kWhat[] = {"connection environment", "user name", "password"};
  for (std::size_t i = 1; i < arguments_.size(); ++i) {
    if (!isUtf8(arguments_[i].c_str(), arguments_[i].size())) {
      zqtc::exception e(__FILE__, __LINE__, ERR_SECSTORE_VALUE_NOT_UTF8());
      e << zqtc::msgarg_text("what", kWhat[i - 1]);
      return setError(e);
    }
  }
}

void SecureStoreTool::configureStore(const char* directory) {
  zqtc::string path;
  if (directory != nullptr) {
    path = directory;
    SecureStore::configureDirectory(directory);
  } else {
    SecureStore::configure(otherUser_.c_str(), path);
  }
  if (verbose_) line("Store directory: ", path.c_str());
}

void SecureStoreTool::printStoreError(const StashBoxResult* result) {
  const std::int32_t code = result != nullptr ? result->code : STASHBOX_NO_MEMORY;
  const char* message = result != nullptr && result->message != nullptr ? result->message : "";
  out() << "Secure Store Error: (" << code << ") " << message << "\n";
  out().flush();
  zqtc::exception e(__FILE__, __LINE__, ERR_SECSTORE_SECURESTORE_CALL_FAILED());
  e << zqtc::msgarg_text("msg", message);
  setError(e);
}

bool SecureStoreTool::checkKeyFile() {
  configureStore();
  return stashbox_keyFileExists();
}

void SecureStoreTool::ensureKeyFile() {
  // Before the command's own lines and its store lock: the key change
  // takes the update lock once, and names a live holder instead of
  // waiting for it.
  if (!checkKeyFile()) changeKey();
}

StashBoxStatusRequest* SecureStoreTool::requestStatus() {
  StashBoxStatusRequest* request = StashBoxStatusRequestNew();
  if (request == nullptr) raiseNoRequest();
  StashBoxGetStatus(request);
  if (request->result == nullptr || request->result->code != STASHBOX_OK) {
    // A store that cannot be read is an error (exit code 1), not a store
    // without profiles (100).
    printStoreError(request->result);
    StashBoxStatusRequestFree(request);
    raisePending();
  }
  return request;
}

bool SecureStoreTool::warnOfDamage(const StashBoxStatusRequest& status) {
  bool damaged = false;
  zqtc::set<zqtc::string> names;
  for (std::uint32_t i = 0; i < status.activeCount; ++i) names.insert(status.entries[i].key);
  for (std::uint32_t i = 0; i < status.activeCount; ++i) {
    const StashBoxStatusEntry& entry = status.entries[i];
    // A profile is written whole: one without its password lost it.
    zqtc::string key;
    if (profileKeyOf(entry.key, key)) {
      const zqtc::string password = SecureStore::recordName(key, SecureStore::PASSWORD);
      if (names.find(password) == names.end()) {
        line("WARNING: Record \"", password.c_str(),
             "\" is missing: the profile has no password (set it again, or delete it)");
        damaged = true;
      }
    }
    if (entry.kind == STASHBOX_KIND_UNKNOWN_KEY) {
      line("WARNING: Record \"", entry.key,
           "\" cannot be read: it was enciphered under another key than the key file's "
           "(restore that key file, or delete or set the profile again)");
      damaged = true;
    } else if (entry.kind == STASHBOX_KIND_UNREADABLE) {
      line("WARNING: Record \"", entry.key, "\" cannot be read: it is damaged");
      damaged = true;
    }
  }
  if (status.incompleteRecord != 0) {
    out() << "WARNING: The data file ends in an incomplete record at file position "
          << status.incompleteOffset
          << ": a part of the store is missing (restore the data file, or remove the record "
             "with \"compact\")\n";
    out().flush();
    damaged = true;
  }
  return damaged;
}

void SecureStoreTool::giveStoreBack() {
  if (!otherUser_.empty()) UserProfilePath::secureStoreDirectory(otherUser_.c_str(), "", true);
}

std::int32_t SecureStoreTool::run() {
  if (pending_.get() != nullptr) raisePending();
  std::int32_t result = 0;
  std::int64_t before = 0;
  auto start = [&]() {
    configureStore();
    before = skipTime_ ? 0 : stashbox_getDataFileTime();
  };
  switch (command_) {
    case NONE:
    case HELP:
      printUsage(out());
      return 0;
    case LIST:
    case LISTFROMDIR:
      return list();
    case COMPACT:
      configureStore();
      compactReporting(true);
      return 0;
    case SET:
    case ADD:
      checkSetArguments();
      start();
      ensureKeyFile();
      result = setCommand();
      break;
    case ADDFROMDIR:
      start();
      ensureKeyFile();
      result = addFromDirectory();
      break;
    case DELETE: {
      zqtc::string key = arguments_[0];
      SecureStore::normalizeKey(key);
      start();
      ensureKeyFile();
      result = deleteProfile();
      compactReporting(false);
      break;
    }
    case CHANGEKEY:
      start();
      result = changeKey();
      break;
    case REMOVEREMNANT:
      configureStore();
      return StashBoxRemoveRemnants();
    case FORCEDUNLOCK:
      configureStore();
      line(SecureStore::forceUnlock());
      return 0;
  }
  if (!skipTime_ && result == 0 && before != 0) waitForModificationTime(before);
  return result;
}

void SecureStoreTool::compact() {
  StashBoxRewriteRequest* request = StashBoxRewriteRequestNew();
  if (request == nullptr) return;
  StashBoxRewrite(request);
  StashBoxRewriteRequestFree(request);
}

void SecureStoreTool::compactReporting(bool repair) {
  // Under the store lock, waited for as for the updates, so that another
  // process's update is no failure; any other failure is reported.
  const SecureStoreLock lock(SecureStore::DEFAULT_LOCK_TIMEOUT_MS, true);
  lock.requireHeld();
  StashBoxRewriteRequest* request = StashBoxRewriteRequestNew();
  if (request == nullptr) raiseNoRequest();
  request->removeIncomplete = repair ? 1 : 0;
  StashBoxRewrite(request);
  if (request->result == nullptr || request->result->code != STASHBOX_OK) {
    printStoreError(request->result);
    StashBoxRewriteRequestFree(request);
    raisePending();
  }
  if (request->removedIncomplete != 0) {
    line("WARNING: The incomplete record at the end of the data file was removed");
  }
  StashBoxRewriteRequestFree(request);
}

void SecureStoreTool::waitForModificationTime(std::int64_t before) {
  configureStore();
  const std::uint64_t perSecond = platform::counter_frequency();
  const std::uint64_t startedAt = platform::monotonic_counter();
  while (stashbox_getDataFileTime() < before + 1) {
    if (platform::monotonic_counter() - startedAt >= 10 * perSecond) {
      zqtc::raise_exception(
          zqtc::exception(__FILE__, __LINE__, ERR_SECSTORE_INTERNAL_FAILED_ADVANCING_LMT()));
    }
    platform::sleep_milliseconds(100);
    compact();
  }
}

// ---- LIST and LISTFROMDIR ----

bool SecureStoreTool::collectKeys(zqtc::vector<zqtc::string>& keys) {
  StashBoxStatusRequest* request = requestStatus();
  line("DATA FILE       : ", request->dataFileName);
  if (stashbox_keyFileExists()) line("KEY FILE        : ", request->keyFileName);
  line("");
  if (verbose_) {
    out() << "ACTIVE RECORDS  : " << request->activeCount << "\n";
    out() << "DELETED RECORDS : " << request->deletedCount << "\n";
    out().flush();
  }
  const bool damaged = warnOfDamage(*request);
  zqtc::set<zqtc::string> unique;
  for (std::uint32_t i = 0; i < request->activeCount; ++i) {
    zqtc::string key;
    if (profileKeyOf(request->entries[i].key, key)) unique.insert(key);
  }
  StashBoxStatusRequestFree(request);
  for (const zqtc::string& key : unique) keys.push_back(key);
  return damaged;
}

bool SecureStoreTool::printProfile(const zqtc::string& key, bool fromDirectory) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  ORVEX::EncodedString environment(a), user(a), database(a);
  bool found = false;
  try {
    found = SecureStore::readProfile(key.c_str(), "", otherUser_.c_str(), environment, user,
                                     database, fromDirectory, false);
  } catch (...) {
    if (!fromDirectory) giveStoreBack();
    throw;
  }
  if (!fromDirectory) giveStoreBack();
  if (!found) {
    line("KEY ", key.c_str(), " NOT FOUND");
    return false;
  }
  line("KEY ", key.c_str());
  line("  ENV : ", environment.buffer());
  line("  USER: ", user.buffer());
  if (!database.isNull()) line("  DATABASE: ", database.buffer());
  return true;
}

std::int32_t SecureStoreTool::list() {
  const bool fromDirectory = command_ == LISTFROMDIR;
  std::int32_t result = 0;
  configureStore(fromDirectory ? directory_.c_str() : nullptr);
  // One lock around the status and every profile read: the listing shows
  // the store as it was before an update or after it, never in between (a
  // DELETE in the middle of a listing would make a listed key not found).
  const SecureStoreLock lock(SecureStore::DEFAULT_LOCK_TIMEOUT_MS, true, true);
  lock.requireHeld();
  // A store with records that cannot be read ends the listing with 1,
  // after a warning for each.
  if (!fromDirectory && !arguments_.empty()) {
    for (const zqtc::string& key : arguments_) {
      if (!printProfile(key, false)) result = kNotFound;
    }
    StashBoxStatusRequest* status = requestStatus();
    const bool damaged = warnOfDamage(*status);
    StashBoxStatusRequestFree(status);
    return damaged ? 1 : result;
  }
  zqtc::vector<zqtc::string> keys;
  const bool damaged = collectKeys(keys);
  if (keys.empty()) return damaged ? 1 : kNotFound;
  for (const zqtc::string& key : keys) {
    if (!printProfile(key, fromDirectory)) result = kNotFound;
  }
  return damaged ? 1 : result;
}

// ---- SET and ADD ----

void SecureStoreTool::checkSetArguments() {
  zqtc::string key = arguments_[0];
  SecureStore::normalizeKey(key);
  if (arguments_.size() < 4 && !interactive_) {
    zqtc::exception e(__FILE__, __LINE__, ERR_SECSTORE_PASSWORD_MISSING());
    e << zqtc::msgarg_text("command", "set");
    zqtc::raise_exception(e);
  }
}

std::int32_t SecureStoreTool::setCommand() {
  zqtc::string key = arguments_[0];
  SecureStore::normalizeKey(key);
  const zqtc::string& target = arguments_[1];
  const std::size_t at = target.find('@');
  const zqtc::string environment = at == zqtc::string::npos ? target : target.substr(0, at);
  const bool hasDatabase = at != zqtc::string::npos;
  const zqtc::string database = hasDatabase ? target.substr(at + 1) : zqtc::string();
  const zqtc::string& user = arguments_[2];
  zqtc::string password;
  if (arguments_.size() > 3) {
    password = arguments_[3];
  } else if (interactive_) {
    out().flush();
    readPasswordFromConsole(password, "Password:", platform::standard_handle::output);
  } else {
    zqtc::exception e(__FILE__, __LINE__, ERR_SECSTORE_PASSWORD_MISSING());
    e << zqtc::msgarg_text("command", "set");
    zqtc::raise_exception(e);
  }
  std::int32_t result = 0;
  try {
    result = setProfile(key, environment.c_str(), hasDatabase ? database.c_str() : nullptr,
                        user.c_str(), password.c_str(), command_ == ADD);
  } catch (...) {
    wipe(password);
    throw;
  }
  wipe(password);
  return result;
}

std::int32_t SecureStoreTool::setProfile(const zqtc::string& key, const char* environment,
                                         const char* database, const char* user,
                                         const char* password, bool add) {
  const char* word = add ? "ADD" : "SET";
  const zqtc::string environmentName =
      SecureStore::recordName(key, SecureStore::CONNECTION_ENVIRONMENT);
  const zqtc::string databaseName = SecureStore::recordName(key, SecureStore::DATABASE_NAME);
  const zqtc::string userName = SecureStore::recordName(key, SecureStore::USER);
  const zqtc::string passwordName = SecureStore::recordName(key, SecureStore::PASSWORD);
  if (verbose_) {
    line("Execute ", word, " command");
    line("Store values:");
    line(environmentName.c_str(), ": ", environment);
    line(databaseName.c_str(), ": ", database != nullptr ? database : "");
    line(userName.c_str(), ": ", user);
    line(passwordName.c_str(), ": ***");
  }
  configureStore();
  struct GiveBack {
    SecureStoreTool* tool;
    ~GiveBack() {
      try {
        tool->giveStoreBack();
      } catch (...) {
      }
    }
  } giveBack{this};
  // The slow part of the first enciphered write before the lock: sixteen
  // processes setting profiles at once would otherwise wait out the lock
  // timeout behind each other.
  StashBoxPrepareUpdate();
  const SecureStoreLock lock(SecureStore::DEFAULT_LOCK_TIMEOUT_MS, true);
  lock.requireHeld();
  if (verbose_) line("Storing ", environmentName.c_str());
  if (add) {
    StashBoxGetRequest* request = StashBoxGetRecordNew();
    if (request == nullptr) raiseNoRequest();
    request->key = environmentName.c_str();
    StashBoxGetRecord(request);
    const std::int32_t code =
        request->result != nullptr ? request->result->code : STASHBOX_NO_MEMORY;
    if (code != STASHBOX_OK && code != STASHBOX_NOT_FOUND) {
      printStoreError(request->result);
      StashBoxGetRecordFree(request);
      raisePending();
    }
    StashBoxGetRecordFree(request);
    if (code == STASHBOX_OK) {
      line("Skip adding existing key \"", key.c_str(), "\"");
      return 0;
    }
  }
  // All four records in one update: every one is checked before any is
  // written, and a reader sees the old profile or the new one.
  PutRequests requests;
  requests.add(environmentName.c_str(), environment, true);
  if (verbose_) line(database != nullptr ? "Storing " : "Clearing ", databaseName.c_str());
  if (database != nullptr || fitsARecordKey(databaseName)) {
    requests.add(databaseName.c_str(), database, true);
  }
  if (verbose_) line("Storing ", userName.c_str());
  requests.add(userName.c_str(), user, true);
  if (verbose_) line("Storing ", passwordName.c_str());
  requests.add(passwordName.c_str(), password, false);
  if (requests.put() != STASHBOX_OK) {
    printStoreError(requests.last());
    raisePending();
  }
  if (verbose_) line("Command ", word, " completed successfully");
  return 0;
}

// ---- DELETE ----

std::int32_t SecureStoreTool::deleteProfile() {
  zqtc::string key = arguments_[0];
  SecureStore::normalizeKey(key);
  const zqtc::string names[] = {SecureStore::recordName(key, SecureStore::CONNECTION_ENVIRONMENT),
                                SecureStore::recordName(key, SecureStore::DATABASE_NAME),
                                SecureStore::recordName(key, SecureStore::USER),
                                SecureStore::recordName(key, SecureStore::PASSWORD)};
  if (verbose_) {
    line("Execute DELETE command");
    line("Delete values:");
    for (const zqtc::string& name : names) line(name.c_str());
  }
  configureStore();
  const SecureStoreLock lock(SecureStore::DEFAULT_LOCK_TIMEOUT_MS, true);
  lock.requireHeld();
  const bool hasDatabaseRecord = fitsARecordKey(names[1]);
  // Every record checked before any is deleted: a profile is deleted whole
  // or not at all.
  {
    PutRequests all;
    for (int i = 0; i < 4; ++i) {
      if (i != 1 || hasDatabaseRecord) all.add(names[i].c_str(), nullptr, true);
    }
    if (all.check() != STASHBOX_OK) {
      printStoreError(all.last());
      raisePending();
    }
  }
  // The connection environment first: once it is gone the profile reads as
  // deleted, whatever happens to the other records.
  {
    if (verbose_) line("Deleting ", names[0].c_str());
    PutRequests environment;
    environment.add(names[0].c_str(), nullptr, true);
    const std::int32_t rc = environment.put();
    if (rc == STASHBOX_OK && codeOf(environment[0]) == STASHBOX_NOT_FOUND) return kNotFound;
    if (rc != STASHBOX_OK) {
      printStoreError(environment.last());
      raisePending();
    }
  }
  PutRequests rest;
  const StashBoxPutRequest* required[2] = {};  // the user and the password record
  for (int i = 1; i < 4; ++i) {
    if (verbose_) line("Deleting ", names[i].c_str());
    if (i == 1 && !hasDatabaseRecord) continue;
    StashBoxPutRequest* request = rest.add(names[i].c_str(), nullptr, true);
    if (i > 1) required[i - 2] = request;
  }
  if (rest.put() != STASHBOX_OK || codeOf(required[0]) != STASHBOX_OK ||
      codeOf(required[1]) != STASHBOX_OK) {
    printStoreError(rest.last());
    raisePending();
  }
  if (verbose_) line("Command DELETE completed successfully");
  return 0;
}

// ---- ADDFROMDIR ----

std::int32_t SecureStoreTool::addFromDirectory() {
  configureStore(directory_.c_str());
  zqtc::vector<zqtc::string> keys;
  const bool damaged = collectKeys(keys);
  if (keys.empty()) return damaged ? 1 : kNotFound;
  std::int32_t result = damaged ? 1 : 0;
  zqtc::allocator& a = zqtc::allocator::get_default();
  for (const zqtc::string& key : keys) {
    configureStore(directory_.c_str());
    ORVEX::EncodedString environment(a), user(a), password(a), database(a);
    const bool complete =
        SecureStore::getProfile(key.c_str(), "", environment, user, password, database, true,
                                SecureStore::DEFAULT_LOCK_TIMEOUT_MS, true);
    if (!complete) {
      line("ERROR: Failed reading foreign login info for key \"", key.c_str(), "\"");
      result = 1;
      continue;
    }
    zqtc::string secret(password.buffer());
    try {
      setProfile(key, environment.buffer(), database.isNull() ? nullptr : database.buffer(),
                 user.buffer(), secret.c_str(), true);
    } catch (...) {
      wipe(secret);
      throw;
    }
    wipe(secret);
  }
  return result;
}

// ---- CHANGEKEY ----

std::int32_t SecureStoreTool::changeKey() {
  if (verbose_) line("Execute CHANGEKEY command");
  const std::uint32_t count = SecureStore::changeKey();
  if (verbose_) {
    if (count == 0) {
      line("Updated key file but no key needs to be re-encrypted.");
    } else if (count == 1) {
      line("Updated key file and re-encrypted 1 key.");
    } else {
      out() << "Updated key file and re-encrypted " << count << " keys.\n";
      out().flush();
    }
    line("Command CHANGEKEY completed successfully");
  }
  return 0;
}
