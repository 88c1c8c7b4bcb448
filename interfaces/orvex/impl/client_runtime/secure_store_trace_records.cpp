#include "interfaces/orvex/impl/client_runtime/secure_store_trace_records.h"

#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/securestore/directory/user_profile_path.h"
#include "interfaces/securestore/files/stash_box.h"
#include "zqt/base/string.h"

namespace ORVEX {

void SecureStoreTraceRecords::selectUserProfile() {
  zqtc::string directory;
  UserProfilePath::build(directory, false, true);
  StashBoxSetConfiguration("WYD", directory.c_str(), directory.c_str());
}

std::int32_t SecureStoreTraceRecords::getRecord(const char* name, char* value, std::size_t size) {
  StashBoxGetRequest* request = StashBoxGetRecordNew();
  if (request == nullptr) return STASHBOX_NO_MEMORY;
  request->key = name;
  StashBoxGetRecord(request);
  const std::int32_t code = request->result != nullptr ? request->result->code : STASHBOX_NO_MEMORY;
  if (code == STASHBOX_OK && size > 0) {
    const std::size_t length = std::strlen(request->text);
    const std::size_t copied = length < size - 1 ? length : size - 1;
    std::memcpy(value, request->text, copied);
    value[copied] = '\0';
  }
  StashBoxGetRecordFree(request);
  return code == STASHBOX_OK ? FOUND : code == STASHBOX_NOT_FOUND ? NOT_FOUND : code;
}

std::int32_t SecureStoreTraceRecords::putRecord(const char* name, const char* value) {
  StashBoxPutRequest* request = StashBoxPutRecordNew();
  if (request == nullptr) return STASHBOX_NO_MEMORY;
  request->key = name;
  request->data = value;
  request->plaintext = 1;
  StashBoxPutRecord(request);
  const std::int32_t code = request->result != nullptr ? request->result->code : STASHBOX_NO_MEMORY;
  StashBoxPutRecordFree(request);
  return code;
}

SecureStoreTraceRecords& clientTraceStoreRecords() noexcept {
  static SecureStoreTraceRecords records;
  return records;
}

}  // namespace ORVEX
