#include "interfaces/orvex/impl/transport/address.h"

#include <cstdio>
#include <cstring>

#include "basisclient/text.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "interfaces/orvex/impl/transport/host_address.h"
#include "zqt/base/ostream.h"

namespace Network {

ResolvePolicy parseResolvePolicy(const char* text) noexcept {
  static const struct {
    const char* text;
    ResolvePolicy policy;
  } names[] = {
      {"FirstPreferIPv4", ResolvePolicy::FirstPreferIPv4},
      {"FirstPreferIPv6", ResolvePolicy::FirstPreferIPv6},
      {"All", ResolvePolicy::All},
      {"IPv6First", ResolvePolicy::IPv6First},
      {"IPv4Only", ResolvePolicy::IPv4Only},
      {"IPv6Only", ResolvePolicy::IPv6Only},
  };
  if (text == nullptr) return ResolvePolicy::IPv4First;
  for (const auto& name : names) {
    if (Basis::strcasecmp(text, name.text) == 0) return name.policy;
  }
  return ResolvePolicy::IPv4First;
}

Address::Address(const ORVEX::RuntimeItem& item, ResolvePolicy policy, const char* host,
                 std::uint16_t port)
    : item_(item),
      host_(host, std::strlen(host), *item.allocator),
      port_(port),
      remaining_(*item.allocator) {
  ORVEX::MethodTraceScope trace(item.runtime->getTraceRuntime(), "Address::Address");
  const platform::address_family family =
      policy == ResolvePolicy::IPv4Only   ? platform::address_family::ipv4
      : policy == ResolvePolicy::IPv6Only ? platform::address_family::ipv6
                                          : platform::address_family::unspecified;
  char service[8];
  std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
  ORVEX::AddrInfoList resolved(*item.allocator);
  item.runtime->getFactory().lookupHost(support::stripIPv4MappedPrefix(host), service, family,
                                        resolved);
  if (zqtc::ostream* out = trace.stream(ORVEX::TRACE_SHIFT_DEBUG, 4)) {
    for (const platform::socket_address& entry : resolved) {
      *out << "getaddrinfo RESOLVED ADDRESS: " << numericText(entry, *item.allocator) << '\n';
      out->flush();
    }
  }
  const bool ipv6First =
      policy == ResolvePolicy::FirstPreferIPv6 || policy == ResolvePolicy::IPv6First;
  const bool grouped =
      policy == ResolvePolicy::FirstPreferIPv4 || policy == ResolvePolicy::IPv4First || ipv6First;
  if (grouped) {
    for (const platform::socket_address& entry : resolved) {
      if (ipv6First ? platform::is_ipv6(entry) : platform::is_ipv4(entry)) {
        remaining_.push_back(entry);
      }
    }
    for (const platform::socket_address& entry : resolved) {
      if (!(ipv6First ? platform::is_ipv6(entry) : platform::is_ipv4(entry))) {
        remaining_.push_back(entry);
      }
    }
  } else {
    for (const platform::socket_address& entry : resolved) remaining_.push_back(entry);
  }
  resolveNext();
  if (policy == ResolvePolicy::FirstPreferIPv4 || policy == ResolvePolicy::FirstPreferIPv6) {
    next_ = remaining_.size();
  }
}

bool Address::resolveNext() {
  ORVEX::MethodTraceScope trace(item_.runtime->getTraceRuntime(), "Address::resolveNext");
  if (next_ >= remaining_.size()) return trace.returns(false);
  current_ = remaining_[next_++];
  return trace.returns(true);
}

zqtc::string Address::currentText() const { return numericText(current_, *item_.allocator); }

zqtc::string Address::numericText(const platform::socket_address& address,
                                  zqtc::allocator& allocator) {
  zqtc::string out(allocator);
  if (platform::is_ipv4(address) || platform::is_ipv6(address)) {
    char text[65];
    if (platform::numeric_host_text(address, text, sizeof text) == 0) {
      out.append(text);
    } else {
      out.append("<IPv6 address conversion to string failed>");
    }
    return out;
  }
  char text[48];
  std::snprintf(text, sizeof text, "<Unknown sa_family %u>",
                static_cast<unsigned>(platform::family_number(address)));
  out.append(text);
  return out;
}

}  // namespace Network
