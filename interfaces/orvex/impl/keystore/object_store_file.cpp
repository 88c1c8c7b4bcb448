#include "interfaces/orvex/keystore/object_store_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "interfaces/securestore/directory/user_profile_path.h"
#include "platform/file_lock.h"
#include "platform/file_reading.h"
#include "platform/os_thread.h"
#include "platform/owned_file.h"
#include "platform/process_identity.h"
#include "platform/system_error_text.h"
#include "zqt/base/error_record.h"
#include "zqt/base/exception.h"
#include "zqt/base/sstream.h"

namespace ORVEX {
namespace {

// The longest wait for another process's lock; only test programs change it.
std::atomic<std::uint32_t> lockWait{ObjectStoreFile::lockWaitMilliseconds};

}  // namespace

void ObjectStoreFile::setLockWait(std::uint32_t milliseconds) noexcept {
  lockWait.store(milliseconds, std::memory_order_relaxed);
}

ObjectStoreFile::ObjectStoreFile() noexcept = default;

ObjectStoreFile::~ObjectStoreFile() { close(); }

void ObjectStoreFile::recordError(const char* text) noexcept {
  std::snprintf(errorText_, sizeof errorText_, "%s", text);
  ok_ = false;
}

void ObjectStoreFile::recordSystemError(int code) {
  if (code == 0) code = platform::last_error();
  if (code == platform::not_owned_by_user) {
    recordError("the file is not a regular file of the current user, or others may write it");
    return;
  }
  char text[200];
  if (!platform::system_error_text(code, text, sizeof text)) {
    std::snprintf(text, sizeof text, "system error %d", code);
  }
  recordError(text);
}

bool ObjectStoreFile::open(const char* path, std::uint32_t mode) {
  reset();
  refusedAsForeign_ = false;
  if (path == nullptr || *path == '\0') {
    recordSystemError(ENOENT);
    return false;
  }
  int rc = 0;
  if ((mode & MODE_READONLY) != 0) {
    std::uint64_t size = 0;
    rc = platform::open_file_for_reading(path, &file_, &size);
  } else if ((mode & MODE_TRUNCATE) != 0) {
    // Only a regular file or a symbolic link (the link itself) makes way
    // for the new file: a device, a FIFO or a socket at the path stays.
    platform::file_facts facts;
    rc = platform::path_facts(path, &facts);
    if (rc == 0 && !facts.is_regular && !facts.is_link) {
      recordError("the path names neither a regular file nor a symbolic link");
      return false;
    }
    rc = platform::delete_file(path);
    if (rc == 0 || rc == ENOENT) {
      rc = platform::create_owned_file(path, platform::effective_owner, &file_);
    }
  } else {
    rc = platform::open_owned_file(path,
                                   (mode & MODE_CREATE) != 0
                                       ? platform::owned_file_access::read_write_create
                                       : platform::owned_file_access::read_write,
                                   platform::effective_owner, &file_);
  }
  if ((rc == EROFS || rc == EACCES) &&
      (mode & (MODE_READONLY | MODE_TRUNCATE | MODE_CREATE)) == 0) {
    // A store on a read-only file system, or one the user may only read,
    // can still be read: under the same ownership rules.
    rc = platform::open_owned_file(path, platform::owned_file_access::read,
                                   platform::effective_owner, &file_);
    if (rc == 0) {
      readOnly_ = true;
      return true;
    }
  }
  if (rc != 0) {
    file_.close();
    // A link is no file of the store (1007, as a missing file); a file of
    // another user or one that others may write is refused (1019). Both
    // texts say why.
    refusedAsForeign_ = rc == platform::not_owned_by_user;
    if (refusedAsForeign_ || rc == ELOOP) {
      recordRefusal(path);
    } else {
      recordSystemError(rc);
    }
    return false;
  }
  if ((mode & MODE_READONLY) == 0) {
    rc = platform::set_permission_bits(path, platform::owner_only_file_mode);
    if (rc != 0) {
      file_.close();
      recordSystemError(rc);
      return false;
    }
  }
  return true;
}

void ObjectStoreFile::recordRefusal(const char* path) noexcept {
  platform::file_facts facts;
  const char* reason = nullptr;
  if (platform::path_facts(path, &facts) != 0) {
    reason = "it cannot be examined";
  } else if (facts.is_link) {
    reason = "it is a symbolic link";
  } else if (!facts.is_regular) {
    reason = "it is not a regular file";
  } else if (facts.owner != platform::effective_user_id()) {
    recordError("File is not owned by the current user");
    return;
  } else {
    reason = "group or others may write it (it must have mode 0600)";
  }
  char text[sizeof errorText_];
  std::snprintf(text, sizeof text, "File \"%s\" is refused: %s", path, reason);
  recordError(text);
}

bool ObjectStoreFile::checkDirectoryOf(const char* path) {
  zqtc::string directory(path != nullptr ? path : "");
  const std::size_t slash = directory.rfind('/');
  if (slash == zqtc::string::npos) {
    directory = ".";
  } else {
    directory.erase(slash == 0 ? 1 : slash);
  }
  platform::file_facts facts;
  const char* reason = nullptr;
  if (platform::path_facts(directory.c_str(), &facts) != 0) return true;  // the open reports it
  if (facts.is_link) {
    reason = "it is a symbolic link";
  } else if (!facts.is_directory) {
    reason = "it is not a directory";
  } else if (facts.owner != platform::effective_user_id()) {
    reason = "it belongs to another user";
  } else if ((facts.mode & 022) != 0) {
    reason = "group or others may write it (it must be the user's alone: chmod 700 it)";
  } else {
    return true;
  }
  char text[sizeof errorText_];
  std::snprintf(text, sizeof text, "Store directory \"%s\" is refused: %s", directory.c_str(),
                reason);
  recordError(text);
  refusedAsForeign_ = true;
  return false;
}

void ObjectStoreFile::close() {
  if (locked_) unlock();
  file_.close();
  readOnly_ = false;
}

bool ObjectStoreFile::seek(std::uint64_t offset) {
  if (!ok_) return false;
  const int rc =
      platform::seek_file(file_, static_cast<std::int64_t>(offset), platform::seek_origin::start);
  if (rc != 0) {
    recordSystemError(rc);
    return false;
  }
  return true;
}

bool ObjectStoreFile::write(const void* data, std::size_t n) {
  if (!ok_) return false;
  if (readOnly_) {
    recordError(
        "the file can only be read (a read-only file system, or a file the user may not write)");
    return false;
  }
  const int rc = platform::write_fully(file_.get(), data, n);
  if (rc != 0) {
    recordSystemError(rc);
    return false;
  }
  return true;
}

bool ObjectStoreFile::read(void* buffer, std::size_t n) {
  if (!ok_) return false;
  std::size_t got = 0;
  const int rc = platform::read_fully(file_, buffer, n, &got);
  if (rc != 0) {
    recordSystemError(rc);
    return false;
  }
  if (got != n) {
    recordError("unexpected end of file");
    return false;
  }
  return true;
}

bool ObjectStoreFile::isOpen() const noexcept { return file_.is_open(); }

bool ObjectStoreFile::isOk() const noexcept { return ok_; }

void ObjectStoreFile::clearError() noexcept {
  ok_ = true;
  errorText_[0] = '\0';
}

const char* ObjectStoreFile::getErrorText() const noexcept { return errorText_; }

std::uint64_t ObjectStoreFile::getSize() {
  if (!ok_) return 0;
  platform::file_facts facts;
  if (platform::open_file_facts(file_, &facts) != 0) return 0;
  return facts.size;
}

bool ObjectStoreFile::flush() {
  if (!ok_) return false;
  const int rc = platform::sync_file(file_);
  if (rc != 0) {
    recordSystemError(rc);
    return false;
  }
  return true;
}

bool ObjectStoreFile::lock() {
  if (!ok_) return false;
  if (locked_) return true;
  const std::uint32_t bound = lockWait.load(std::memory_order_relaxed);
  std::uint32_t waited = 0;
  for (;;) {
    const int rc = readOnly_ ? platform::share_whole_file(file_) : platform::lock_whole_file(file_);
    if (rc == 0) {
      locked_ = true;
      return true;
    }
    if (rc != platform::file_lock_busy) {
      recordSystemError(rc);
      return false;
    }
    if (waited >= bound) {
      recordError("timed out waiting for another process's lock of the file");
      return false;
    }
    platform::sleep_milliseconds(5);
    waited += 5;
  }
}

void ObjectStoreFile::unlock() {
  if (!locked_) return;
  platform::unlock_whole_file(file_);
  locked_ = false;
}

bool ObjectStoreFile::isLocked() const noexcept { return locked_; }

bool ObjectStoreFile::isOwnedByCurrentUser() {
  if (!file_.is_open()) return !refusedAsForeign_;
  platform::file_facts facts;
  if (platform::open_file_facts(file_, &facts) != 0) return false;
  return facts.owner == platform::effective_user_id();
}

bool ObjectStoreFile::getDefaultDirectory(zqtc::string& directory, bool create) {
  try {
    UserProfilePath::getWithoutIdent(directory, create);
    return true;
  } catch (const zqtc::exception& e) {
    // What is wrong with the directory (a level others may write, one
    // that is not the user's) becomes the error text.
    e.set_handled();
    if (e.has_record()) {
      zqtc::ostringstream text(zqtc::allocator::get_default());
      e.record()->write_message(text);
      recordError(text.str().c_str());
    }
    return false;
  }
}

void ObjectStoreFile::reset() {
  close();
  clearError();
}

}  // namespace ORVEX
