#include "interfaces/securestore/directory/user_profile_path.h"

#include <cerrno>
#include <cstring>

#include "basisclient/environment.h"
#include "basisclient/system/system_error.h"
#include "interfaces/securestore/directory/securestore_errors.h"
#include "platform/owned_file.h"
#include "platform/process_identity.h"
#include "platform/system_name.h"
#include "platform/user_accounts.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"

namespace {

constexpr char kToolSetDirectory[] = ".calder";
constexpr char kStoreLevel[] = ".wyd";
constexpr char kKeyMaterialFile[] = "securestore.settings";
constexpr char kStoreFiles[][13] = {"KVLT_WYD.DAT", "KVLT_WYD.KEY", "KVLT_WYD.LCK"};

[[noreturn]] void raiseSystemCall(const char* call, std::int32_t code, const char* text = nullptr) {
  zqtc::exception e(__FILE__, __LINE__, ERR_SECSTORE_SYSTEM_CALL_FAILED());
  e << zqtc::msgarg_text("call", call);
  if (text == nullptr) {
    Diagnose::appendSystemError(e, code);
  } else {
    e << zqtc::msgarg_int("sysrc", code) << zqtc::msgarg_text("sysmsg", text);
  }
  zqtc::raise_exception(e);
}

[[noreturn]] void raiseNotPrivate(const char* path, const char* reason) {
  zqtc::exception e(__FILE__, __LINE__, ERR_SECSTORE_DIRECTORY_NOT_PRIVATE());
  e << zqtc::msgarg_text("dir", path) << zqtc::msgarg_text("reason", reason);
  zqtc::raise_exception(e);
}

[[noreturn]] void raiseMustBeAdmin() {
  zqtc::raise_exception(zqtc::exception(__FILE__, __LINE__, ERR_SECSTORE_MUST_BE_ADMIN()));
}

// Makes sure `path` is a directory of `owner` that others cannot write,
// creating it when `create` and nothing is there.
void ensureDirectory(const char* path, bool create, std::uint32_t owner) {
  platform::file_facts facts;
  if (platform::path_facts(path, &facts) != 0) {
    if (!create) {
      zqtc::exception e(__FILE__, __LINE__, ERR_SECSTORE_STORE_PATH_DIRECTORY_DOES_NOT_EXIST());
      e << zqtc::msgarg_text("loc", path);
      zqtc::raise_exception(e);
    }
    bool created = false;
    if (const int rc = platform::create_owned_directory(path, owner, &created); rc != 0) {
      raiseSystemCall("mkdir", rc);
    }
    platform::path_facts(path, &facts);
  }
  if (facts.is_link) raiseNotPrivate(path, "it is a symbolic link");
  if (!facts.is_directory) {
    zqtc::exception e(__FILE__, __LINE__, ERR_SECSTORE_DIRECTORY_UNAVAILABLE());
    e << zqtc::msgarg_text("dir", path);
    zqtc::raise_exception(e);
  }
  if (facts.owner != owner) raiseNotPrivate(path, "it belongs to another user");
  if ((facts.mode & 022) != 0) raiseNotPrivate(path, "group or others may write it");
}

std::uint32_t effectiveUser() noexcept { return platform::effective_user_id(); }

// The account of `name`; 91001 when there is none.
platform::account lookUp(const char* name) {
  platform::account found;
  const int rc = platform::account_by_name(name, &found);
  if (rc == platform::no_such_account)
    raiseSystemCall("getpwnam_r", ENOENT, "no such user account");
  if (rc != 0) raiseSystemCall("getpwnam_r", rc);
  return found;
}

// The home directory of the calling user: $HOME when set and not empty,
// else the user database's.
void ownHome(zqtc::string& home) {
  const char* value = Basis::getenv("HOME");
  if (value != nullptr && value[0] != '\0') {
    home = value;
    return;
  }
  platform::account found;
  const int rc = platform::account_by_id(effectiveUser(), &found);
  if (rc != 0 || found.home[0] == '\0') raiseSystemCall("getpwuid_r", rc == 0 ? ENOENT : rc);
  home = found.home;
}

void trimSlashes(zqtc::string& path) {
  while (path.size() > 1 && path[path.size() - 1] == '/') path.erase(path.size() - 1, 1);
}

// The identity level: a valid WYD_USE_IDENT when `allowIdent`, else the
// host name.
void identity(zqtc::string& ident, bool allowIdent) {
  const char* value = allowIdent ? Basis::getenv("WYD_USE_IDENT") : nullptr;
  if (value != nullptr && UserProfilePath::isValidIdent(value)) {
    ident = value;
    return;
  }
  char host[256];
  if (platform::host_name(host, sizeof host) == 0) raiseSystemCall("uname", ENOENT, "no host name");
  ident = host;
}

void sidText(std::uint32_t userId, zqtc::string& sid) {
  char text[32];
  std::snprintf(text, sizeof text, "S-1-22-1-%u", userId);
  sid = text;
}

enum class Levels { ENSURED, CREATED, UNTOUCHED };

// home/.calder/.wyd/IDENTITY/SID for `owner`, each level ensured (and
// created when missing) or, UNTOUCHED, only named.
void computed(zqtc::string& directory, const zqtc::string& home, std::uint32_t owner,
              bool allowIdent, Levels levels) {
  const auto ensure = [&] {
    if (levels != Levels::UNTOUCHED)
      ensureDirectory(directory.c_str(), levels == Levels::CREATED, owner);
  };
  directory = home;
  trimSlashes(directory);
  for (const char* level : {kToolSetDirectory, kStoreLevel}) {
    directory.append("/");
    directory.append(level);
    ensure();
  }
  zqtc::string ident;
  identity(ident, allowIdent);
  directory.append("/");
  directory.append(ident);
  ensure();
  zqtc::string sid;
  sidText(owner, sid);
  directory.append("/");
  directory.append(sid);
  ensure();
}

// WYD_USE_STORE_PATH when set and not empty, else null.
const char* storePathOverride() {
  const char* storePath = Basis::getenv("WYD_USE_STORE_PATH");
  return storePath != nullptr && storePath[0] == '\0' ? nullptr : storePath;
}

}  // namespace

void UserProfilePath::build(zqtc::string& directory, bool allowIdent, bool create) {
  directory.clear();
  const char* storePath = storePathOverride();
  const char* ident = allowIdent ? Basis::getenv("WYD_USE_IDENT") : nullptr;
  if (ident != nullptr && !isValidIdent(ident)) ident = nullptr;
  if (storePath != nullptr && ident != nullptr) {
    zqtc::exception e(__FILE__, __LINE__, ERR_SECSTORE_MULTIPLE_OVERRIDING_ENV_VARS_SET());
    e << zqtc::msgarg_text("storepath", storePath) << zqtc::msgarg_text("useident", ident);
    zqtc::raise_exception(e);
  }
  if (storePath != nullptr) {
    directory = storePath;
    ensureDirectory(directory.c_str(), false, effectiveUser());
    return;
  }
  zqtc::string home;
  ownHome(home);
  computed(directory, home, effectiveUser(), allowIdent,
           create ? Levels::CREATED : Levels::ENSURED);
}

bool UserProfilePath::plannedWithoutIdent(zqtc::string& directory) {
  if (const char* storePath = storePathOverride(); storePath != nullptr) {
    directory = storePath;
    return true;
  }
  zqtc::string home;
  ownHome(home);
  computed(directory, home, effectiveUser(), false, Levels::UNTOUCHED);
  return false;
}

void UserProfilePath::get(zqtc::string& directory, const char*, bool allowIdent) {
  build(directory, allowIdent, true);
}

void UserProfilePath::getWithoutIdent(zqtc::string& directory, bool create) {
  build(directory, false, create);
}

void UserProfilePath::getForUser(zqtc::string& directory, const char* accountName, const char*,
                                 bool allowIdent) {
  const platform::account found = lookUp(accountName);
  if (found.user_id != effectiveUser() && !isAdministrator()) raiseMustBeAdmin();
  if (found.home[0] == '\0')
    raiseSystemCall("getpwnam_r", ENOENT, "the account has no home directory");
  computed(directory, zqtc::string(found.home), found.user_id, allowIdent, Levels::CREATED);
}

void UserProfilePath::secureStoreDirectory(const char* accountName, const char* hostName,
                                           bool allowIdent) {
  zqtc::string directory;
  getForUser(directory, accountName, hostName, allowIdent);
  setOwner(directory.c_str(), accountName);
  for (const char* name : kStoreFiles) {
    zqtc::string file = directory;
    file.append("/");
    file.append(name);
    platform::file_facts facts;
    if (platform::path_facts(file.c_str(), &facts) == 0) setOwner(file.c_str(), accountName);
  }
}

void UserProfilePath::setOwnerToCurrentUser(const char* path) {
  if (const int rc = platform::set_file_owner(path, effectiveUser()); rc != 0) {
    raiseSystemCall("lchown", rc);
  }
}

void UserProfilePath::setOwner(const char* path, const char* accountName) {
  const platform::account found = lookUp(accountName);
  platform::file_facts facts;
  if (platform::path_facts(path, &facts) == 0 && facts.owner == found.user_id) return;
  if (const int rc = platform::set_file_owner(path, found.user_id); rc != 0) {
    raiseSystemCall("lchown", rc);
  }
}

bool UserProfilePath::isAdministrator() noexcept { return effectiveUser() == 0; }

bool UserProfilePath::isValidIdent(const char* text) noexcept {
  if (text == nullptr || text[0] == '\0') return false;
  for (const char* p = text; *p != '\0'; ++p) {
    const char c = *p;
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

void UserProfilePath::accountSidString(const char* accountName, zqtc::string& sid) {
  sidText(accountUserId(accountName), sid);
}

std::uint32_t UserProfilePath::accountUserId(const char* accountName) {
  if (accountName == nullptr || accountName[0] == '\0') return effectiveUser();
  const platform::account found = lookUp(accountName);
  if (found.user_id != effectiveUser() && !isAdministrator()) raiseMustBeAdmin();
  return found.user_id;
}

void UserProfilePath::keyMaterialPath(const char* accountName, zqtc::string& path) {
  path.clear();
  if (accountName == nullptr || accountName[0] == '\0') return;
  const platform::account found = lookUp(accountName);
  if (found.user_id == effectiveUser()) return;
  if (!isAdministrator()) raiseMustBeAdmin();
  path = found.home;
  trimSlashes(path);
  path.append("/");
  path.append(kToolSetDirectory);
  ensureDirectory(path.c_str(), true, found.user_id);
  path.append("/");
  path.append(kKeyMaterialFile);
}
