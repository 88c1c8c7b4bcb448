#include "interfaces/orvex/impl/routing/topology_update.h"

#include "interfaces/orvex/impl/protocol/multi_line_options_part.h"
#include "interfaces/orvex/impl/routing/routing_trace.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "interfaces/orvex/impl/transport/host_address.h"
#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

using Communication::Protocol::MultiLineOptionsPartBase;
namespace PartStatus = Communication::Protocol::PartStatus;

// The option ids of a topology line.
enum TopologyOption : std::uint8_t {
  TOPOLOGY_HOST = 1,
  TOPOLOGY_PORT = 2,
  TOPOLOGY_HOST_TEXT = 3,
  TOPOLOGY_HOST_NUMBER = 4,
  TOPOLOGY_SITE_VOLUME_ID = 5,
  TOPOLOGY_MASTER = 6,
  TOPOLOGY_OWN = 7,
  TOPOLOGY_SERVICE = 8,
  TOPOLOGY_STANDBY = 10,
  TOPOLOGY_SITE_TYPE = 13,
};

TopologyText textOption(const MultiLineOptionsPartBase& reader) noexcept {
  std::int16_t length = 0;
  const std::uint8_t* bytes = reader.getString(length);
  if (bytes == nullptr || length < 1) return {};
  return {reinterpret_cast<const char*>(bytes), static_cast<std::uint32_t>(length)};
}

// Stores the current option of `reader` in `record`.
void readTopologyOption(const MultiLineOptionsPartBase& reader, TopologyUpdateRecord& record,
                        TraceRuntime* runtime) {
  switch (reader.getOptionKeyByte()) {
    case TOPOLOGY_HOST:
      record.host = textOption(reader);
      break;
    case TOPOLOGY_PORT:
      record.port = reader.getInt();
      break;
    case TOPOLOGY_HOST_TEXT:
      record.hostText = textOption(reader);
      break;
    case TOPOLOGY_HOST_NUMBER:
      record.hostNumber = reader.getDouble(reader.getPosition() + 2);
      break;
    case TOPOLOGY_SITE_VOLUME_ID:
      record.siteVolumeId = static_cast<SiteVolumeId>(reader.getInt());
      break;
    case TOPOLOGY_MASTER:
      record.master = reader.getBoolean();
      break;
    case TOPOLOGY_OWN:
      record.own = reader.getBoolean();
      break;
    case TOPOLOGY_SERVICE:
      record.service = reader.getInt();
      break;
    case TOPOLOGY_STANDBY:
      record.standby = reader.getBoolean();
      break;
    case TOPOLOGY_SITE_TYPE:
      record.siteType = reader.getInt();
      break;
    default:
      writeRoutingTraceLine(
          runtime, TRACE_SHIFT_DEBUG, TRACE_LEVEL_WARNING,
          "Unknown topology option: ", static_cast<std::uint32_t>(reader.getOptionKeyByte()));
      break;
  }
}

// Splits the host option into host, port and WebSocket path: false when
// the host does not parse or the port is outside 1 to 65535.
bool splitTopologyHost(TopologyUpdateRecord& record, bool webSocket) {
  if (record.host.length == 0) return false;
  const char* host = nullptr;
  std::size_t hostLength = 0;
  std::int32_t port = 0;
  if (webSocket) {
    const char* path = nullptr;
    std::size_t pathLength = 0;
    if (!support::parseWebSocketAddress(record.host.data, record.host.length, host, hostLength,
                                        port, path, pathLength)) {
      return false;
    }
    record.webSocketPath = {path, static_cast<std::uint32_t>(pathLength)};
  } else if (!support::splitHostAndPort(record.host.data, record.host.length, host, hostLength,
                                        port)) {
    return false;
  }
  if (hostLength == 0) return false;
  record.host = {host, static_cast<std::uint32_t>(hostLength)};
  if (port != 0) record.port = port;
  return record.port >= 1 && record.port <= 65535;
}

void traceDisabling(TraceRuntime* runtime) {
  writeRoutingTraceLine(runtime, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
                        "DISABLING DISTRIBUTION (WILL USE ORIGINAL HOST/PORTS)");
}

}  // namespace

const char* topologyRefusalReason(TopologyRefusal refusal) noexcept {
  switch (refusal) {
    case TopologyRefusal::None:
      return "";
    case TopologyRefusal::MalformedPart:
      return "MALFORMED TOPOLOGY PART";
    case TopologyRefusal::InvalidHostOrPort:
      return "INVALID TOPOLOGY HOST OR PORT";
    case TopologyRefusal::PortForwarding:
      return "PORT FORWARDING";
    case TopologyRefusal::InvalidOwnId:
      return "SERVER INTERNAL ERROR - INVALID OWN SITE/VOLUME ID";
    case TopologyRefusal::MissingOwnTopology:
      return "SERVER INTERNAL ERROR - MISSING OWN TOPOLOGY";
    case TopologyRefusal::DuplicateId:
      return "DUPLICATE TOPOLOGY SITE/VOLUME ID";
    case TopologyRefusal::NoMaster:
      return "NO MASTER IN TOPOLOGY";
  }
  return "";
}

TopologyRefusal TopologyUpdate::refuse(TopologyRefusal refusal) noexcept {
  records_.clear();
  ownSiteVolumeId_ = NO_SITE_VOLUME_ID;
  ownSiteType_ = SITE_TYPE_NONE;
  siteCount_ = 0;
  indexServerCount_ = 0;
  return refusal;
}

TopologyRefusal TopologyUpdate::read(const Communication::Protocol::Part& part,
                                     const TopologyReceipt& receipt) {
  refuse(TopologyRefusal::None);
  TraceRuntime* const runtime = receipt.runtime;
  const std::int32_t lines = part.getArgumentCount();
  if (!part.isValid() || lines <= 0) return TopologyRefusal::None;

  MultiLineOptionsPartBase reader(part);
  bool ownSeen = false;
  std::uint8_t sites[256] = {};
  std::int32_t indexServers = 0;
  for (std::int32_t line = 1; line <= lines; ++line) {
    if (line > 1 && reader.nextLine() != PartStatus::OK) {
      writeRoutingTraceLine(runtime, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
                            "IGNORING TOPOLOGY UPDATE DUE TO MALFORMED TOPOLOGY PART");
      traceDisabling(runtime);
      return refuse(TopologyRefusal::MalformedPart);
    }
    TopologyUpdateRecord record;
    for (std::int32_t option = 0; option < reader.getLineOptionCount(); ++option) {
      readTopologyOption(reader, record, runtime);
      if (reader.nextOption() == PartStatus::REFUSED) {
        writeRoutingTraceLine(runtime, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
                              "IGNORING TOPOLOGY UPDATE DUE TO MALFORMED TOPOLOGY PART");
        traceDisabling(runtime);
        return refuse(TopologyRefusal::MalformedPart);
      }
    }
    if (isValidSiteVolumeId(record.siteVolumeId) && isRoutedService(record.service)) {
      sites[siteIdOf(record.siteVolumeId)] = 1;
      ++indexServers;
    }
    const TopologyText received = record.host;
    if (!splitTopologyHost(record, receipt.webSocket)) {
      if (zqtc::ostream* out =
              beginRoutingTraceLine(runtime, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR)) {
        *out << "IGNORING TOPOLOGY DUE TO INVALID HOST \"";
        if (received.length != 0) out->write(received.data, received.length);
        *out << "\" OR PORT " << record.port;
        if (receipt.webSocket) *out << " FOR WEBSOCKET CONNECTION";
        endRoutingTraceLine(*out);
      }
      traceDisabling(runtime);
      return refuse(TopologyRefusal::InvalidHostOrPort);
    }
    if (record.own) {
      if (record.port != receipt.connectPort) {
        writeRoutingTraceLine(runtime, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
                              "IGNORING TOPOLOGY UPDATE IN PORT FORWARDING ENVIRONMENT - FOUND "
                              "DIFFERENT SERVER PORT (",
                              record.port, ") FROM CLIENT PORT (",
                              static_cast<std::uint32_t>(receipt.connectPort), ") UPON CONNECT");
        traceDisabling(runtime);
        return refuse(TopologyRefusal::PortForwarding);
      }
      if (!isValidSiteVolumeId(record.siteVolumeId)) {
        writeRoutingTraceLine(runtime, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
                              "IGNORING TOPOLOGY UPDATE DUE TO INVALID OWN SITE/VOLUME ID");
        traceDisabling(runtime);
        return refuse(TopologyRefusal::InvalidOwnId);
      }
      ownSeen = true;
      ownSiteVolumeId_ = record.siteVolumeId;
      ownSiteType_ = record.siteType;
    }
    records_.push_back(record);
  }

  if (!ownSeen) {
    writeRoutingTraceLine(runtime, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
                          "IGNORING TOPOLOGY UPDATE DUE TO SERVER INTERNAL ERROR - MISSING OWN "
                          "TOPOLOGY");
    writeRoutingTraceLine(runtime, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
                          "DISABLING DISTRIBUTION");
    return refuse(TopologyRefusal::MissingOwnTopology);
  }
  // Two lines of one key would refresh one location in turn and lose the
  // other server; the server's picture is inconsistent.
  bool master = false;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    const TopologyUpdateRecord& record = records_[i];
    master = master || (record.master && isRoutedService(record.service));
    for (std::size_t j = 0; j < i; ++j) {
      if (records_[j].siteVolumeId == record.siteVolumeId &&
          records_[j].siteType == record.siteType) {
        if (zqtc::ostream* out =
                beginRoutingTraceLine(runtime, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR)) {
          *out << "IGNORING TOPOLOGY UPDATE DUE TO DUPLICATE SITE/VOLUME ID " << record.siteVolumeId
               << " OF SITE TYPE " << siteTypeName(record.siteType);
          endRoutingTraceLine(*out);
        }
        traceDisabling(runtime);
        return refuse(TopologyRefusal::DuplicateId);
      }
    }
  }
  if (!master) {
    writeRoutingTraceLine(runtime, TRACE_SHIFT_DISTRIBUTION, TRACE_LEVEL_ERROR,
                          "IGNORING TOPOLOGY UPDATE WITHOUT A MASTER OF THE SYSTEM");
    traceDisabling(runtime);
    return refuse(TopologyRefusal::NoMaster);
  }

  std::uint32_t siteCount = 0;
  for (const std::uint8_t seen : sites) siteCount += seen;
  siteCount_ = siteCount;
  indexServerCount_ =
      siteCount >= 2 ? indexServers / static_cast<std::int32_t>(siteCount) : indexServers;
  return TopologyRefusal::None;
}

}  // namespace ORVEX
