// Test support of the fuzz targets that read files: the directory below
// which a target makes its scratch directory. Memory-backed /dev/shm when
// it can be written (a target writes and syncs its files on every input,
// which on a disk costs more than the input's reading), else /tmp.
#pragma once

#include <unistd.h>

inline const char* fuzzDirectoryBase() noexcept {
  return access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
}
