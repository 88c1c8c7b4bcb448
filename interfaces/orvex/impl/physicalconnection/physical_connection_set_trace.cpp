// The trace of the physical connection set and of each of its physical
// connections, as the connection trace dump writes them.
#include "interfaces/orvex/impl/physicalconnection/physical_connection_set.h"
#include "interfaces/orvex/impl/routing/location.h"
#include "interfaces/orvex/impl/routing/site_volume_id.h"
#include "zqt/base/exception.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

std::int32_t PhysicalConnectionSet::nextConnectionId(std::int32_t after) const noexcept {
  const auto next = connections_.upper_bound(after);
  return next == connections_.end() ? 0 : next->first;
}

void PhysicalConnectionSet::traceConnection(zqtc::ostream& out,
                                            const PhysicalConnection& connection) {
  out << "  PHYSICAL CONNECTION - [" << static_cast<const void*>(&connection) << "]\n";
  const LocationHandle location = connection.getLocation();
  const PhysicalConnection::TraceTimes times = connection.getTraceTimes();
  if (connection.isSuperseded()) {
    out << "  [ABANDONED]\n";
  } else if (connection.isConnected()) {
    out << (location && location->isMaster() ? "  [CONNECTED - MASTER]\n" : "  [CONNECTED]\n");
    printTimestamp(out << "  CONNECTED AT        : ", times.openedAt) << '\n';
    if (times.closedAt.valid != 0) {
      printTimestamp(out << "  LAST DISCONNECTED AT: ", times.closedAt) << '\n';
    }
  } else {
    printTimestamp(out << "  [DISCONNECTED]\n  CONNECTED AT        : ", times.openedAt)
        << "\n  DISCONNECTED AT     : ";
    printTimestamp(out, times.closedAt) << '\n';
  }
  if (location) out << "  LOCATION            : " << *location << '\n';
  const SiteVolumeId site = static_cast<SiteVolumeId>(connection.getSiteVolumeId());
  out << "  SERVER CONNECTION ID: " << connection.getServerConnectionId() << '\n'
      << "  CLIENT CONNECTION ID: " << connection.getConnectionId() << '\n'
      << "  SITE TYPE           : " << siteTypeName(connection.getSiteType()) << '\n'
      << "  SITE ID             : " << static_cast<std::uint32_t>(siteIdOf(site)) << '\n'
      << "  VOLUME ID           : " << volumeIdOf(site) << '\n'
      << "  SESSION ID          : " << connection.getSessionId() << '\n'
      << "  HINT ROUTED?        : " << (connection.isHintRouted() ? "YES" : "NO") << '\n';
  if (times.lastSendAt.valid != 0) {
    printTimestamp(out << "  LAST SEND TIME      : ", times.lastSendAt) << '\n';
  }
  if (times.lastReceiveAt.valid != 0) {
    printTimestamp(out << "  LAST RECEIVE TIME   : ", times.lastReceiveAt) << '\n';
  }
}

void PhysicalConnectionSet::trace(zqtc::ostream& out) const noexcept {
  try {
    out << " PHYSICAL CONNECTION SET TRACE\n"
        << "  ANCHOR CONNECTION ID: " << anchorId_ << '\n'
        << "  ANCHOR VOLUME ID    : ";
    printSiteVolumeId(out, anchorSiteVolumeId_) << '\n';
    out << "  # PHYSICAL CONNS    : " << connections_.size() << '\n';
    for (const auto& entry : connections_) {
      out << "  ------\n";
      if (entry.second) traceConnection(out, *entry.second);
    }
  } catch (const zqtc::exception& e) {
    // The rest of the trace is lost; the set is unchanged.
    e.caught();
  }
}

}  // namespace ORVEX
