// Test helper: a child process that takes the store's update lock (or just
// holds an open-file-description lock on a file) and keeps it until the
// object ends, so that the test sees a live holder in another process.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "interfaces/securestore/files/stash_box.h"
#include "platform/file_lock.h"
#include "platform/owned_file.h"

namespace securestore_testing {

class LockHolder {
 public:
  // With `lockOnly` the child only locks the existing file `path` (whatever
  // it holds); otherwise it takes the update lock of the configured store.
  explicit LockHolder(bool lockOnly = false, const std::string& path = "") {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      close(release_[1]);
      char ok = 'n';
      if (lockOnly) {
        platform::file_descriptor file;
        static platform::file_descriptor kept;
        if (platform::open_owned_file(path.c_str(), platform::owned_file_access::read_write,
                                      platform::effective_owner, &file) == 0 &&
            platform::lock_whole_file(file) == 0) {
          kept = std::move(file);
          ok = 'y';
        }
      } else if (stashbox_lockAcquire() == STASHBOX_OK) {
        ok = 'y';
      }
      (void)!write(ready[1], &ok, 1);
      char any;
      (void)!read(release_[0], &any, 1);
      _exit(0);
    }
    close(ready[1]);
    close(release_[0]);
    char ok = 'n';
    held_ = read(ready[0], &ok, 1) == 1 && ok == 'y';
    close(ready[0]);
  }
  ~LockHolder() { release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool held() const { return held_; }
  // Ends the child as a crash would: no release, the lock file stays.
  void kill() {
    if (child_ <= 0) return;
    ::kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
    close(release_[1]);
    child_ = -1;
  }
  void release() {
    if (child_ <= 0) return;
    close(release_[1]);
    waitpid(child_, nullptr, 0);
    child_ = -1;
  }

 private:
  pid_t child_ = -1;
  int release_[2] = {-1, -1};
  bool held_ = false;
};

}  // namespace securestore_testing
