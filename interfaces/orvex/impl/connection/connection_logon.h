// ORVEX::Session::Connection::ConnectionLogon: the logical connection as
// the logon step (physical_connection_logon.h) sees it while it logs one
// freshly opened physical connection on: the connection's fields, the
// steps bound to that physical connection, the connect budget of the
// connect call and the candidate list. A part of the connection (a class
// nested in it), made by its connect and its further sessions. It also stands for the physical
// connection as the connect-option evaluation sees it.
//
// It lives for one call of Connection::doConnection on the connect thread,
// under the connection's API mutex; the connection, the physical
// connection and the budget outlive it.
#pragma once

#include "interfaces/orvex/impl/logon_settings/connect_options_evaluation.h"
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/connection/connection_logon_context.h"

namespace ORVEX::Session {

class Connection::ConnectionLogon final : public ConnectionLogonContext,
                                          private ConnectReplyConnection {
 public:
  ConnectionLogon(Connection& connection, PhysicalConnection& physical,
                  ConnectBudget& budget) noexcept
      : c_(connection), physical_(physical), budget_(budget) {}

  // Connection::doConnection for the bound physical connection: 0, 4 or
  // 1 (the connection released, the error recorded).
  ORVEX_Retcode logOn(bool isReconnect, bool& connectOptionsMismatch) noexcept;

  // ---- ConnectionLogonContext ----
  ConnectProperties& connectProperties() noexcept override { return c_.properties_; }
  Error& error() noexcept override { return c_.itemErrors(); }
  const ConnectionItem& item() const noexcept override { return c_.asItem(); }
  const EncodedString& userName() const noexcept override { return c_.credentials_.user; }
  std::uint8_t* sessionCookie() noexcept override { return c_.credentials_.sessionCookie; }
  EncodedString& dbsid() noexcept override { return c_.credentials_.anchorDbsid; }
  std::uint32_t connectTimeout() const noexcept override { return c_.fields_.connectTimeout; }
  std::uint32_t nodeConnectTimeout() const noexcept override {
    return c_.fields_.nodeConnectTimeout;
  }
  std::int32_t anchorSiteType() const noexcept override {
    return static_cast<std::int32_t>(c_.fields_.anchorSiteType);
  }
  PacketConnection* packetConnection() noexcept override { return c_.asPacketConnection(); }
  std::uint64_t currentTimeMillis() noexcept override;
  void restartConnectBudget(std::uint64_t startMs, std::uint64_t lengthMs) noexcept override;
  std::int32_t authenticate(std::uint32_t cookieLength, ReplyPacket& reply,
                            const char* replayContext) noexcept override;
  bool getSQLError(const ReplySegment& segment) noexcept override;
  std::int64_t sessionId() const noexcept override { return physical_.getSessionId(); }
  void setFlagsFromConnectionProperties(bool isReconnect) noexcept override;
  std::int32_t updateTopology(const ReplySegment& segment,
                              const EncodedString& dbsid) noexcept override;
  std::int32_t evaluateConnectOption(const Communication::Protocol::ConnectOptionsPart& options,
                                     bool& reconnectRequired) noexcept override;
  void release() noexcept override { c_.release(false); }
  zqtc::ostream* traceStream(std::uint32_t category, std::uint32_t level) noexcept override;

  // The bound physical connection as the connect-option evaluation sees it.
  ConnectReplyConnection& replyConnection() noexcept { return *this; }

 private:
  // ---- ConnectReplyConnection ----
  std::int32_t clientConnectionId() const noexcept override { return physical_.getConnectionId(); }
  void setServerConnectionId(std::int32_t id) noexcept override {
    physical_.setServerConnectionId(id);
  }
  void enableCompression() noexcept override { physical_.setCompressionEnabled(); }
  void traceBlock(zqtc::ostream& out) const override;

  Connection& c_;
  PhysicalConnection& physical_;
  ConnectBudget& budget_;
  std::int32_t indexServerCount_ = 1;
};

}  // namespace ORVEX::Session
