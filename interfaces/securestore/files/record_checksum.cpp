#include "interfaces/securestore/files/record_checksum.h"

#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/securestore/files/store_files_internal.h"
#include "interfaces/securestore/runtime/hash_functions.h"
#include "interfaces/securestore/runtime/store_cipher.h"

namespace stashbox_internal {

ChecksumKey::ChecksumKey() noexcept {
  stashbox_checksumKeyValue(key_);
  stashbox_checksumKey(key_, sizeof key_);
}

ChecksumKey::~ChecksumKey() { Crypto::wipeMemory(key_, sizeof key_); }

void ChecksumKey::compute(const std::uint8_t* header, const std::uint8_t* payload,
                          std::size_t payloadLength, std::uint8_t* checksum) const noexcept {
  haContext context;
  haHmacInit(HA_SHA1, key_, sizeof key_, &context);
  haHmacUpdate(header, static_cast<std::int32_t>(kChecksummedHeaderSize), &context);
  if (payloadLength > 0) haHmacUpdate(payload, static_cast<std::int32_t>(payloadLength), &context);
  haHmacFinal(0, 0, &context);
  std::memcpy(checksum, context.digest, 20);
  Crypto::wipeMemory(&context, sizeof context);
}

}  // namespace stashbox_internal
