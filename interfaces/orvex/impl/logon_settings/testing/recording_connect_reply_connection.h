// Test double of the physical connection a CONNECT reply came on: a client
// connection id the test sets, and what the evaluation did to it.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/logon_settings/connect_options_evaluation.h"
#include "zqt/base/ostream.h"

namespace ORVEX::testing {

class RecordingConnectReplyConnection : public ConnectReplyConnection {
 public:
  std::int32_t clientConnectionId() const noexcept override { return clientId; }
  void setServerConnectionId(std::int32_t id) noexcept override { serverId = id; }
  void enableCompression() noexcept override { compressed = true; }
  void traceBlock(zqtc::ostream& out) const override { out << "  PHYSICAL CONNECTION - [test]\n"; }

  std::int32_t clientId = 7;
  std::int32_t serverId = -2;  // -2: never set
  bool compressed = false;
};

}  // namespace ORVEX::testing
