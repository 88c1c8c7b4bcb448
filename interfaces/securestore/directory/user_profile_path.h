// The secure store directory of a user on this platform
// (docs/secure-store.md, "Where the files are"):
//   $HOME/.calder/.wyd/IDENTITY/S-1-22-1-UID
// or the directory WYD_USE_STORE_PATH names; WYD_USE_IDENT replaces the host
// name as IDENTITY where the caller allows it.
//
// Every level is created with mode 0700 when missing (where the caller asks
// for it) and must, created or found, be a directory of the store user that
// group and others cannot write; a symbolic link, another user's directory
// or one others may write is refused (91014). Failures raise the secure
// store's errors (securestore_errors.h); nothing is returned as a code. The
// functions keep no state and may be called from any thread (not while
// another thread changes the environment).
#pragma once

#include <cstdint>

#include "zqt/base/string.h"

class UserProfilePath {
 public:
  // The current user's store directory into `directory`: WYD_USE_STORE_PATH
  // (must exist; 91013 when missing, 91002 for a file) or the computed path,
  // its levels created when `create`. With `allowIdent`, a valid
  // WYD_USE_IDENT is the identity; together with WYD_USE_STORE_PATH it
  // raises 91012.
  static void build(zqtc::string& directory, bool allowIdent, bool create);
  // build with creation; the host name does not enter the path here.
  static void get(zqtc::string& directory, const char* hostName, bool allowIdent);
  // build without the identity override (the key store's directory).
  static void getWithoutIdent(zqtc::string& directory, bool create);
  // The directory getWithoutIdent gives, named without looking at its
  // levels (for telling the user where a store is made); true when
  // WYD_USE_STORE_PATH names it.
  static bool plannedWithoutIdent(zqtc::string& directory);
  // The store directory of the account `accountName` (WYD_USE_STORE_PATH is
  // not consulted), created as needed and given to that account. Another
  // account than the caller's needs administrator rights (91006); an unknown
  // name raises 91001.
  static void getForUser(zqtc::string& directory, const char* accountName, const char* hostName,
                         bool allowIdent);
  // Gives the account's store directory and its store files back to it.
  static void secureStoreDirectory(const char* accountName, const char* hostName, bool allowIdent);
  // Makes the calling user, or the account, the owner of `path`.
  static void setOwnerToCurrentUser(const char* path);
  static void setOwner(const char* path, const char* accountName);
  // Whether the process may act for other users (the effective user is root).
  static bool isAdministrator() noexcept;
  // Not empty; only letters, digits, '-', '.' and '_'.
  static bool isValidIdent(const char* text) noexcept;
  // The identity text of the account (empty: the calling user), "S-1-22-1-"
  // and its user id; another account than the caller's needs administrator
  // rights (91006).
  static void accountSidString(const char* accountName, zqtc::string& sid);
  // The user id and the key material settings file of the account (empty:
  // the calling user, whose settings file is then the default, "").
  static std::uint32_t accountUserId(const char* accountName);
  static void keyMaterialPath(const char* accountName, zqtc::string& path);
};
