// The repairs: what an interrupted rewrite leaves, and a stale lock file.
#include <cstdlib>
#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/securestore/files/stash_box_maintenance.h"
#include "interfaces/securestore/files/store_files_internal.h"
#include "platform/owned_file.h"

namespace stashbox_internal {

namespace {

struct BackupNeed {
  const DecidingRecords* deciding;
  ReadKeys keys;
  bool needed = false;
};

// Whether a deciding secret record reads only with the backup's key.
std::int32_t needsBackupKey(const RecordView& record, void* state, bool* stop) noexcept {
  auto* need = static_cast<BackupNeed*>(state);
  if (!need->deciding->contains(record.offset) || record.header[kPlaintextAt] == 1)
    return STASHBOX_OK;
  char* text = nullptr;
  std::uint32_t length = 0;
  std::int32_t keyUsed = 0;
  if (readPayload(record, need->keys, &text, &length, &keyUsed) == STASHBOX_OK &&
      keyUsed == STASHBOX_FURTHER_KEY) {
    need->needed = true;
    *stop = true;
  }
  if (text != nullptr) {
    Crypto::wipeMemory(text, length);
    std::free(text);
  }
  clearMessages();
  return STASHBOX_OK;
}

void settleKeyBackup() noexcept {
  const FileNames& n = names();
  platform::file_facts facts;
  if (platform::path_facts(n.keyBackup, &facts) != 0) return;
  BackupNeed need;
  std::uint8_t backup[24];
  platform::file_descriptor file;
  DecidingRecords deciding;
  need.deciding = &deciding;
  if (ensureKeyMaterial() == STASHBOX_OK && loadReadKeys(&need.keys, backup) == STASHBOX_OK &&
      openStoreFile(n.data, false, false, &file) == STASHBOX_OK &&
      collectDeciding(file, true, &deciding) == STASHBOX_OK) {
    scanRecords(file, true, &needsBackupKey, &need, nullptr);
  }
  Crypto::wipeMemory(backup, sizeof backup);
  Crypto::wipeMemory(need.keys.current, sizeof need.keys.current);
  if (need.needed) {
    // The re-keying stopped before its data file was in place: the old key
    // goes back.
    if (platform::rename_file(n.keyBackup, n.key) == 0) platform::sync_directory(n.keyDirectory);
  } else {
    platform::delete_file(n.keyBackup);
  }
}

}  // namespace

}  // namespace stashbox_internal

using namespace stashbox_internal;

std::int32_t StashBoxRemoveRemnants() noexcept {
  std::int32_t rc = enterSection();
  const bool held = holdsLock();
  if (rc == STASHBOX_OK && !held) rc = stashbox_lockAcquire();
  if (rc == STASHBOX_OK) {
    const FileNames& n = names();
    settleKeyBackup();
    platform::delete_file(n.dataBackup);
    platform::delete_file(n.dataNew);
    platform::delete_file(n.keyNew);
    platform::sync_directory(n.dataDirectory);
    if (!held) stashbox_lockRemove();
  }
  leaveSection();
  return rc;
}

StashBoxRemoveLockRequest* StashBoxRemoveLockRequestNew() noexcept {
  return static_cast<StashBoxRemoveLockRequest*>(std::calloc(1, sizeof(StashBoxRemoveLockRequest)));
}

void StashBoxRemoveLockRequestFree(StashBoxRemoveLockRequest* request) noexcept {
  if (request == nullptr) return;
  freeResult(request->result);
  std::free(request);
}

void StashBoxRemoveLock(StashBoxRemoveLockRequest* request) noexcept {
  std::int32_t rc = enterSection();
  if (rc == STASHBOX_OK) rc = removeStaleLock(names().lock);
  freeResult(request->result);
  request->result = newResult(rc);
}
