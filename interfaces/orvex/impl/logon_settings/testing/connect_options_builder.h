// Test support: a server's CONNECT reply options written with the option
// part's own writers into a part of its own, for the connect options
// evaluation to read.
#pragma once

#include <cstdint>
#include <cstring>

#include "interfaces/orvex/impl/protocol/connect_options_part.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"

namespace ORVEX::testing {

class ConnectOptionsBuilder {
 public:
  using Id = Communication::Protocol::ConnectOptionsEnum;

  ConnectOptionsBuilder() : writer_(buffer_.part()) {}
  ConnectOptionsBuilder(const ConnectOptionsBuilder&) = delete;
  ConnectOptionsBuilder& operator=(const ConnectOptionsBuilder&) = delete;

  ConnectOptionsBuilder& boolean(Id id, bool value) {
    return counted(writer_.addBooleanOption(id, value));
  }
  ConnectOptionsBuilder& integer(Id id, std::int32_t value) {
    return counted(writer_.addIntOption(id, value));
  }
  ConnectOptionsBuilder& text(Id id, const char* value) {
    return counted(
        writer_.addStringOption(id, value, static_cast<std::uint32_t>(std::strlen(value))));
  }

  // A reader of the options written so far (valid while the builder
  // lives).
  Communication::Protocol::ConnectOptionsPart part() {
    return Communication::Protocol::ConnectOptionsPart(buffer_.part());
  }

 private:
  ConnectOptionsBuilder& counted(std::int32_t status) {
    if (status == 0) writer_.incrementArgumentCount();
    return *this;
  }

  Communication::Protocol::testing::PartBuffer buffer_{4096};
  Communication::Protocol::ConnectOptionsPart writer_;
};

}  // namespace ORVEX::testing
