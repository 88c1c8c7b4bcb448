// Text functions for server addresses: host:port with IPv6 literals in
// brackets, WebSocket addresses ws://host:port/path, and the IPv4-mapped
// IPv6 prefix "::ffff:".
//
// Rules every function keeps: it reads only the given range; white space
// (blank, tab, line feed, vertical tab, form feed, carriage return) is
// removed at both ends first; outputs start empty (host and path the empty
// text, lengths and port 0) and keep what was found before a check failed
// (a port parsed beside an invalid host, a host beside a bad port), for the
// caller to inspect. A port is 1-65535. Nothing raises; nothing allocates
// except into the caller's string. Pure; any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/string.h"

namespace support {

// Splits "host", "host:port", "[ipv6]" or "[ipv6]:port". Without brackets
// the last ":" separates the port, unless the text holds another ":" before
// it (then the whole text is an IPv6 host without port). The host must be
// letters, digits, "-" and ".", or for IPv6 (two or more colons, or taken
// whole) hexadecimal digits, "." and ":" with an optional "%zone" and
// "/prefix" of letters and digits. The port is read from at most 18
// characters as a decimal number; the result is true only when the host is
// valid, the port (when present) is in range, no white space follows the
// ":" and only white space follows the number. `hostStart` points into
// `text`.
bool splitHostAndPort(const char* text, std::size_t length, const char*& hostStart,
                      std::size_t& hostLength, std::int32_t& port);

// splitHostAndPort into a string: `host` is emptied first and receives the
// host text when it is not empty.
bool parseHostAndPort(const char* text, std::size_t length, zqtc::string& host, std::int32_t& port);

// Builds "host:port" into `out` (emptied first), with a host that holds a
// ":" and does not start with "[" written in brackets. False for a missing
// or empty host, a host with bytes that are not 7-bit or zero (the string
// is still built), a port above 65535 (the string keeps the host), or a
// bracketed host without its closing "]". A port of 0 or less adds
// nothing.
bool formatHostAndPort(const char* host, std::size_t length, std::int32_t port, zqtc::string& out);

// True for 7-bit text without zero bytes that begins with "ws://" in any
// letter case.
bool isWebSocketAddress(const char* text, std::size_t length);

// Splits "ws://host:port/path" or "ws://[ipv6]:port/path": a non-empty
// host, ":", a port as splitHostAndPort reads it, and a path from the
// first "/" after the ":" to the end (required). Pointers point into `text`.
bool parseWebSocketAddress(const char* text, std::size_t length, const char*& hostStart,
                           std::size_t& hostLength, std::int32_t& port, const char*& pathStart,
                           std::size_t& pathLength);

// The text after "::ffff:" (any letter case) when the rest is exactly four
// decimal numbers 0-255 joined by ".", without leading zeros; otherwise the
// text itself.
const char* stripIPv4MappedPrefix(const char* text);

}  // namespace support
