// The record that decides each key's value: the last one of the key in the
// file (docs/secure-store.md, "Reading rules"), and whether the secret ones
// read.
#include <cstdlib>
#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/securestore/files/store_files_internal.h"

namespace stashbox_internal {

namespace {

struct Seen {
  char key[STASHBOX_KEY_FIELD];
  std::uint64_t offset;
  bool active;
};

struct Collection {
  Bytes seen;  // Seen each, in file order
};

std::int32_t note(const RecordView& record, void* state, bool*) noexcept {
  Seen entry;
  std::memcpy(entry.key, record.header, STASHBOX_KEY_FIELD);
  entry.offset = record.offset;
  entry.active = record.header[kDeletedAt] == 0;
  return static_cast<Collection*>(state)->seen.append(&entry, sizeof entry) ? STASHBOX_OK
                                                                            : STASHBOX_NO_MEMORY;
}

// By key, then by offset.
int byKeyThenOffset(const void* a, const void* b) {
  const auto* x = static_cast<const Seen*>(a);
  const auto* y = static_cast<const Seen*>(b);
  if (const int c = std::memcmp(x->key, y->key, STASHBOX_KEY_FIELD); c != 0) return c;
  return x->offset < y->offset ? -1 : x->offset > y->offset ? 1 : 0;
}

int byOffset(const void* a, const void* b) {
  const auto x = *static_cast<const std::uint64_t*>(a);
  const auto y = *static_cast<const std::uint64_t*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

struct SecretsCheck {
  const DecidingRecords* deciding;
  const ReadKeys* keys;
  const char (*except)[STASHBOX_KEY_FIELD];
  std::size_t exceptCount;
};

// Stops with the failure of the first deciding secret record outside the
// exceptions that does not decipher.
std::int32_t checkSecret(const RecordView& record, void* state, bool*) noexcept {
  const auto* check = static_cast<const SecretsCheck*>(state);
  if (record.header[kPlaintextAt] == 1 || !check->deciding->contains(record.offset)) {
    return STASHBOX_OK;
  }
  for (std::size_t i = 0; i < check->exceptCount; ++i) {
    if (std::memcmp(record.header, check->except[i], STASHBOX_KEY_FIELD) == 0) return STASHBOX_OK;
  }
  char* text = nullptr;
  std::uint32_t length = 0;
  std::int32_t keyUsed = 0;
  const std::int32_t rc = readPayload(record, *check->keys, &text, &length, &keyUsed);
  if (text != nullptr) {
    Crypto::wipeMemory(text, length);
    std::free(text);
  }
  return rc;
}

}  // namespace

DecidingRecords::~DecidingRecords() { std::free(offsets); }

bool DecidingRecords::contains(std::uint64_t offset) const noexcept {
  return std::bsearch(&offset, offsets, count, sizeof offset, &byOffset) != nullptr;
}

std::int32_t collectDeciding(const platform::file_descriptor& file, bool lenient,
                             DecidingRecords* deciding) noexcept {
  Collection collection;
  if (const std::int32_t rc = scanRecords(file, lenient, &note, &collection, nullptr);
      rc != STASHBOX_OK) {
    return rc;
  }
  const std::size_t total = collection.seen.size / sizeof(Seen);
  auto* seen = reinterpret_cast<Seen*>(collection.seen.data);
  if (total > 0) std::qsort(seen, total, sizeof(Seen), &byKeyThenOffset);
  std::free(deciding->offsets);
  deciding->offsets =
      static_cast<std::uint64_t*>(std::malloc((total == 0 ? 1 : total) * sizeof(std::uint64_t)));
  if (deciding->offsets == nullptr) return STASHBOX_NO_MEMORY;
  deciding->count = 0;
  for (std::size_t i = 0; i < total; ++i) {
    const bool last =
        i + 1 == total || std::memcmp(seen[i].key, seen[i + 1].key, STASHBOX_KEY_FIELD) != 0;
    if (last && seen[i].active) deciding->offsets[deciding->count++] = seen[i].offset;
  }
  deciding->otherCount = total - deciding->count;
  if (deciding->count > 0) {
    std::qsort(deciding->offsets, deciding->count, sizeof(std::uint64_t), &byOffset);
  }
  return STASHBOX_OK;
}

std::int32_t requireReadableSecrets(const platform::file_descriptor& file, const ReadKeys& keys,
                                    const char (*except)[STASHBOX_KEY_FIELD],
                                    std::size_t exceptCount) noexcept {
  DecidingRecords deciding;
  if (const std::int32_t rc = collectDeciding(file, false, &deciding); rc != STASHBOX_OK) return rc;
  SecretsCheck check{&deciding, &keys, except, exceptCount};
  return scanRecords(file, false, &checkSecret, &check, nullptr);
}

}  // namespace stashbox_internal
