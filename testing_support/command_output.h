// Test support: what a shell command prints on its standard output, read
// to its end through popen, and its wait status. Standard error goes where
// the command sends it (a command that wants it read says 2>&1).
#pragma once

#include <cstdio>
#include <string>

namespace testing_support {

// The standard output of `command` (run by /bin/sh); its wait status into
// `*status` (-1 when it could not be started, with nothing read).
inline std::string commandOutput(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (status != nullptr) *status = -1;
    return out;
  }
  char chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  const int rc = pclose(pipe);
  if (status != nullptr) *status = rc;
  return out;
}

}  // namespace testing_support
