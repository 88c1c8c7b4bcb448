// libFuzzer target: the user store's data file and key file of any bytes.
// The first input byte holds choices: bit 0 gives every complete record of
// the data file its right checksum (so that the reading goes on past the
// checksum into the indicators and the payload), bit 1 makes a key file of
// the next byte's count of bytes that follow. The rest is the data file.
// The store, configured on a directory of its own with fixed key material,
// then reads the record of every key the data file names and of a few
// fixed ones (without the retries of damaged content), and lists its
// status. No input may make the store look past what it read (the
// sanitizers report it), crash or loop without end; the store's answers
// are its result codes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/securestore/files/key_material_file.h"
#include "interfaces/securestore/files/record_checksum.h"
#include "interfaces/securestore/files/stash_box.h"
#include "interfaces/securestore/files/stash_box_maintenance.h"
#include "interfaces/securestore/files/store_files_internal.h"
#include "interfaces/securestore/runtime/store_cipher.h"
#include "platform/testing/fuzz_scratch_directory.h"

namespace {

std::string& directory() {
  static std::string theDirectory;
  return theDirectory;
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  if (std::fclose(file) != 0) std::abort();
  if (chmod(path.c_str(), 0600) != 0) std::abort();
}

// The record length field, as the store reads it (big-endian).
std::uint32_t bigEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

// The checksum of each complete record of `data` set as the store sets it.
void sealRecords(std::vector<std::uint8_t>& data) {
  using namespace stashbox_internal;
  const ChecksumKey key;
  std::size_t at = 0;
  while (data.size() - at >= kRecordHeaderSize) {
    const std::uint32_t length = bigEndian32(data.data() + at + 12);
    if (length < kRecordHeaderSize || length > data.size() - at) break;
    std::uint8_t* header = data.data() + at + kPreambleSize;
    key.compute(header, data.data() + at + kRecordHeaderSize, length - kRecordHeaderSize,
                header + kChecksumAt);
    at += length;
  }
}

// The keys the records of `data` name (their key fields, blanks cut), each
// record's start taken where the one before it says it ends.
std::vector<std::string> keysOf(const std::vector<std::uint8_t>& data) {
  using namespace stashbox_internal;
  std::vector<std::string> keys;
  std::size_t at = 0;
  while (data.size() - at >= kRecordHeaderSize && keys.size() < 64) {
    std::string key(reinterpret_cast<const char*>(data.data() + at + kPreambleSize),
                    STASHBOX_KEY_FIELD);
    key.erase(key.find_last_not_of(' ') + 1);
    key = key.substr(0, std::strlen(key.c_str()));
    keys.push_back(key);
    const std::uint32_t length = bigEndian32(data.data() + at + 12);
    if (length < kRecordHeaderSize) break;
    at += length > data.size() - at ? data.size() - at : length;
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string home = std::string(fuzzDirectoryBase()) + "/user_store_file_fuzzer.XXXXXX";
  if (mkdtemp(home.data()) == nullptr) std::abort();
  directory() = std::string(home) + "/store";
  if (mkdir(directory().c_str(), 0700) != 0) std::abort();
  // Fixed key material: the checksums of one input are the same in every
  // run.
  StashBoxKeyMaterial material;
  for (std::size_t i = 0; i < sizeof material; ++i) {
    reinterpret_cast<std::uint8_t*>(&material)[i] = static_cast<std::uint8_t>(i * 37 + 11);
  }
  char text[512];
  if (formatKeyMaterial(material, text, sizeof text) == 0) std::abort();
  const std::string materialPath = std::string(home) + "/securestore.settings";
  writeFile(materialPath, reinterpret_cast<const std::uint8_t*>(text), std::strlen(text));
  StashBoxSetConfiguration("WYD", directory().c_str(), directory().c_str());
  StashBoxSetOwner(-1, materialPath.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t choices = data[0];
  ++data;
  --size;
  const std::string keyFile = directory() + "/KVLT_WYD.KEY";
  if ((choices & 2) != 0 && size >= 1) {
    const std::size_t length = data[0] < size - 1 ? data[0] : size - 1;
    writeFile(keyFile, data + 1, length);
    data += 1 + length;
    size -= 1 + length;
  } else {
    unlink(keyFile.c_str());
  }
  std::vector<std::uint8_t> records(data, data + size);
  if ((choices & 1) != 0) sealRecords(records);
  writeFile(directory() + "/KVLT_WYD.DAT", records.data(), records.size());

  std::vector<std::string> keys = keysOf(records);
  keys.insert(keys.end(), {"DEFAULT/KEY", "DEFAULT/ENV", "DEFAULT/USER", "DEFAULT/PASSWORD", ""});
  std::vector<StashBoxGetRequest*> requests;
  for (const std::string& key : keys) {
    StashBoxGetRequest* request = StashBoxGetRecordNew();
    if (request == nullptr) std::abort();
    request->key = key.c_str();
    request->details->noRetry = 1;
    requests.push_back(request);
  }
  (void)StashBoxGetRecords(requests.data(), requests.size());
  for (StashBoxGetRequest* request : requests) {
    if (request->text != nullptr && std::strlen(request->text) > STASHBOX_MAX_PLAIN_TEXT) {
      __builtin_trap();
    }
    StashBoxGetRecordFree(request);
  }
  StashBoxStatusRequest* status = StashBoxStatusRequestNew();
  if (status == nullptr) std::abort();
  StashBoxGetStatus(status);
  for (std::uint32_t i = 0; i < status->activeCount; ++i) {
    if (status->entries[i].key == nullptr) __builtin_trap();
  }
  StashBoxStatusRequestFree(status);
  return 0;
}
