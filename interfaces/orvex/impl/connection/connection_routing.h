// ORVEX::Session::ConnectionRouting: the choice of the physical
// connection a statement is sent on (statement_routing.h), by its
// locations, by one location or by a forced site, the client information
// that forces a site or the test of every physical connection, and the
// test itself. One of the roles of StatementConnection
// (statement_connection.h), whose rules hold here.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/connection/statement_routing.h"
#include "interfaces/orvex/retcode.h"

namespace ORVEX {
class ClientInfo;
class Error;
}  // namespace ORVEX

namespace ORVEX::Session {

class ConnectionRouting {
 public:
  virtual ~ConnectionRouting() = default;

  virtual std::int32_t selectPhysicalConnection(StatementLocations locations,
                                                std::uint32_t& locationIndex, bool isUpdateCommand,
                                                Error& error) = 0;
  virtual std::int32_t selectPhysicalConnection(SiteTypeVolumeId location, bool isUpdateCommand,
                                                Error& error) = 0;
  virtual bool getAllPhysicalConnections(ConnectionIdSet& ids, StatementLocations locations,
                                         bool isUpdateCommand, Error& error) = 0;
  // The site type the current topology gives site `siteId` (SITE_TYPE_NONE
  // when it names none): what a location of a statement's partitions is.
  virtual SiteType siteTypeOfSite(std::uint8_t siteId) const noexcept {
    (void)siteId;
    return SITE_TYPE_NONE;
  }
  virtual std::int32_t getOrUpdatePrimaryConnection(std::int32_t failedId, Error& error) = 0;
  // Records that a hint-routed request failed: the secondary site is not
  // tried again until the connection's hint-routing back-off allows it.
  virtual void backOffHintRouting() noexcept = 0;
  virtual std::int32_t selectPhysicalConnectionForceRouted(Error& error, std::uint8_t siteId) = 0;
  // Sets the isolation level again on every physical connection (two or
  // more): 0, or the first failure's code with its errors in `target`.
  virtual ORVEX_Retcode testAllPhysicalConnections(Error& target) noexcept = 0;
  // True when direct executions are routed like prepared statements.
  virtual bool isRouteDirectExecute() const = 0;
  // The connection's client information (FORCE_ROUTE_TO_SITE,
  // TEST_ALL_ORVEX_PCONN); its errors are not touched.
  virtual ClientInfo& clientInformation() noexcept = 0;

 protected:
  ConnectionRouting() = default;
  ConnectionRouting(const ConnectionRouting&) = default;
  ConnectionRouting& operator=(const ConnectionRouting&) = default;
};

}  // namespace ORVEX::Session
