// The status listing of the records.
#include <cstdlib>
#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/securestore/files/stash_box_maintenance.h"
#include "interfaces/securestore/files/store_files_internal.h"

namespace stashbox_internal {

namespace {

struct Listing {
  const DecidingRecords* deciding;
  ReadKeys keys;
  StashBoxStatusEntry* entries;
  std::uint32_t count = 0;
};

std::int32_t kindOf(const RecordView& record, const ReadKeys& keys) noexcept {
  if (!record.intact) return STASHBOX_KIND_UNREADABLE;
  const bool raw = record.header[kRawAt] == 1;
  if (record.header[kPlaintextAt] == 1)
    return raw ? STASHBOX_KIND_PLAIN_RAW : STASHBOX_KIND_PLAIN_TEXT;
  char* text = nullptr;
  std::uint32_t length = 0;
  std::int32_t keyUsed = 0;
  const std::int32_t rc = readPayload(record, keys, &text, &length, &keyUsed);
  if (text != nullptr) {
    Crypto::wipeMemory(text, length);
    std::free(text);
  }
  if (rc == STASHBOX_OK) return raw ? STASHBOX_KIND_ENCIPHERED_RAW : STASHBOX_KIND_ENCIPHERED_TEXT;
  return rc == STASHBOX_WRONG_KEY ? STASHBOX_KIND_UNKNOWN_KEY : STASHBOX_KIND_UNREADABLE;
}

// StashBoxCountRecord, second pass: one entry per deciding active record.
std::int32_t listRecord(const RecordView& record, void* state, bool*) noexcept {
  auto* listing = static_cast<Listing*>(state);
  if (!listing->deciding->contains(record.offset)) return STASHBOX_OK;
  char key[STASHBOX_KEY_FIELD + 1];
  std::size_t length = STASHBOX_KEY_FIELD;
  while (length > 0 && record.header[length - 1] == ' ') --length;
  for (std::size_t i = 0; i < length; ++i) {
    key[i] = record.header[i] >= 0x80 ? '#' : static_cast<char>(record.header[i]);
  }
  key[length] = '\0';
  StashBoxStatusEntry& entry = listing->entries[listing->count];
  entry.key = copyText(key);
  if (entry.key == nullptr) return STASHBOX_NO_MEMORY;
  entry.kind = kindOf(record, listing->keys);
  std::uint64_t time = 0;
  for (int i = 0; i < 8; ++i) time = time << 8 | record.header[kWriterInfoAt + i];
  entry.writeTime = static_cast<std::int64_t>(time);
  ++listing->count;
  // Messages of records read only to tell their kind are no failure.
  clearMessages();
  return STASHBOX_OK;
}

std::int32_t status(StashBoxStatusRequest* request) noexcept {
  const FileNames& n = names();
  request->dataFileName = copyText(n.data);
  request->keyFileName = copyText(n.key);
  if (request->dataFileName == nullptr || request->keyFileName == nullptr)
    return STASHBOX_NO_MEMORY;
  platform::file_descriptor file;
  if (const std::int32_t rc = openStoreFile(n.data, false, false, &file); rc != STASHBOX_OK) {
    return rc == STASHBOX_NOT_FOUND ? STASHBOX_OK : rc;
  }
  if (const std::int32_t rc = ensureKeyMaterial(); rc != STASHBOX_OK) return rc;
  DecidingRecords deciding;
  if (const std::int32_t rc = collectDeciding(file, true, &deciding); rc != STASHBOX_OK) return rc;
  Listing listing{&deciding, {}, nullptr};
  std::uint8_t backup[24];
  if (const std::int32_t rc = loadReadKeys(&listing.keys, backup); rc != STASHBOX_OK) return rc;
  listing.entries = static_cast<StashBoxStatusEntry*>(
      std::calloc(deciding.count + 1, sizeof(StashBoxStatusEntry)));
  if (listing.entries == nullptr) return STASHBOX_NO_MEMORY;
  request->entries = listing.entries;
  FileEnd end;
  const std::int32_t rc = scanRecords(file, true, &listRecord, &listing, &end);
  request->incompleteRecord = end.incomplete() ? 1 : 0;
  request->incompleteOffset = end.offset;
  request->activeCount = listing.count;
  request->deletedCount = static_cast<std::uint32_t>(deciding.otherCount);
  Crypto::wipeMemory(listing.keys.current, sizeof listing.keys.current);
  Crypto::wipeMemory(backup, sizeof backup);
  return rc;
}

}  // namespace

}  // namespace stashbox_internal

using namespace stashbox_internal;

StashBoxStatusRequest* StashBoxStatusRequestNew() noexcept {
  return static_cast<StashBoxStatusRequest*>(std::calloc(1, sizeof(StashBoxStatusRequest)));
}

void StashBoxStatusRequestFree(StashBoxStatusRequest* request) noexcept {
  if (request == nullptr) return;
  if (request->entries != nullptr) {
    for (std::uint32_t i = 0; i < request->activeCount; ++i) std::free(request->entries[i].key);
    std::free(request->entries);
  }
  std::free(request->dataFileName);
  std::free(request->keyFileName);
  freeResult(request->result);
  std::free(request);
}

void StashBoxGetStatus(StashBoxStatusRequest* request) noexcept {
  std::int32_t rc = enterSection();
  if (rc == STASHBOX_OK) rc = status(request);
  freeResult(request->result);
  request->result = newResult(rc);
}
