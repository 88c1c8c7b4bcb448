// Network::Address, the socket addresses a host name and port resolve to,
// ordered by a resolution policy, with the one currently tried; and
// Network::ResolvePolicy, parsed from the connect property resolveHostName.
//
// | policy | text (any case)   | asks the resolver for | addresses kept, in order            |
// |--------|-------------------|-----------------------|-------------------------------------|
// | 0      | "FirstPreferIPv4" | any family            | one: the first IPv4, else the first |
// | 1      | "FirstPreferIPv6" | any family            | one: the first IPv6, else the first |
// | 2      | "All"             | any family            | all, in resolver order              |
// | 3      | any other text    | any family            | all: IPv4 first, then the others    |
// | 4      | "IPv6First"       | any family            | all: IPv6 first, then the others    |
// | 5      | "IPv4Only"        | IPv4                  | all, in resolver order              |
// | 6      | "IPv6Only"        | IPv6                  | all, in resolver order              |
//
// A host "::ffff:" (any case) followed by a dotted IPv4 address (four
// numbers 0-255 without leading zeros, nothing after them) is resolved as
// that IPv4 address. Resolution goes through the runtime's factory
// (ClientFactory::lookupHost); its error passes on. An Address that was
// built always has a current address. All memory is on the allocator of
// its runtime item; an Address belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/transport/client_factory.h"
#include "interfaces/orvex/impl/transport/communication_runtime.h"
#include "platform/socket.h"
#include "zqt/base/string.h"

namespace Network {

enum class ResolvePolicy : std::int32_t {
  FirstPreferIPv4 = 0,
  FirstPreferIPv6 = 1,
  All = 2,
  IPv4First = 3,  // the default
  IPv6First = 4,
  IPv4Only = 5,
  IPv6Only = 6,
};

// The policy of the text, by the table above.
ResolvePolicy parseResolvePolicy(const char* text) noexcept;

class Address {
 public:
  // Resolves `host` and `port` at once, by `policy`.
  Address(const ORVEX::RuntimeItem& item, ResolvePolicy policy, const char* host,
          std::uint16_t port);
  Address(const Address&) = delete;
  Address& operator=(const Address&) = delete;

  // Makes the next remaining address current: true, or false (the current
  // one stays) when none remains.
  bool resolveNext();

  const platform::socket_address& current() const noexcept { return current_; }
  // The port of the current address, host order (0 for another family).
  std::uint16_t currentPort() const noexcept { return platform::port_of(current_); }
  // The host text as given and the port asked for.
  const zqtc::string& host() const noexcept { return host_; }
  std::uint16_t port() const noexcept { return port_; }
  // The addresses still to be tried after the current one.
  std::size_t remaining() const noexcept { return remaining_.size() - next_; }
  // The numeric text of the current address (numericText).
  zqtc::string currentText() const;

  // "d.d.d.d" for IPv4, the system's numeric text for IPv6 or
  // "<IPv6 address conversion to string failed>", and
  // "<Unknown sa_family N>" for another family.
  static zqtc::string numericText(const platform::socket_address& address,
                                  zqtc::allocator& allocator);

 private:
  ORVEX::RuntimeItem item_;
  platform::socket_address current_;
  zqtc::string host_;
  std::uint16_t port_;
  ORVEX::AddrInfoList remaining_;
  std::size_t next_ = 0;  // the first of remaining_ not yet tried
};

}  // namespace Network
