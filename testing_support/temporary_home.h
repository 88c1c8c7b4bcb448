// Test support: a private temporary directory that is $HOME while the
// object lives, for tests of what the programs keep below the user's home
// directory (the per-user directory, the stores, the class registrations).
// HOME's earlier value, or its absence, comes back when the object goes,
// and the directory goes with everything in it. Not thread-safe: setenv
// and getenv are not.
#pragma once

#include <string>

#include "testing_support/scoped_environment.h"
#include "testing_support/temporary_directory.h"

namespace testing_support {

class TemporaryHome {
 public:
  explicit TemporaryHome(const char* prefix = "calder-test")
      : directory_(prefix), home_("HOME", directory_.path().c_str()) {}
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  const std::string& path() const { return directory_.path(); }
  std::string file(const std::string& name) const { return directory_.file(name); }
  // The names in the directory, sorted, joined by blanks.
  std::string names() const { return directory_.names(); }

 private:
  TemporaryDirectory directory_;
  ScopedEnvironment home_;  // set after the directory is made, restored before it goes
};

}  // namespace testing_support
