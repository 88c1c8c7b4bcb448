// Reading, writing and deleting records (docs/secure-store.md, "Reading
// rules" and "Updates").
#include <cstdlib>
#include <cstring>
#include <new>

#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/securestore/files/store_files_internal.h"
#include "platform/os_thread.h"
#include "platform/owned_file.h"

namespace stashbox_internal {

namespace {

constexpr char kKeyCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ_/0123456789.-_";
constexpr int kReadAttempts = 5;
constexpr std::uint32_t kRetryPauseMs = 600;

// ---- Reading ----

struct Wanted {
  char field[STASHBOX_KEY_FIELD];
  bool seen = false;
  bool active = false;
  std::uint64_t offset = 0;
  Bytes header;
  Bytes payload;
};

struct ReadState {
  Wanted* wanted;
  std::size_t count;
};

std::int32_t rememberLast(const RecordView& record, void* state, bool*) noexcept {
  auto* read = static_cast<ReadState*>(state);
  for (std::size_t i = 0; i < read->count; ++i) {
    Wanted& w = read->wanted[i];
    if (std::memcmp(record.header, w.field, STASHBOX_KEY_FIELD) != 0) continue;
    // The last record of a key decides.
    w.seen = true;
    w.active = record.header[kDeletedAt] == 0;
    w.offset = record.offset;
    w.header.resize(0);
    w.payload.resize(0);
    if (w.active && (!w.header.append(record.header, kHeaderSize) ||
                     !w.payload.append(record.payload, record.payloadLength))) {
      return STASHBOX_NO_MEMORY;
    }
  }
  return STASHBOX_OK;
}

void clearOutputs(StashBoxGetRequest* request) noexcept {
  if (request->text != nullptr) {
    Crypto::wipeMemory(request->text, std::strlen(request->text));
    std::free(request->text);
    request->text = nullptr;
  }
  if (request->raw != nullptr) {
    Crypto::wipeMemory(request->raw, request->rawLength);
    std::free(request->raw);
    request->raw = nullptr;
  }
  request->rawLength = 0;
  request->rawData = 0;
}

// One attempt: 0 when the file was read, each request's code in `codes`.
std::int32_t readAttempt(StashBoxGetRequest* const* requests, std::size_t count,
                         std::int32_t* codes) noexcept {
  const FileNames& n = names();
  for (std::size_t i = 0; i < count; ++i) codes[i] = STASHBOX_NOT_FOUND;
  platform::file_descriptor file;
  if (const std::int32_t rc = openStoreFile(n.data, false, false, &file); rc != STASHBOX_OK) {
    if (rc != STASHBOX_NOT_FOUND) return rc;
    setMessage("Data file \"%s\" cannot be opened for read", n.data);
    return STASHBOX_NOT_FOUND;
  }
  if (const std::int32_t rc = ensureKeyMaterial(); rc != STASHBOX_OK) return rc;
  ReadKeys keys;
  std::uint8_t backup[24];
  if (const std::int32_t rc = loadReadKeys(&keys, backup); rc != STASHBOX_OK) return rc;
  auto* wanted = new (std::nothrow) Wanted[count];
  if (wanted == nullptr) return STASHBOX_NO_MEMORY;
  for (std::size_t i = 0; i < count; ++i) paddedKey(requests[i]->key, wanted[i].field);
  ReadState state{wanted, count};
  FileEnd end;
  std::int32_t rc = scanRecords(file, false, &rememberLast, &state, &end);
  // A record the file ends in may be the newest one of a key read here:
  // its value cannot be told (a writer still appending, or a file cut
  // short); the read fails as damaged content, and is retried.
  for (std::size_t i = 0; rc == STASHBOX_OK && i < count; ++i) {
    if (end.mayBelongTo(wanted[i].field)) {
      end.reportToReader();
      rc = STASHBOX_DAMAGED;
    }
  }
  for (std::size_t i = 0; rc == STASHBOX_OK && i < count; ++i) {
    StashBoxGetRequest* request = requests[i];
    if (!wanted[i].active) {
      setMessage("Record with key \"%s\" not found in secure storage", request->key);
      continue;
    }
    RecordView view{wanted[i].offset, wanted[i].header.data, wanted[i].payload.data,
                    static_cast<std::uint32_t>(wanted[i].payload.size), true};
    char* text = nullptr;
    std::uint32_t length = 0;
    std::int32_t keyUsed = 0;
    rc = readPayload(view, keys, &text, &length, &keyUsed);
    if (rc != STASHBOX_OK) break;
    clearOutputs(request);
    if (view.header[kRawAt] == 1) {
      request->rawData = 1;
      request->raw = reinterpret_cast<std::uint8_t*>(text);
      request->rawLength = length;
    } else {
      request->text = text;
    }
    request->plaintext = view.header[kPlaintextAt];
    if (request->details != nullptr) {
      std::memcpy(request->details->writerInfo, view.header + kWriterInfoAt, STASHBOX_WRITER_INFO);
      if (keyUsed != 0) request->details->keyUsed = keyUsed;
    }
    codes[i] = STASHBOX_OK;
  }
  Crypto::wipeMemory(keys.current, sizeof keys.current);
  Crypto::wipeMemory(backup, sizeof backup);
  delete[] wanted;
  return rc;
}

// ---- Writing ----

// Checks one request before anything is written: 0, or its failure.
std::int32_t checkRequest(const StashBoxPutRequest& request) noexcept {
  const std::size_t length = std::strlen(request.key);
  if (length > STASHBOX_KEY_FIELD) {
    setMessage("Record key \"%s\" is longer than the permitted length of %d characters",
               request.key, static_cast<int>(STASHBOX_KEY_FIELD));
    return STASHBOX_INVALID_KEY;
  }
  if (request.data == nullptr) return STASHBOX_OK;
  const std::size_t bad = std::strspn(request.key, kKeyCharacters);
  if (bad < length) {
    setMessage("Record key \"%s\" contains illegal character at index %d. Allowed are only \"%s\"",
               request.key, static_cast<int>(bad), kKeyCharacters);
    return STASHBOX_INVALID_KEY;
  }
  const char* slash = std::strchr(request.key, '/');
  if (slash == nullptr || slash == request.key) {
    setMessage(
        "Record key \"%s\" either does not contain a \"/\" character at all or it contains "
        "it at the very first position. Valid record keys start with a non-initial "
        "namespace prefix, followed by the slash character, followed by other characters.",
        request.key);
    return STASHBOX_INVALID_KEY;
  }
  const std::size_t dataLength = std::strlen(request.data);
  if (request.plaintext != 0 && dataLength > STASHBOX_MAX_PLAIN_TEXT) {
    setMessage(
        "Record data for key \"%s\" is longer than the permitted length of %d characters "
        "for plaintext character data",
        request.key, static_cast<int>(STASHBOX_MAX_PLAIN_TEXT));
    return STASHBOX_TOO_LONG;
  }
  if (request.plaintext == 0 && dataLength > STASHBOX_MAX_SECRET_TEXT) {
    setMessage(
        "Record data for key \"%s\" is longer than the permitted length of %d characters "
        "for encrypted character data",
        request.key, static_cast<int>(STASHBOX_MAX_SECRET_TEXT));
    return STASHBOX_TOO_LONG;
  }
  return STASHBOX_OK;
}

}  // namespace

std::int32_t checkBackups() noexcept {
  const FileNames& n = names();
  platform::file_facts facts;
  if (platform::path_facts(n.dataBackup, &facts) == 0) {
    setMessage(
        "The data file backup at location \"%s\" exists. This indicates that a previous "
        "conversion process terminated incompletely and the current data file might be "
        "corrupt. Review the current status of the secure storage with the \"list\" "
        "command. If necessary, restore the backup by renaming it to \"%s\" and check "
        "again. When you have the correct file restored as data file, delete the backup "
        "file manually.",
        n.dataBackup, n.data);
    return STASHBOX_DAMAGED;
  }
  if (platform::path_facts(n.keyBackup, &facts) == 0) {
    setMessage(
        "The key file backup at location \"%s\" exists. This indicates that a previous "
        "conversion process terminated incompletely and the current data file might be "
        "corrupt. Review the current status of the secure storage with the \"list\" "
        "command. If necessary, restore the backup by renaming it to \"%s\" and check "
        "again. When you have the correct file restored as key file, delete the backup "
        "file manually.",
        n.keyBackup, n.key);
    return STASHBOX_DAMAGED;
  }
  return STASHBOX_OK;
}

namespace {

struct Marks {
  const char (*fields)[STASHBOX_KEY_FIELD];
  std::size_t count;
  Bytes offsets;      // std::uint64_t each: active records to mark, in file order
  Bytes keyOfOffset;  // std::uint32_t each: the request of the offset
  bool* found;        // per request: an active record exists
};

std::int32_t collectActive(const RecordView& record, void* state, bool*) noexcept {
  auto* marks = static_cast<Marks*>(state);
  if (record.header[kDeletedAt] != 0) {
    // A deleted record hides the earlier ones of its key.
    for (std::size_t i = 0; i < marks->count; ++i) {
      if (std::memcmp(record.header, marks->fields[i], STASHBOX_KEY_FIELD) == 0)
        marks->found[i] = false;
    }
    return STASHBOX_OK;
  }
  for (std::size_t i = 0; i < marks->count; ++i) {
    if (std::memcmp(record.header, marks->fields[i], STASHBOX_KEY_FIELD) != 0) continue;
    const auto index = static_cast<std::uint32_t>(i);
    if (!marks->offsets.append(&record.offset, sizeof record.offset) ||
        !marks->keyOfOffset.append(&index, sizeof index)) {
      return STASHBOX_NO_MEMORY;
    }
    marks->found[i] = true;
  }
  return STASHBOX_OK;
}

// The offsets of the records to mark deleted.
std::size_t markCount(const Marks& marks) noexcept {
  return marks.offsets.size / sizeof(std::uint64_t);
}
std::uint64_t markAt(const Marks& marks, std::size_t m) noexcept {
  std::uint64_t offset;
  std::memcpy(&offset, marks.offsets.data + m * sizeof offset, sizeof offset);
  return offset;
}

// Appends the update to the data file and syncs it; then, once the new
// records are on disk, marks the older ones deleted and syncs again. A
// write that fails is cut off again, so that it leaves no incomplete
// record behind.
std::int32_t appendAndMark(const platform::file_descriptor& file, std::uint64_t size,
                           const Bytes& update, const Marks& marks) noexcept {
  if (update.size > 0) {
    int io = platform::write_at(file, size, update.data, update.size);
    if (io != 0) {
      if (platform::resize_file(file, size) == 0) platform::sync_file(file);
    } else {
      io = platform::sync_file(file);
    }
    if (io != 0) {
      setMessage("EOF at writing record data");
      return STASHBOX_FILE_ERROR;
    }
  }
  static const std::uint8_t kDeleted = 1;
  for (std::size_t m = 0; m < markCount(marks); ++m) {
    if (platform::write_at(file, markAt(marks, m) + kDeletedOffset, &kDeleted, 1) != 0) {
      setMessage("EOF when updating the deletion indicator");
      return STASHBOX_FILE_ERROR;
    }
  }
  if (markCount(marks) > 0 && platform::sync_file(file) != 0) {
    setMessage("EOF when updating the deletion indicator");
    return STASHBOX_FILE_ERROR;
  }
  return STASHBOX_OK;
}

// The data file as appendAndMark would leave it, written beside it and
// renamed over it.
std::int32_t replaceWhole(const platform::file_descriptor& file, std::uint64_t size,
                          const Bytes& update, const Marks& marks) noexcept {
  const FileNames& n = names();
  Bytes image;
  std::size_t got = 0;
  if (!image.resize(static_cast<std::size_t>(size) + update.size)) return STASHBOX_NO_MEMORY;
  if (platform::seek_file(file, 0, platform::seek_origin::start) != 0 ||
      platform::read_fully(file, image.data, static_cast<std::size_t>(size), &got) != 0 ||
      got != size) {
    setMessage("The data file \"%s\" cannot be read", n.data);
    return STASHBOX_FILE_ERROR;
  }
  for (std::size_t m = 0; m < markCount(marks); ++m)
    image.data[markAt(marks, m) + kDeletedOffset] = 1;
  if (update.size > 0) std::memcpy(image.data + size, update.data, update.size);
  if (const std::int32_t rc = writeScratch(n.dataNew, image.data, image.size); rc != STASHBOX_OK) {
    return rc;
  }
  if (const std::int32_t rc = commitScratch(n.dataNew, n.data, n.dataDirectory);
      rc != STASHBOX_OK) {
    platform::delete_file(n.dataNew);
    return rc;
  }
  return STASHBOX_OK;
}

std::int32_t writeRecords(StashBoxPutRequest* const* requests, std::size_t count,
                          std::int32_t* codes) noexcept {
  const FileNames& n = names();
  for (std::size_t i = 0; i < count; ++i) {
    codes[i] = STASHBOX_OK;
    if (const std::int32_t rc = checkRequest(*requests[i]); rc != STASHBOX_OK) return rc;
  }
  if (const std::int32_t rc = checkBackups(); rc != STASHBOX_OK) return rc;
  if (const std::int32_t rc = ensureKeyMaterial(); rc != STASHBOX_OK) return rc;
  platform::file_descriptor file;
  if (openStoreFile(n.data, true, true, &file) != STASHBOX_OK) {
    setMessage("Unable to open \"%s\" for write", n.data);
    return STASHBOX_FILE_ERROR;
  }
  std::uint8_t key[24];
  bool present = false;
  if (const std::int32_t rc = loadKeyFile(n.key, key, &present); rc != STASHBOX_OK) return rc;
  auto* fields = new (std::nothrow) char[count][STASHBOX_KEY_FIELD];
  auto* found = new (std::nothrow) bool[count];
  if (fields == nullptr || found == nullptr) {
    delete[] fields;
    delete[] found;
    return STASHBOX_NO_MEMORY;
  }
  for (std::size_t i = 0; i < count; ++i) {
    paddedKey(requests[i]->key, fields[i]);
    found[i] = false;
  }
  Marks marks{fields, count, {}, {}, found};
  FileEnd end;
  std::int32_t rc = scanRecords(file, false, &collectActive, &marks, &end);
  // What the file ends in is a part of a record that is lost, or a file cut
  // short: an update would make the loss final. The user repairs first.
  if (rc == STASHBOX_OK && end.incomplete()) {
    end.reportToUpdate(n.data);
    rc = STASHBOX_DAMAGED;
  }
  // A secret enciphered while another one does not decipher would go under
  // a key that may not be the store's (a key file damaged or replaced).
  bool enciphers = false;
  for (std::size_t i = 0; i < count; ++i)
    enciphers = enciphers || (requests[i]->data != nullptr && requests[i]->plaintext == 0);
  if (rc == STASHBOX_OK && enciphers) {
    ReadKeys keys;
    std::memcpy(keys.current, key, sizeof keys.current);
    keys.furtherCount = 0;
    rc = requireReadableSecrets(file, keys, fields, count);
    Crypto::wipeMemory(keys.current, sizeof keys.current);
    if (rc != STASHBOX_OK) {
      setMessage(
          "No record is enciphered while a secret record of the store cannot be read: restore "
          "the key file it was written under, or remove the record (the \"delete\" command of "
          "its profile)");
    }
  }
  // The new records, in one piece.
  bool writes = false;
  Bytes update;
  std::uint8_t info[STASHBOX_WRITER_INFO];
  writerInfo(info);
  for (std::size_t i = 0; rc == STASHBOX_OK && i < count; ++i) {
    const StashBoxPutRequest& request = *requests[i];
    if (request.data != nullptr) {
      writes = true;
      Bytes payload;
      rc = buildPayload(request.data, std::strlen(request.data), request.plaintext != 0, key,
                        &payload);
      if (rc == STASHBOX_OK && !appendRecord(&update, fields[i], info, false,
                                             request.plaintext != 0, payload.data, payload.size)) {
        rc = STASHBOX_NO_MEMORY;
      }
    } else if (!found[i]) {
      codes[i] = STASHBOX_NOT_FOUND;
    }
  }
  Crypto::wipeMemory(key, sizeof key);
  // Several records written at once (a profile) replace the data file
  // whole, so that a reader sees all of them or none; one record is
  // appended, and a deletion alone only marks.
  if (rc == STASHBOX_OK) {
    rc = writes && count > 1 ? replaceWhole(file, end.size, update, marks)
                             : appendAndMark(file, end.size, update, marks);
  }
  for (std::size_t i = 0; rc == STASHBOX_OK && i < count; ++i) {
    if (codes[i] == STASHBOX_NOT_FOUND) {
      setMessage("Record with key \"%s\" not found in secure storage", requests[i]->key);
    }
  }
  delete[] fields;
  delete[] found;
  return rc;
}

// The result of request `i` of `count` with `code`: every request but the
// last gets its code alone; the last one takes the messages with the
// result that leaves the section.
StashBoxResult* resultOf(std::size_t i, std::size_t count, std::int32_t code) noexcept {
  if (i + 1 == count) return newResult(code);
  auto* result = static_cast<StashBoxResult*>(std::malloc(sizeof(StashBoxResult)));
  if (result != nullptr) *result = {code, nullptr};
  return result;
}

// Gives each request its result: the update's failure, else its own code
// (`codes`, null: all 0).
void settlePutResults(StashBoxPutRequest* const* requests, std::size_t count, std::int32_t rc,
                      const std::int32_t* codes) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    freeResult(requests[i]->result);
    requests[i]->result = resultOf(i, count, rc != STASHBOX_OK || codes == nullptr ? rc : codes[i]);
  }
  if (count == 0) freeResult(newResult(rc));
}

}  // namespace

}  // namespace stashbox_internal

using namespace stashbox_internal;

StashBoxPutRequest* StashBoxPutRecordNew() noexcept {
  auto* request = static_cast<StashBoxPutRequest*>(std::calloc(1, sizeof(StashBoxPutRequest)));
  return request;
}

void StashBoxPutRecordFree(StashBoxPutRequest* request) noexcept {
  if (request == nullptr) return;
  freeResult(request->result);
  std::free(request);
}

StashBoxGetRequest* StashBoxGetRecordNew() noexcept {
  auto* request = static_cast<StashBoxGetRequest*>(std::calloc(1, sizeof(StashBoxGetRequest)));
  if (request == nullptr) return nullptr;
  request->details = static_cast<StashBoxGetDetails*>(std::calloc(1, sizeof(StashBoxGetDetails)));
  if (request->details == nullptr) {
    std::free(request);
    return nullptr;
  }
  request->details->keyUsed = STASHBOX_DEFAULT_KEY;
  return request;
}

void StashBoxGetRecordFree(StashBoxGetRequest* request) noexcept {
  if (request == nullptr) return;
  clearOutputs(request);
  freeResult(request->result);
  std::free(request->details);
  std::free(request);
}

std::int32_t StashBoxGetRecords(StashBoxGetRequest* const* requests, std::size_t count) noexcept {
  std::int32_t rc = enterSection();
  auto* codes =
      static_cast<std::int32_t*>(std::calloc(count == 0 ? 1 : count, sizeof(std::int32_t)));
  if (codes == nullptr) rc = STASHBOX_NO_MEMORY;
  const bool retry =
      count > 0 && requests[0]->details != nullptr && requests[0]->details->noRetry == 0;
  for (int attempt = 1; rc == STASHBOX_OK; ++attempt) {
    rc = readAttempt(requests, count, codes);
    if (rc != STASHBOX_DAMAGED || !retry || attempt == kReadAttempts) break;
    setMessage("Waiting cycle number %d for 600ms, then retrying", attempt);
    platform::sleep_milliseconds(kRetryPauseMs);
    rc = STASHBOX_OK;
  }
  // A missing data file is "not found" for every request.
  const std::int32_t overall = rc == STASHBOX_NOT_FOUND ? STASHBOX_OK : rc;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t code = overall != STASHBOX_OK ? overall : codes[i];
    if (code != STASHBOX_OK) clearOutputs(requests[i]);
    freeResult(requests[i]->result);
    requests[i]->result = resultOf(i, count, code);
  }
  std::free(codes);
  if (count == 0) freeResult(newResult(overall));
  return overall;
}

void StashBoxGetRecord(StashBoxGetRequest* request) noexcept {
  StashBoxGetRequest* const requests[] = {request};
  StashBoxGetRecords(requests, 1);
}

std::int32_t StashBoxPutRecords(StashBoxPutRequest* const* requests, std::size_t count) noexcept {
  std::int32_t rc = enterSection();
  auto* codes =
      static_cast<std::int32_t*>(std::calloc(count == 0 ? 1 : count, sizeof(std::int32_t)));
  if (rc == STASHBOX_OK && codes == nullptr) rc = STASHBOX_NO_MEMORY;
  // Every update runs under the update lock; a caller that does not hold it
  // gets it for the duration of this call.
  bool tookLock = false;
  if (rc == STASHBOX_OK && !holdsLock()) {
    for (std::size_t i = 0; i < count; ++i) {
      if (requests[i]->data != nullptr && requests[i]->plaintext == 0) {
        prepareRandom();
        break;
      }
    }
    rc = stashbox_lockAcquireWithin(STASHBOX_LOCK_WAIT_MS);
    tookLock = rc == STASHBOX_OK;
  }
  if (rc == STASHBOX_OK) rc = writeRecords(requests, count, codes);
  if (tookLock && stashbox_lockRemove() != STASHBOX_OK && rc == STASHBOX_OK)
    rc = STASHBOX_FILE_ERROR;
  settlePutResults(requests, count, rc, codes);
  std::free(codes);
  return rc;
}

std::int32_t StashBoxCheckRecords(StashBoxPutRequest* const* requests, std::size_t count) noexcept {
  std::int32_t rc = enterSection();
  for (std::size_t i = 0; rc == STASHBOX_OK && i < count; ++i) rc = checkRequest(*requests[i]);
  settlePutResults(requests, count, rc, nullptr);
  return rc;
}

void StashBoxPrepareUpdate() noexcept { prepareRandom(); }

void StashBoxPutRecord(StashBoxPutRequest* request) noexcept {
  StashBoxPutRequest* const requests[] = {request};
  StashBoxPutRecords(requests, 1);
}

std::int64_t stashbox_getDataFileTime() noexcept {
  FileNames local;
  if (buildNames(&local, false) != STASHBOX_OK) return 0;
  platform::file_facts facts;
  if (platform::path_facts(local.data, &facts) != 0 || !facts.is_regular) return 0;
  return facts.modified_seconds;
}

bool stashbox_keyFileExists() noexcept {
  FileNames local;
  if (buildNames(&local, false) != STASHBOX_OK) return false;
  platform::file_facts facts;
  return platform::path_facts(local.key, &facts) == 0 && facts.is_regular;
}
