// The record checksum: HMAC-SHA1 over the first 132 bytes of a record's
// data header and its payload, under the checksum key that the key
// material gives (stashbox_checksumKey). The key is made once per object
// and wiped when the object ends.
#pragma once

#include <cstddef>
#include <cstdint>

namespace stashbox_internal {

class ChecksumKey {
 public:
  ChecksumKey() noexcept;
  ~ChecksumKey();
  ChecksumKey(const ChecksumKey&) = delete;
  ChecksumKey& operator=(const ChecksumKey&) = delete;

  // The 20-byte checksum of `header` (its first 132 bytes) and `payload`.
  void compute(const std::uint8_t* header, const std::uint8_t* payload, std::size_t payloadLength,
               std::uint8_t* checksum) const noexcept;

 private:
  std::uint8_t key_[16];
};

}  // namespace stashbox_internal
