// The new files of a rewrite: written beside the file they replace, synced,
// and renamed over it, so that a reader opens the old file or the whole new
// one and a crash leaves one of the two.
#include "interfaces/securestore/files/store_files_internal.h"
#include "platform/owned_file.h"

namespace stashbox_internal {

std::int32_t writeScratch(const char* scratch, const std::uint8_t* data,
                          std::size_t size) noexcept {
  platform::delete_file(scratch);
  platform::file_descriptor file;
  int rc = platform::create_owned_file(scratch, owner(), &file);
  if (rc == 0) rc = platform::write_fully(file.get(), data, size);
  if (rc == 0) rc = platform::sync_file(file);
  if (const int closed = file.close(); rc == 0) rc = closed;
  if (rc != 0) {
    setMessage("EOF at writing record data to temporary file \"%s\"; error code %d", scratch, rc);
    platform::delete_file(scratch);
    return STASHBOX_FILE_ERROR;
  }
  return STASHBOX_OK;
}

std::int32_t commitScratch(const char* scratch, const char* target,
                           const char* directory) noexcept {
  int rc = platform::rename_file(scratch, target);
  if (rc == 0) rc = platform::sync_directory(directory);
  if (rc != 0) {
    setMessage("Unable to rename \"%s\" to \"%s\"; error code %d", scratch, target, rc);
    return STASHBOX_FILE_ERROR;
  }
  return STASHBOX_OK;
}

}  // namespace stashbox_internal
