// The rewrite: compaction and re-keying (docs/secure-store.md, "Updates").
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/securestore/files/stash_box_maintenance.h"
#include "interfaces/securestore/files/store_files_internal.h"
#include "platform/owned_file.h"

namespace stashbox_internal {

namespace {

struct Conversion {
  const DecidingRecords* deciding;
  ReadKeys keys;               // current key, then extra and new key as further keys
  const std::uint8_t* target;  // the key new envelopes are made under
  Bytes output;
  std::uint32_t plain = 0;
  std::uint32_t reenciphered = 0;
  std::uint32_t unconvertible = 0;
  std::uint32_t secret = 0;
  // A compaction of a store with a secret record no key reads keeps every
  // secret record as it is: none moves to another key, so that the key
  // file it needs, once restored, reads them all.
  bool keepSecrets = false;
};

// StashBoxConvertRecord: copies one deciding active record, a secret text
// in a fresh envelope.
std::int32_t convertRecord(const RecordView& record, void* state, bool*) noexcept {
  auto* c = static_cast<Conversion*>(state);
  if (!c->deciding->contains(record.offset)) return STASHBOX_OK;
  const bool plaintext = record.header[kPlaintextAt] == 1;
  if (!plaintext) ++c->secret;
  char* text = nullptr;
  std::uint32_t length = 0;
  std::int32_t keyUsed = 0;
  std::int32_t rc = readPayload(record, c->keys, &text, &length, &keyUsed);
  if (rc == STASHBOX_WRONG_KEY || (rc == STASHBOX_OK && !plaintext && c->keepSecrets)) {
    if (rc == STASHBOX_WRONG_KEY) ++c->unconvertible;
    if (text != nullptr) {
      Crypto::wipeMemory(text, length);
      std::free(text);
    }
    return appendCopy(&c->output, record, record.payload, record.payloadLength)
               ? STASHBOX_OK
               : STASHBOX_NO_MEMORY;
  }
  if (rc != STASHBOX_OK) {
    setMessage("During conversion an error has occurred when reading the source record");
    return rc;
  }
  Bytes payload;
  rc = buildPayload(text, length, plaintext, c->target, &payload);
  Crypto::wipeMemory(text, length);
  std::free(text);
  if (rc != STASHBOX_OK) return rc;
  if (!appendCopy(&c->output, record, payload.data, payload.size)) return STASHBOX_NO_MEMORY;
  if (plaintext) {
    ++c->plain;
  } else {
    ++c->reenciphered;
  }
  return STASHBOX_OK;
}

// The 92 bytes of the key file as they are.
std::int32_t copyKeyFile(const char* path, std::uint8_t* content) noexcept {
  platform::file_descriptor file;
  std::size_t got = 0;
  if (openStoreFile(path, false, false, &file) != STASHBOX_OK ||
      platform::read_fully(file, content, kKeyFileSize, &got) != 0 || got != kKeyFileSize) {
    setMessage("Cannot write to key file \"%s\"", path);
    return STASHBOX_FILE_ERROR;
  }
  return STASHBOX_OK;
}

std::int32_t rewrite(StashBoxRewriteRequest* request) noexcept {
  const FileNames& n = names();
  if (const std::int32_t rc = checkBackups(); rc != STASHBOX_OK) return rc;
  if (const std::int32_t rc = ensureKeyMaterial(); rc != STASHBOX_OK) return rc;
  platform::file_descriptor data;
  const std::int32_t opened = openStoreFile(n.data, true, false, &data);
  if (opened == STASHBOX_FILE_ERROR) return opened;
  const bool haveData = opened == STASHBOX_OK;
  if (!haveData) {
    platform::file_facts facts;
    if (platform::path_facts(n.data, &facts) == 0) {
      setMessage("Data file \"%s\" cannot be opened for write", n.data);
      return STASHBOX_FILE_ERROR;
    }
  }
  std::uint8_t currentKey[24];
  bool keyPresent = false;
  if (const std::int32_t rc = loadKeyFile(n.key, currentKey, &keyPresent); rc != STASHBOX_OK) {
    return rc;
  }
  // Remnants of an interrupted rewrite: the lock rules out a running one.
  platform::delete_file(n.dataNew);
  platform::delete_file(n.keyNew);
  Conversion c;
  DecidingRecords deciding;
  c.deciding = &deciding;
  std::memcpy(c.keys.current, currentKey, sizeof currentKey);
  c.keys.furtherCount = 0;
  if (request->extraKey != nullptr) c.keys.further[c.keys.furtherCount++] = request->extraKey;
  if (request->newKey != nullptr) c.keys.further[c.keys.furtherCount++] = request->newKey;
  c.target = request->newKey != nullptr ? request->newKey : currentKey;
  std::int32_t rc = STASHBOX_OK;
  request->removedIncomplete = 0;
  if (haveData) {
    FileEnd end;
    rc = collectDeciding(data, false, &deciding);
    if (rc == STASHBOX_OK && request->newKey == nullptr) {
      c.keepSecrets = requireReadableSecrets(data, c.keys, nullptr, 0) == STASHBOX_WRONG_KEY;
    }
    if (rc == STASHBOX_OK) rc = scanRecords(data, false, &convertRecord, &c, &end);
    // The record the file ends in is not copied: only the user's repair
    // may drop it.
    if (rc == STASHBOX_OK && end.incomplete()) {
      if (request->removeIncomplete != 0) {
        setMessage(
            "The incomplete record at file position %lu (%lu bytes) was removed from "
            "the data file \"%s\"",
            static_cast<unsigned long>(end.offset),
            static_cast<unsigned long>(end.size - end.offset), n.data);
        request->removedIncomplete = 1;
      } else {
        end.reportToUpdate(n.data);
        rc = STASHBOX_DAMAGED;
      }
    }
    if (rc == STASHBOX_OK) rc = writeScratch(n.dataNew, c.output.data, c.output.size);
  }
  request->plainTextCount = c.plain;
  request->reencipheredCount = c.reenciphered;
  request->unconvertibleCount = c.unconvertible;
  if (rc == STASHBOX_OK && request->newKey != nullptr) {
    if (c.reenciphered == 0 && c.unconvertible > 0) {
      setMessage(
          "No encrypted record in the secure storage could be successfully converted to "
          "the new key because none was readable with the current key, the default key or "
          "an externally provided key; no update was executed");
      platform::delete_file(n.dataNew);
      rc = STASHBOX_WRONG_KEY;
    } else if (c.unconvertible > 0) {
      // The records no key reads would stay under their old key, the
      // others would move to the new one: a key file restored later could
      // read only one part.
      setMessage(
          "The store key is not changed while a secret record of the store cannot be read: "
          "restore the key file it was written under, or remove the record (the \"delete\" "
          "command of its profile)");
      platform::delete_file(n.dataNew);
      rc = STASHBOX_WRONG_KEY;
    } else {
      // The old key stays in the backup until the data file under the new
      // key is in place: readers use it meanwhile, and the backup lets the
      // old pair be restored after a crash.
      std::uint8_t content[kKeyFileSize];
      if (keyPresent) {
        rc = copyKeyFile(n.key, content);
        if (rc == STASHBOX_OK) rc = writeScratch(n.keyBackup, content, sizeof content);
        if (rc == STASHBOX_OK && platform::sync_directory(n.keyDirectory) != 0) {
          setMessage("Cannot write to key file \"%s\"", n.keyBackup);
          rc = STASHBOX_FILE_ERROR;
        }
      }
      keyFileContent(request->newKey, content);
      if (rc == STASHBOX_OK) rc = writeScratch(n.keyNew, content, sizeof content);
      Crypto::wipeMemory(content, sizeof content);
      if (rc == STASHBOX_OK) rc = commitScratch(n.keyNew, n.key, n.keyDirectory);
      if (rc == STASHBOX_OK && haveData) rc = commitScratch(n.dataNew, n.data, n.dataDirectory);
      if (rc == STASHBOX_OK && keyPresent) {
        platform::delete_file(n.keyBackup);
        platform::sync_directory(n.keyDirectory);
      }
      if (rc != STASHBOX_OK) setMessage("Cannot write new key into key file \"%s\"", n.key);
    }
  } else if (rc == STASHBOX_OK && haveData) {
    rc = commitScratch(n.dataNew, n.data, n.dataDirectory);
  }
  if (rc != STASHBOX_OK && rc != STASHBOX_WRONG_KEY) platform::delete_file(n.dataNew);
  Crypto::wipeMemory(currentKey, sizeof currentKey);
  Crypto::wipeMemory(c.keys.current, sizeof c.keys.current);
  return rc;
}

}  // namespace

}  // namespace stashbox_internal

using namespace stashbox_internal;

StashBoxRewriteRequest* StashBoxRewriteRequestNew() noexcept {
  return static_cast<StashBoxRewriteRequest*>(std::calloc(1, sizeof(StashBoxRewriteRequest)));
}

void StashBoxRewriteRequestFree(StashBoxRewriteRequest* request) noexcept {
  if (request == nullptr) return;
  freeResult(request->result);
  std::free(request);
}

void StashBoxRewrite(StashBoxRewriteRequest* request) noexcept {
  std::int32_t rc = enterSection();
  const bool held = holdsLock();
  // Every secret record is rewritten in a fresh envelope: the generator is
  // filled before the lock is taken.
  if (!held) prepareRandom();
  if (rc == STASHBOX_OK && !held) rc = stashbox_lockAcquire();
  if (rc == STASHBOX_OK) {
    rc = rewrite(request);
    if (!held) {
      const std::int32_t released = stashbox_lockRemove();
      if (rc == STASHBOX_OK) rc = released;
    }
  }
  freeResult(request->result);
  request->result = newResult(rc);
}
