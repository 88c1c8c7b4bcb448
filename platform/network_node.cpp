#include "platform/network_node.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace platform {

int first_hardware_address(std::uint8_t (&node)[6], bool& found) noexcept {
  found = false;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return errno;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
    sockaddr_ll link;
    std::memcpy(&link, entry->ifa_addr, sizeof link);
    if (link.sll_halen != 6) continue;
    static constexpr std::uint8_t kZero[6] = {};
    if (std::memcmp(link.sll_addr, kZero, 6) == 0) continue;
    std::memcpy(node, link.sll_addr, 6);
    found = true;
    break;
  }
  freeifaddrs(list);
  return 0;
}

}  // namespace platform
