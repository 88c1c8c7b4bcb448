#include "interfaces/orvex/impl/keystore/object_store_file.h"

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
#include "zqt/base/exception.h"

namespace ORVEX {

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
  if (rc != 0) {
    file_.close();
    refusedAsForeign_ = rc == platform::not_owned_by_user;
    recordSystemError(rc);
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

void ObjectStoreFile::close() {
  if (locked_) unlock();
  file_.close();
}

bool ObjectStoreFile::seek(std::uint64_t offset) {
  if (!ok_) return false;
  const int rc = platform::seek_file(file_, static_cast<std::int64_t>(offset),
                                     platform::seek_origin::start);
  if (rc != 0) {
    recordSystemError(rc);
    return false;
  }
  return true;
}

bool ObjectStoreFile::write(const void* data, std::size_t n) {
  if (!ok_) return false;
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
  std::uint32_t waited = 0;
  for (;;) {
    const int rc = platform::lock_whole_file(file_);
    if (rc == 0) {
      locked_ = true;
      return true;
    }
    if (rc != platform::file_lock_busy) {
      recordSystemError(rc);
      return false;
    }
    if (waited >= lockWaitMilliseconds) {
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
    e.set_handled();
    return false;
  }
}

void ObjectStoreFile::reset() {
  close();
  clearError();
}

}  // namespace ORVEX
