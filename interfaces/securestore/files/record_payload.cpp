// Payloads and whole records: deciphering and checking an envelope,
// building a fresh one, assembling a record with its checksum.
#include <cstdlib>
#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/securestore/files/record_checksum.h"
#include "interfaces/securestore/files/store_files_internal.h"
#include "interfaces/securestore/runtime/hash_functions.h"
#include "interfaces/securestore/runtime/random_generator.h"
#include "interfaces/securestore/runtime/store_cipher.h"

namespace stashbox_internal {

namespace {

void putBigEndian32(std::uint8_t* p, std::uint32_t value) noexcept {
  p[0] = static_cast<std::uint8_t>(value >> 24);
  p[1] = static_cast<std::uint8_t>(value >> 16);
  p[2] = static_cast<std::uint8_t>(value >> 8);
  p[3] = static_cast<std::uint8_t>(value);
}

// The SHA-1 of an envelope: bytes 0 to 11 and everything from 32 on.
void envelopeDigest(const std::uint8_t* envelope, std::size_t length,
                    std::uint8_t* digest) noexcept {
  Sha1Context context;
  Sha1Init(&context);
  Sha1Update(&context, envelope, 12);
  Sha1Update(&context, envelope + kEnvelopeHeader,
             static_cast<std::int32_t>(length - kEnvelopeHeader));
  Sha1Final(&context, digest);
}

// Deciphers a copy of the payload under `key` into `envelope`; true when
// it verifies.
bool opens(const RecordView& record, const std::uint8_t* key, std::uint8_t* envelope) noexcept {
  std::memcpy(envelope, record.payload, record.payloadLength);
  stashbox_decrypt(key, 24, envelope, static_cast<std::uint16_t>(record.payloadLength));
  const std::uint32_t length = bigEndian32(envelope + 8);
  if (std::uint64_t{kEnvelopeHeader} + length > record.payloadLength) return false;
  std::uint8_t digest[20];
  envelopeDigest(envelope, record.payloadLength, digest);
  const bool same = std::memcmp(digest, envelope + 12, sizeof digest) == 0;
  Crypto::wipeMemory(digest, sizeof digest);
  return same;
}

char* copyOut(const std::uint8_t* bytes, std::size_t length) noexcept {
  auto* text = static_cast<char*>(std::malloc(length + 1));
  if (text == nullptr) return nullptr;
  // An empty payload may lie in no buffer at all.
  if (length > 0) std::memcpy(text, bytes, length);
  text[length] = '\0';
  return text;
}

}  // namespace

Bytes::~Bytes() {
  if (data != nullptr) {
    Crypto::wipeMemory(data, capacity);
    std::free(data);
  }
}

bool Bytes::resize(std::size_t length) noexcept {
  if (length > capacity) {
    std::size_t grown = capacity < 256 ? 256 : capacity;
    while (grown < length) grown *= 2;
    auto* bigger = static_cast<std::uint8_t*>(std::malloc(grown));
    if (bigger == nullptr) return false;
    if (data != nullptr) {
      std::memcpy(bigger, data, size);
      Crypto::wipeMemory(data, capacity);
      std::free(data);
    }
    data = bigger;
    capacity = grown;
  }
  size = length;
  return true;
}

bool Bytes::append(const void* bytes, std::size_t length) noexcept {
  const std::size_t at = size;
  if (!resize(size + length)) return false;
  if (length > 0) std::memcpy(data + at, bytes, length);
  return true;
}

std::int32_t readPayload(const RecordView& record, const ReadKeys& keys, char** text,
                         std::uint32_t* textLength, std::int32_t* keyUsed) noexcept {
  *text = nullptr;
  *textLength = 0;
  *keyUsed = 0;
  if (record.header[kPlaintextAt] == 1) {
    *text = copyOut(record.payload, record.payloadLength);
    *textLength = record.payloadLength;
    return *text != nullptr ? STASHBOX_OK : STASHBOX_NO_MEMORY;
  }
  if (record.payloadLength % kEnvelopeUnit != 0 || record.payloadLength == 0) {
    setMessage("Payload length of encrypted record is no multiple of 128");
    return STASHBOX_DAMAGED;
  }
  if (record.payloadLength > 0xFFFF) {
    setMessage("Payload length of encrypted record (%lu) exceeds the cipher's limit",
               static_cast<unsigned long>(record.payloadLength));
    return STASHBOX_DAMAGED;
  }
  Bytes envelope;
  if (!envelope.resize(record.payloadLength)) return STASHBOX_NO_MEMORY;
  static const std::uint8_t kDefaultKeyMarker[24] = {};
  bool opened = false;
  if (opens(record, keys.current, envelope.data)) {
    opened = true;
    *keyUsed = std::memcmp(keys.current, kDefaultKeyMarker, 24) == 0 ? STASHBOX_DEFAULT_KEY
                                                                     : STASHBOX_KEY_OF_KEY_FILE;
  } else if (opens(record, kDefaultKeyMarker, envelope.data)) {
    opened = true;
    *keyUsed = STASHBOX_DEFAULT_KEY;
  }
  for (std::size_t i = 0; !opened && i < keys.furtherCount; ++i) {
    if (keys.further[i] != nullptr && opens(record, keys.further[i], envelope.data)) {
      opened = true;
      *keyUsed = STASHBOX_FURTHER_KEY;
    }
  }
  if (!opened) {
    char name[STASHBOX_KEY_FIELD + 1];
    std::memcpy(name, record.header + kKeyAt, STASHBOX_KEY_FIELD);
    std::size_t length = STASHBOX_KEY_FIELD;
    while (length > 0 && name[length - 1] == ' ') --length;
    name[length] = '\0';
    setMessage(
        "Record \"%s\" was inserted with an encryption key that was different from the "
        "current one; when you still know the old one, you can try the \"migrate\" "
        "operation of the \"stashctl\" utility",
        name);
    return STASHBOX_WRONG_KEY;
  }
  const std::uint32_t length = bigEndian32(envelope.data + 8);
  if (length > STASHBOX_MAX_PLAIN_TEXT) {
    setMessage("Read data length %lu is bigger than the expected maximum value",
               static_cast<unsigned long>(length));
    return STASHBOX_DAMAGED;
  }
  *text = copyOut(envelope.data + kEnvelopeHeader, length);
  *textLength = length;
  return *text != nullptr ? STASHBOX_OK : STASHBOX_NO_MEMORY;
}

void prepareRandom() noexcept {
  // A request of no bytes only fills the generator when it needs it.
  Rng_RandomBytes(nullptr, 0);
}

std::int32_t buildPayload(const char* text, std::size_t length, bool plaintext,
                          const std::uint8_t* key, Bytes* out) noexcept {
  if (plaintext) return out->append(text, length) ? STASHBOX_OK : STASHBOX_NO_MEMORY;
  const std::size_t total =
      (kEnvelopeHeader + length + kEnvelopeUnit - 1) / kEnvelopeUnit * kEnvelopeUnit;
  Bytes envelope;
  if (!envelope.resize(total)) return STASHBOX_NO_MEMORY;
  std::int32_t rc = Rng_RandomBytes(envelope.data, 8);
  putBigEndian32(envelope.data + 8, static_cast<std::uint32_t>(length));
  if (length > 0) std::memcpy(envelope.data + kEnvelopeHeader, text, length);
  if (rc == 0)
    rc =
        Rng_RandomBytes(envelope.data + kEnvelopeHeader + length, total - kEnvelopeHeader - length);
  if (rc != 0) {
    setMessage("Random number generator return code %d", rc);
    return STASHBOX_RANDOM_FAILED;
  }
  envelopeDigest(envelope.data, total, envelope.data + 12);
  stashbox_encrypt(key, 24, envelope.data, static_cast<std::uint16_t>(total));
  return out->append(envelope.data, total) ? STASHBOX_OK : STASHBOX_NO_MEMORY;
}

bool appendRecord(Bytes* out, const char* keyField, const std::uint8_t* info, bool deleted,
                  bool plaintext, const std::uint8_t* payload, std::size_t payloadLength) noexcept {
  std::uint8_t head[kRecordHeaderSize] = {};
  std::memcpy(head, kDataMagic, 12);
  putBigEndian32(head + 12, static_cast<std::uint32_t>(kRecordHeaderSize + payloadLength));
  head[16] = 1;
  std::uint8_t* header = head + kPreambleSize;
  std::memcpy(header + kKeyAt, keyField, STASHBOX_KEY_FIELD);
  std::memcpy(header + kWriterInfoAt, info, STASHBOX_WRITER_INFO);
  header[kDeletedAt] = deleted ? 1 : 0;
  header[kPlaintextAt] = plaintext ? 1 : 0;
  header[kRawAt] = 0;
  ChecksumKey key;
  key.compute(header, payload, payloadLength, header + kChecksumAt);
  return out->append(head, sizeof head) && out->append(payload, payloadLength);
}

bool appendCopy(Bytes* out, const RecordView& record, const std::uint8_t* payload,
                std::size_t payloadLength) noexcept {
  std::uint8_t head[kRecordHeaderSize] = {};
  std::memcpy(head, kDataMagic, 12);
  putBigEndian32(head + 12, static_cast<std::uint32_t>(kRecordHeaderSize + payloadLength));
  head[16] = 1;
  std::memcpy(head + kPreambleSize, record.header, kChecksumAt);
  ChecksumKey key;
  key.compute(head + kPreambleSize, payload, payloadLength, head + kPreambleSize + kChecksumAt);
  return out->append(head, sizeof head) && out->append(payload, payloadLength);
}

}  // namespace stashbox_internal
