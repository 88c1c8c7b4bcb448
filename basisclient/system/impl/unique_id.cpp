#include "basisclient/system/unique_id.h"

#include <atomic>
#include <cstring>

#include "basisclient/synchronization/call_once.h"
#include "basisclient/system/clock.h"
#include "platform/network_node.h"
#include "platform/process_identity.h"
#include "zqt/base/checksum.h"

namespace System {

namespace {

struct Generator {
  bool nodeFound = false;
  std::uint64_t high = 0;
  std::atomic<std::uint64_t> counter{0};
};

Generator g_generator;
Synchronization::CallOnceFlag g_generatorReady;

void setUpGenerator(void*) {
  std::uint8_t node[6];
  bool found = false;
  // A failure to list the interfaces leaves the fixed node in use.
  platform::first_hardware_address(node, found);
  if (!found) std::memcpy(node, impl::kFixedNode, sizeof node);
  const std::uint64_t millis = currentTimeMillis();
  g_generator.nodeFound = found;
  g_generator.high = impl::uniqueIdHighWord(node, platform::current_process_id(), millis);
  g_generator.counter.store(millis << 28, std::memory_order_relaxed);
}

}  // namespace

std::uint64_t impl::uniqueIdHighWord(const std::uint8_t (&node)[6], std::uint32_t pid,
                                     std::uint64_t millis) noexcept {
  const std::uint32_t middle =
      static_cast<std::uint32_t>(node[1]) | static_cast<std::uint32_t>(node[2]) << 8 |
      static_cast<std::uint32_t>(node[3]) << 16 | static_cast<std::uint32_t>(node[4]) << 24;
  return static_cast<std::uint64_t>(zqtc::crc32c_word(pid, middle)) << 32 |
         static_cast<std::uint64_t>(node[0]) << 24 | static_cast<std::uint64_t>(node[5]) << 16 |
         millis >> 36;
}

bool newUniqueId(std::uint64_t& low, std::uint64_t& high) noexcept {
  Synchronization::callOnce(setUpGenerator, nullptr, g_generatorReady);
  low = g_generator.counter.fetch_add(1, std::memory_order_relaxed) + 1;
  high = g_generator.high;
  return g_generator.nodeFound;
}

}  // namespace System
