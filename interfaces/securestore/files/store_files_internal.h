// The parts of the file layer that its calls share (for the files of this
// folder; callers use stash_box.h and stash_box_maintenance.h): the
// critical section with the file names of the current call, the message
// chain and results, the store owner and key material, the store key,
// the record scanner and the record builder.
//
// Everything here runs inside the critical section (enterSection), except
// the lock helpers, which the lock calls use without it.
#pragma once

#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "interfaces/securestore/files/stash_box.h"
#include "platform/file.h"

namespace stashbox_internal {

// ---- Record layout (docs/secure-store.md) ----
inline constexpr std::size_t kPreambleSize = 24;
inline constexpr std::size_t kHeaderSize = 152;  // offsets 24 to 175
inline constexpr std::size_t kRecordHeaderSize = kPreambleSize + kHeaderSize;
inline constexpr std::size_t kChecksummedHeaderSize = 132;  // offsets 24 to 155
inline constexpr std::uint32_t kMaxRecordLength = 98640;
inline constexpr std::size_t kKeyFileSize = 92;
inline constexpr std::size_t kLockFileSize = 70;
inline constexpr std::size_t kEnvelopeUnit = 128;
inline constexpr std::size_t kEnvelopeHeader = 32;
// Offsets within the 152-byte header.
inline constexpr std::size_t kKeyAt = 0;
inline constexpr std::size_t kWriterInfoAt = 64;
inline constexpr std::size_t kDeletedAt = 120;
inline constexpr std::size_t kPlaintextAt = 121;
inline constexpr std::size_t kRawAt = 122;
inline constexpr std::size_t kChecksumAt = 132;
// Offset of the deletion indicator from the start of a record.
inline constexpr std::uint64_t kDeletedOffset = kPreambleSize + kDeletedAt;
// The magic at the start of every record (12 bytes, no NUL in the file).
inline constexpr char kDataMagic[] = "StashBoxData";

// The big-endian 32-bit number at `p`.
inline std::uint32_t bigEndian32(const std::uint8_t* p) noexcept {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// A malloc'd copy of `text` (null for null or when memory is short).
char* copyText(const char* text) noexcept;

struct FileNames {
  char data[PATH_MAX];
  char dataBackup[PATH_MAX];
  char lock[PATH_MAX];
  char key[PATH_MAX];
  char keyBackup[PATH_MAX];
  char dataNew[PATH_MAX];
  char keyNew[PATH_MAX];
  char dataDirectory[PATH_MAX];
  char keyDirectory[PATH_MAX];
};

// ---- Section, names, messages, results ----

// Enters the critical section (recursive) and builds the file names of the
// configuration: 0, or STASHBOX_CONFIGURATION with its message.
std::int32_t enterSection() noexcept;
// The names built by enterSection (or by lockNames for the lock calls).
const FileNames& names() noexcept;
// Builds the names without the section, for the lock calls: 0 or
// STASHBOX_CONFIGURATION (with its message when `report`).
std::int32_t buildNames(FileNames* names, bool report = true) noexcept;
// Adds a message to the chain of the current call.
void setMessage(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));
// A result of `code` with the chain, which it empties; leaves the section.
StashBoxResult* newResult(std::int32_t code) noexcept;
// Frees a result (never the shared low-memory result).
void freeResult(StashBoxResult* result) noexcept;
// The chain so far (the messages of a call that builds no result stay
// until the next result), and emptying it.
const char* lastMessage() noexcept;
void clearMessages() noexcept;
// Leaves the section without building a result.
void leaveSection() noexcept;

// ---- Owner, key material, keys ----

std::int64_t owner() noexcept;
// The configured key material file into `path` (PATH_MAX bytes); false
// when none is configured (the effective user's default applies).
bool configuredKeyMaterialPath(char* path) noexcept;
// Loads the key material (creating its settings file on first use) and
// hands it to the cipher: 0, STASHBOX_CONFIGURATION or STASHBOX_DAMAGED.
std::int32_t ensureKeyMaterial() noexcept;
// The store key of the key file `path` into `key` (zeros, the default-key
// marker, when there is none or it is empty): 0 or STASHBOX_DAMAGED.
std::int32_t loadKeyFile(const char* path, std::uint8_t* key, bool* present) noexcept;
// The 92 bytes of a key file for `key`.
void keyFileContent(const std::uint8_t* key, std::uint8_t* content) noexcept;
// The writer information of this process, now.
void writerInfo(std::uint8_t* info) noexcept;
// The key field of `key`: blank-padded to 64, bytes of 0x80 and above as '#'.
void paddedKey(const char* key, char* field) noexcept;

// Opens a store file as the owner's (`create` makes a missing one): 0;
// STASHBOX_NOT_FOUND when it is missing or cannot be opened; or
// STASHBOX_FILE_ERROR when it was refused (a link, another owner's, or
// writable by others), with a message naming it and why.
std::int32_t openStoreFile(const char* path, bool write, bool create,
                           platform::file_descriptor* file) noexcept;

// ---- Keys tried when a secret record is read ----
struct ReadKeys {
  std::uint8_t current[24];        // the key file's key, or zeros
  const std::uint8_t* further[3];  // tried after the current and the default key
  std::size_t furtherCount;
};
// The current key and, while a key backup exists, its key as a further key
// (`backup` holds it): 0 or STASHBOX_DAMAGED.
std::int32_t loadReadKeys(ReadKeys* keys, std::uint8_t* backup) noexcept;

// ---- Scanning ----

struct RecordView {
  std::uint64_t offset;
  const std::uint8_t* header;  // the 152 bytes
  const std::uint8_t* payload;
  std::uint32_t payloadLength;
  bool intact;  // checksum, reserved bytes and indicators are right
};

// Returns 0 to go on, a result to stop with it; sets `*stop` to stop with 0.
using RecordVisitor = std::int32_t (*)(const RecordView& record, void* state, bool* stop);

// What follows the last complete record of the data file: nothing, or the
// start of a record the file ends in (an append that has not finished, or
// a file cut short).
struct FileEnd {
  std::uint64_t offset = 0;  // where the complete records end
  std::uint64_t size = 0;    // the file's size
  std::uint32_t length = 0;  // the incomplete record's length field (0: not present)
  // Its key field as far as the file holds it.
  char key[STASHBOX_KEY_FIELD] = {};
  std::size_t keyBytes = 0;

  bool incomplete() const noexcept { return size > offset; }
  // Whether a reader of the key field `field` must count the incomplete
  // record as possibly its key's last one: its key, as far as present, is
  // `field`'s. A fragment shorter than a preamble belongs to no key.
  bool mayBelongTo(const char* field) const noexcept;
  // Adds the message of a reader that met it.
  void reportToReader() const noexcept;
  // Adds the message of an update refused because of it.
  void reportToUpdate(const char* dataFile) const noexcept;
};

// Runs `visit` over every complete record of the open data file from its
// start. Damaged structure (preamble, length, type) stops with
// STASHBOX_DAMAGED; a record that is not intact stops with it too unless
// `lenient`, which hands it to the visitor. An incomplete record at the end
// is not visited: `*end` (may be null) tells where the complete records end
// and what follows them.
std::int32_t scanRecords(const platform::file_descriptor& file, bool lenient, RecordVisitor visit,
                         void* state, FileEnd* end) noexcept;

// ---- The deciding record of each key ----

// The offsets of the records that decide their key's value (the last
// record of each key) that are active, sorted; after collectDeciding.
struct DecidingRecords {
  std::uint64_t* offsets = nullptr;
  std::size_t count = 0;
  std::size_t otherCount = 0;  // every other record (deleted or hidden)
  DecidingRecords() = default;
  DecidingRecords(const DecidingRecords&) = delete;
  DecidingRecords& operator=(const DecidingRecords&) = delete;
  ~DecidingRecords();
  bool contains(std::uint64_t offset) const noexcept;
};
// Reads the whole data file once (as scanRecords with `lenient`).
std::int32_t collectDeciding(const platform::file_descriptor& file, bool lenient,
                             DecidingRecords* deciding) noexcept;

// Whether every deciding secret record deciphers with `keys`, except those
// whose key field is one of the `exceptCount` fields `except`: 0, or the
// failure of the first that does not (STASHBOX_WRONG_KEY with its message).
std::int32_t requireReadableSecrets(const platform::file_descriptor& file, const ReadKeys& keys,
                                    const char (*except)[STASHBOX_KEY_FIELD],
                                    std::size_t exceptCount) noexcept;

// Checks for the backups of an interrupted rewrite: STASHBOX_DAMAGED with
// the backup message while one exists.
std::int32_t checkBackups() noexcept;

// ---- Payloads and records ----

// A growable byte buffer on the C heap, wiped when freed.
struct Bytes {
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;
  Bytes() = default;
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  ~Bytes();
  bool append(const void* bytes, std::size_t length) noexcept;
  bool resize(std::size_t length) noexcept;
};

// Decodes a record's payload: the text (owned, NUL-terminated) and the key
// used. 0, STASHBOX_WRONG_KEY, STASHBOX_DAMAGED or STASHBOX_NO_MEMORY.
std::int32_t readPayload(const RecordView& record, const ReadKeys& keys, char** text,
                         std::uint32_t* textLength, std::int32_t* keyUsed) noexcept;
// Appends the payload of `text` (plain, or a fresh envelope enciphered
// under `key`): 0, STASHBOX_RANDOM_FAILED or STASHBOX_NO_MEMORY.
// Fills the pseudo-random generator the envelopes draw from, once per
// process (most of a second of clock polling), so that it can be done
// before the update lock is taken rather than while other processes wait.
void prepareRandom() noexcept;
std::int32_t buildPayload(const char* text, std::size_t length, bool plaintext,
                          const std::uint8_t* key, Bytes* out) noexcept;
// Appends a whole record: preamble, header (key field, writer information,
// indicators) and payload, with its checksum.
bool appendRecord(Bytes* out, const char* keyField, const std::uint8_t* info, bool deleted,
                  bool plaintext, const std::uint8_t* payload, std::size_t payloadLength) noexcept;
// Appends a copy of `record` with a fresh checksum over the given payload.
bool appendCopy(Bytes* out, const RecordView& record, const std::uint8_t* payload,
                std::size_t payloadLength) noexcept;

// ---- Files ----

// Writes `size` bytes as the new file `scratch` (a remnant of an earlier
// run is removed first), synced: 0 or STASHBOX_FILE_ERROR with a message.
std::int32_t writeScratch(const char* scratch, const std::uint8_t* data, std::size_t size) noexcept;
// Renames `scratch` over `target` and syncs `directory`: 0 or
// STASHBOX_FILE_ERROR with a message.
std::int32_t commitScratch(const char* scratch, const char* target, const char* directory) noexcept;

// ---- Lock ----

// Whether this process holds the update lock.
bool holdsLock() noexcept;
// For StashBoxRemoveLock: removes the lock file of `path` unless a live
// process holds it; the code tells what it found (stash_box_maintenance.h).
std::int32_t removeStaleLock(const char* path) noexcept;

}  // namespace stashbox_internal
