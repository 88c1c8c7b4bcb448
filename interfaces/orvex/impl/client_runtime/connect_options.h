// The CONNECTOPTIONS part (kind 42) that the client sends with its CONNECT
// request: what it supports and how the session is to behave, derived from
// the channel's properties (the options of its communication URI) and a
// few fixed values of this client.
//
// The options are written in one fixed order (connect_options.cpp lists
// them). An option is written whole or not at all: when the part has no
// room for the next one, the part is cut back to the options before it and
// the fill reports it, so that the caller refuses the request instead of
// sending a session set-up with options silently missing.
//
// Every property is read by the reader of its kind, with the rule and the
// default of its row (connect_property_table.h, property_readers.h): a
// text (absent: none), a boolean ("1", "TRUE", "YES" in any case are true,
// any other value false), a number (text that is no number reads as 0).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/connect_options_part.h"

namespace ORVEX {

class ConnectionURI;

// The fixed values the client announces.
inline constexpr const char* CLIENT_VERSION_TEXT = "2.5.86.1591211272";
inline constexpr std::int32_t CLIENT_BUILD_PLATFORM = 9;
inline constexpr std::int32_t CLIENT_ENDIANNESS = 1;
inline constexpr std::int32_t CLIENT_DISTRIBUTION_PROTOCOL_VERSION = 6;

// The 32-byte set of the types this client reads as row-slot images (bit n
// in byte n / 8 with weight 2^(n % 8)).
const std::uint8_t (&rowSlotImageTypeSet() noexcept)[32];

// What the options are derived from. None of the pointers is owned.
struct ConnectOptionsSource {
  const ConnectionURI* properties = nullptr;  // the channel's; null: no channel
  const char* applicationUser = nullptr;      // client-info APPLICATIONUSER, or null
  const char* localAddress = "";              // the channel's local address text
  const char* osUserName = "";                // the user name of the process
};

// Results of fillConnectOptions.
inline constexpr std::int32_t CONNECT_OPTIONS_WRITTEN = 0;
inline constexpr std::int32_t CONNECT_OPTIONS_NO_ROOM = 2;

// Writes the options into `part` (counting each) and gives
// CONNECT_OPTIONS_WRITTEN, or CONNECT_OPTIONS_NO_ROOM with the part holding
// only the options that fitted whole. Without properties nothing is
// written (CONNECT_OPTIONS_WRITTEN). Errors of the template library (memory)
// pass through.
std::int32_t fillConnectOptions(const ConnectOptionsSource& source,
                                Communication::Protocol::ConnectOptionsPart& part);

// The value of option 53 (FlagSet1) for `properties`.
std::int32_t connectFlagSet1(const ConnectionURI& properties);

// The distribution mode of the property DISTRIBUTION: "statement" and
// "statement_only" 2, "connection" 1, "all" 3 (any case), anything else and
// absent 0.
std::int32_t distributionModeOf(const ConnectionURI& properties);

}  // namespace ORVEX
