// libFuzzer target: a LOB descriptor of any bytes, then READLOB reply
// chunks. The first input byte picks the SQL type, the second the target
// encoding and the buffer size; the rest is a descriptor. When it reads,
// a ReadLOB is built from it and its value is transferred into a small
// buffer with guard bytes on both sides until the transfer stops asking
// for chunks, each asked-for chunk taken from the rest of the input. No
// input may make a reader look past its bytes (the sanitizers report it),
// write outside the buffer (the guards) or loop without end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "interfaces/orvex/impl/error/connection_item.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/lob/lob_descriptor.h"
#include "interfaces/orvex/impl/lob/read_lob.h"
#include "zqt/base/allocator.h"

namespace {

class FuzzItem final : public ORVEX::ConnectionItem {
 public:
  ORVEX::ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return nullptr; }
};

constexpr std::uint8_t kSqlTypes[] = {25, 26, 27, 31, 32, 51, 53, 153, 12};
constexpr std::int32_t kEncodings[] = {0, 1, 2, 3, 4, 5, 8, 9};
constexpr std::size_t kGuard = 16;
constexpr std::uint8_t kGuardByte = 0xA5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t sqlType = kSqlTypes[data[0] % sizeof kSqlTypes];
  const std::int32_t encoding = kEncodings[data[1] % 8];
  const std::int64_t bufferSize = (data[1] >> 3) % 24;
  const bool terminate = (data[0] & 0x80) != 0;
  data += 2;
  size -= 2;
  ORVEX::LOBDescriptor descriptor;
  if (!ORVEX::readLOBDescriptor(data, size, descriptor)) return 0;
  if (descriptor.size > size) std::abort();
  zqtc::allocator& allocator = zqtc::allocator::get_default();
  FuzzItem item;
  ORVEX::Error error(allocator);
  const ORVEX::LOBItem lobItem(item, error);
  ORVEX::ReadLOB lob(1, 1, sqlType, descriptor, 1, (data[0] & 1) != 0, allocator, lobItem);
  lob.setPacketSize(1024 + 1 + (descriptor.byteLength & 0xFF));
  const std::uint8_t* rest = data + descriptor.size;
  std::size_t left = size - descriptor.size;
  std::uint8_t buffer[kGuard + 24 + kGuard];
  for (int call = 0; call < 64; ++call) {
    std::memset(buffer, kGuardByte, sizeof buffer);
    std::int64_t indicator = 0;
    std::int64_t offset = 0;
    ORVEX_Retcode rc = ORVEX_NEED_DATA;
    for (int step = 0; step < 64 && rc == ORVEX_NEED_DATA; ++step) {
      rc = encoding == 0 ? lob.transferBinaryStream(&descriptor, buffer + kGuard, bufferSize,
                                                    &indicator, &offset, lobItem)
                         : lob.transferStream(&descriptor, buffer + kGuard, bufferSize, &indicator,
                                              &offset, encoding, terminate, false, lobItem);
      if (offset < 0 || offset > bufferSize) std::abort();
      if (rc != ORVEX_NEED_DATA) break;
      // The next chunk: an options byte and up to 255 bytes of the input.
      if (left < 2) return 0;
      const std::uint8_t options = rest[0];
      std::size_t n = rest[1];
      rest += 2;
      left -= 2;
      if (n > left) n = left;
      if (lob.update(options, static_cast<std::int32_t>(n), rest, lobItem) != ORVEX_OK) return 0;
      rest += n;
      left -= n;
    }
    for (std::size_t i = 0; i < kGuard; ++i) {
      if (buffer[i] != kGuardByte || buffer[kGuard + 24 + i] != kGuardByte) std::abort();
    }
    for (std::int64_t i = bufferSize; i < 24; ++i) {
      if (buffer[kGuard + i] != kGuardByte) std::abort();
    }
    if (rc != ORVEX_DATA_TRUNC) break;
  }
  return 0;
}
