#include "tools/keystore/tool/missing_store_hint.h"

#include <cerrno>

#include "interfaces/orvex/keystore/key_store.h"
#include "interfaces/securestore/directory/securestore_errors.h"
#include "interfaces/securestore/directory/user_profile_path.h"
#include "platform/directory.h"
#include "platform/owned_file.h"
#include "zqt/base/exception.h"

namespace {

enum class Folder { THERE, MADE_BY_ADD, MISSING, REFUSED };

// The user's store folder: there and usable, missing (Add makes the levels
// of the computed path, never the folder WYD_USE_STORE_PATH names), or
// refused for another reason.
Folder userFolder(bool overridden) {
  try {
    zqtc::string directory;
    UserProfilePath::getWithoutIdent(directory, false);
    return Folder::THERE;
  } catch (const zqtc::exception& e) {
    e.set_handled();
    if (!e.is(ERR_SECSTORE_STORE_PATH_DIRECTORY_DOES_NOT_EXIST())) return Folder::REFUSED;
    return overridden ? Folder::MISSING : Folder::MADE_BY_ADD;
  }
}

}  // namespace

bool missingStoreHint(const zqtc::string& fileName, bool creating, zqtc::string& line) {
  zqtc::string path;
  bool overridden = false;
  Folder folder = Folder::THERE;
  if (!fileName.empty()) {
    path = fileName;
    const std::size_t slash = path.rfind('/');
    const zqtc::string parent = slash == zqtc::string::npos ? zqtc::string(".")
                                : slash == 0                ? zqtc::string("/")
                                                            : path.substr(0, slash);
    if (!platform::directory_exists(parent.c_str())) folder = Folder::MISSING;
  } else {
    try {
      overridden = UserProfilePath::plannedWithoutIdent(path);
    } catch (const zqtc::exception& e) {
      e.set_handled();
      return false;
    }
    path.append("/");
    path.append(ORVEX::KEY_STORE_FILE_NAME);
    folder = userFolder(overridden);
  }
  platform::file_facts facts;
  if (folder == Folder::REFUSED || platform::path_facts(path.c_str(), &facts) != ENOENT)
    return false;
  if (creating && folder != Folder::MISSING) return false;
  line.assign("No key store exists at ");
  line.append(path);
  line.append(" yet: the first Add or Import creates it");
  if (folder != Folder::MISSING) {
    line.append(overridden ? " (WYD_USE_STORE_PATH names its folder)." : ".");
  } else {
    line.append(overridden ? " once the folder that WYD_USE_STORE_PATH names exists."
                           : " once its folder exists.");
  }
  return true;
}
