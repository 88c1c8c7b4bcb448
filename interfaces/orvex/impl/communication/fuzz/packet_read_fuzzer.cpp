// libFuzzer target: a received packet of any bytes, read through the packet,
// segment and part views with every reader of the protocol layer, in the
// wire's byte order and byte-swapped. No input may make a reader look past
// the bytes (the sanitizers report it) or loop without end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "interfaces/orvex/impl/communication/testing/packet_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Communication::Protocol;
  // The views take writable buffers; an exact copy keeps the end of the
  // input the end of the allocation.
  std::vector<std::uint8_t> bytes(data, data + size);
  testing::ReadSink sink;
  testing::walkPacket(Packet(bytes.data(), bytes.size()), sink);
  testing::walkPacket(Packet(bytes.data(), bytes.size(), 0), sink);
  return sink.sum == 0x5EED ? 1 : 0;
}
