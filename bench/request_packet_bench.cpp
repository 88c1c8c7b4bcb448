// Building and serialising a typical request beside a memcpy of the same
// bytes in the same run: an EXECUTE DIRECT segment started by the client
// (STATEMENT CONTEXT with the statement sequence info and a query timeout,
// PROFILE), a COMMAND part with the SQL text and a FETCHSIZE part, then the
// steps before sending (session id, packet count, PROFILE times). Figures:
// time per packet and bytes of packet per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/testing/packet_connection_doubles.h"

namespace {

namespace P = Communication::Protocol;

// The connection of the benchmark: the double, without the packet trace.
class QuietConnection : public ORVEX::testing::FakePacketConnection {
 public:
  void traceRequestPacket(const P::Packet&) noexcept override {}
};

const char SQL[] =
    "SELECT ORDER_ID, CUSTOMER_ID, AMOUNT, CURRENCY, CREATED_AT FROM SALES.ORDERS "
    "WHERE REGION = 'EMEA' AND CREATED_AT >= ADD_DAYS(CURRENT_DATE, -30) ORDER BY AMOUNT DESC";

// Builds one request into `packet`; returns its length in bytes.
std::size_t buildRequest(ORVEX::RequestPacket& packet, QuietConnection& connection,
                         ORVEX::testing::FakePhysicalConnection& physical) {
  packet.reset(0);
  ORVEX::RequestSegment s =
      packet.addSegment(static_cast<std::uint8_t>(P::MessageType::EXECUTEDIRECT), true, false,
                        connection, 1, 30, false);
  P::Part command = s.addPart(static_cast<std::uint8_t>(P::PartKind::COMMAND));
  command.addArgument(SQL, sizeof SQL - 1);
  s.closePart(command);
  s.addFetchSizePart(1000);
  packet.prepareForSending(connection, physical);
  return P::PacketHeader::SIZE + packet.getVarpartLength();
}

struct Setup {
  Setup() : physical(connection.addPhysical(1)) {
    connection.queryTimeoutSupported = true;
    connection.ignoresUnknownParts = true;
    physical.sessionId = 0x123456789;
    physical.sessionContextPending = false;
    std::uint8_t info[32];
    for (std::uint8_t i = 0; i < 32; ++i) info[i] = i;
    connection.sequenceInfo.assign(info, sizeof info);
    connection.getRequestPacket(packet, error, 65536);
  }
  QuietConnection connection;
  ORVEX::testing::FakePhysicalConnection& physical;
  ORVEX::RequestPacket packet{nullptr, zqtc::allocator::get_malloc_allocator()};
  ORVEX::Error error{zqtc::allocator::get_malloc_allocator()};
};

void BM_RequestPacket_BuildExecuteDirect(benchmark::State& state) {
  Setup setup;
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = buildRequest(setup.packet, setup.connection, setup.physical);
    benchmark::DoNotOptimize(setup.packet.getBuffer());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["packet_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RequestPacket_BuildExecuteDirect);

// Baseline: a memcpy of the same request bytes.
void BM_RequestPacket_MemcpyBaseline(benchmark::State& state) {
  Setup setup;
  const std::size_t bytes = buildRequest(setup.packet, setup.connection, setup.physical);
  std::vector<std::uint8_t> target(bytes);
  for (auto _ : state) {
    std::memcpy(target.data(), setup.packet.getBuffer(), bytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["packet_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RequestPacket_MemcpyBaseline);

}  // namespace
