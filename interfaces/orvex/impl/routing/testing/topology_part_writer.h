// Test helpers of routing: TOPOLOGY INFORMATION parts written from a table
// of lines with the protocol's option writers, and reading them into an
// accepted TopologyUpdate.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/protocol/option_value_part.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/routing/topology_update.h"
#include "zqt/base/allocator.h"

namespace ORVEX::testing {

// One line of a topology; options that are not set are not written.
struct TopologyLine {
  std::optional<std::string> host;            // option 1
  std::optional<std::int32_t> port;           // option 2
  std::optional<std::uint32_t> siteVolumeId;  // option 5
  bool master = false;                        // option 6 when true
  bool own = false;                           // option 7 when true
  bool standby = false;                       // option 10 when true
  std::optional<std::int32_t> service;        // option 8
  std::optional<std::int32_t> siteType;       // option 13
  std::optional<double> hostNumber;           // option 4
  std::optional<std::string> hostText;        // option 3
  std::vector<std::uint8_t> otherIds;         // INT options of these ids, value 0
};

// A part of kind 15 holding the lines.
class TopologyPartBuffer {
 public:
  explicit TopologyPartBuffer(const std::vector<TopologyLine>& lines) : buffer_(8192) {
    Communication::Protocol::OptionValuePart out(buffer_.part());
    for (const TopologyLine& line : lines) {
      const std::int16_t count = static_cast<std::int16_t>(
          line.host.has_value() + line.port.has_value() + line.siteVolumeId.has_value() +
          line.master + line.own + line.standby + line.service.has_value() +
          line.siteType.has_value() + line.hostNumber.has_value() + line.hostText.has_value() +
          static_cast<int>(line.otherIds.size()));
      std::int32_t failed = out.addInt2(count);
      if (line.host) failed |= out.addStringOption(1, line.host->data(), line.host->size());
      if (line.port) failed |= out.addIntOption(2, *line.port);
      if (line.hostText) {
        failed |= out.addStringOption(3, line.hostText->data(), line.hostText->size());
      }
      if (line.hostNumber) failed |= out.addDoubleOption(4, *line.hostNumber);
      if (line.siteVolumeId) {
        failed |= out.addIntOption(5, static_cast<std::int32_t>(*line.siteVolumeId));
      }
      if (line.master) failed |= out.addBooleanOption(6, true);
      if (line.own) failed |= out.addBooleanOption(7, true);
      if (line.service) failed |= out.addIntOption(8, *line.service);
      if (line.standby) failed |= out.addBooleanOption(10, true);
      if (line.siteType) failed |= out.addIntOption(13, *line.siteType);
      for (const std::uint8_t id : line.otherIds) failed |= out.addIntOption(id, 0);
      EXPECT_EQ(failed, 0) << "the topology line does not fit the part";
    }
    Communication::Protocol::Part view = buffer_.part();
    view.setArgumentCount(static_cast<std::int32_t>(lines.size()));
    buffer_.bytes[0] = 15;
  }

  Communication::Protocol::Part part() { return buffer_.part(); }
  // The data bytes written so far.
  std::size_t length() { return static_cast<std::size_t>(part().getBufferLength()); }
  // Sets the buffer length (to cut the part short).
  void setLength(std::size_t n) { buffer_.setLength(static_cast<std::int32_t>(n)); }

 private:
  Communication::Protocol::testing::PartBuffer buffer_;
};

// The lines written into a part and read back: the update's texts point
// into the buffer, so both live together.
struct ReadTopology {
  explicit ReadTopology(const std::vector<TopologyLine>& lines, std::uint16_t connectPort = 30015,
                        TraceRuntime* runtime = nullptr, bool webSocket = false)
      : buffer(lines), update(zqtc::allocator::get_malloc_allocator()) {
    TopologyReceipt receipt;
    receipt.connectPort = connectPort;
    receipt.webSocket = webSocket;
    receipt.runtime = runtime;
    refusal = update.read(buffer.part(), receipt);
  }

  TopologyPartBuffer buffer;
  TopologyUpdate update;
  TopologyRefusal refusal;
};

}  // namespace ORVEX::testing
