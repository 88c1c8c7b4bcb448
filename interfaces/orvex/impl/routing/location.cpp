#include "interfaces/orvex/impl/routing/location.h"

#include <cstring>

#include "basisclient/ascii_case.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/orvex/impl/transport/host_address.h"
#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

void assignLowerCase(zqtc::string& out, const char* text, std::size_t length) {
  out.assign(text, length);
  char* chars = out.begin();
  for (std::size_t i = 0; i < length; ++i) chars[i] = Basis::toLowerASCII(chars[i]);
}

void assignText(zqtc::string& out, const TopologyText& text) {
  out.assign(text.data != nullptr ? text.data : "", text.length);
}

bool sameText(const zqtc::string& stored, const TopologyText& text) noexcept {
  return stored.size() == text.length &&
         (text.length == 0 || std::memcmp(stored.data(), text.data, text.length) == 0);
}

void formatAddress(const zqtc::string& host, std::uint16_t port, EncodedString& out) {
  zqtc::string text(out.allocator());
  support::formatHostAndPort(host.data(), host.size(), port, text);
  out.set(text.data(), static_cast<std::int64_t>(text.size()), ORVEX_StringEncodingType::Ascii);
}

const char* trueOrFalse(bool value) noexcept { return value ? "TRUE" : "FALSE"; }

}  // namespace

bool operator<(const HostPort& a, const HostPort& b) noexcept {
  if (a.port != b.port) return a.port < b.port;
  const std::size_t common = a.host.size() < b.host.size() ? a.host.size() : b.host.size();
  const int order = std::memcmp(a.host.data(), b.host.data(), common);
  if (order != 0) return order < 0;
  return a.host.size() < b.host.size();
}

zqtc::ostream& operator<<(zqtc::ostream& out, const HostPort& address) {
  zqtc::string text(address.host.get_allocator());
  support::formatHostAndPort(address.host.data(), address.host.size(), address.port, text);
  return out << text;
}

zqtc::ostream& operator<<(zqtc::ostream& out, const TopologyUpdateRecord& record) {
  out << "TOPOLOGY UPDATE RECORD\n  HOST: ";
  if (record.host.length != 0) out.write(record.host.data, record.host.length);
  out << "\n  PORT: " << record.port << "\n  SITE/VOLUME ID: ";
  printSiteVolumeId(out, record.siteVolumeId);
  return out << "\n  MASTER: " << trueOrFalse(record.master)
             << "\n  STANDBY: " << trueOrFalse(record.standby)
             << "\n  OWN: " << trueOrFalse(record.own) << '\n';
}

Location::Location(const char* host, std::size_t hostLength, std::uint16_t port, zqtc::allocator& a)
    : hostText_(a), address_{zqtc::string(a), port}, networkHost_(a), webSocketPath_(a) {
  assignLowerCase(address_.host, host, hostLength);
}

Location::Location(const TopologyUpdateRecord& record, zqtc::allocator& a)
    : hostText_(a),
      reachable_(!record.standby),
      master_(record.master),
      standby_(record.standby),
      hostNumber_(record.hostNumber),
      service_(record.service),
      siteVolumeId_(record.siteVolumeId),
      siteType_(record.siteType),
      address_{zqtc::string(a), static_cast<std::uint16_t>(record.port)},
      networkHost_(a),
      webSocketPath_(a) {
  assignText(hostText_, record.hostText);
  assignLowerCase(address_.host, record.host.data != nullptr ? record.host.data : "",
                  record.host.length);
  assignText(webSocketPath_, record.webSocketPath);
}

bool Location::update(const TopologyUpdateRecord& record) {
  const auto port = static_cast<std::uint16_t>(record.port);
  if (sameText(address_.host, record.host) && sameText(hostText_, record.hostText) &&
      master_ == record.master && hostNumber_ == record.hostNumber && address_.port == port &&
      sameText(webSocketPath_, record.webSocketPath)) {
    return false;
  }
  assignText(hostText_, record.hostText);
  master_ = record.master;
  standby_ = record.standby;
  hostNumber_ = record.hostNumber;
  service_ = record.service;
  zqtc::string lower(address_.host.get_allocator());
  assignLowerCase(lower, record.host.data != nullptr ? record.host.data : "", record.host.length);
  if (!(lower == address_.host) || port != address_.port) {
    address_.host = lower;
    networkHost_.clear();
  }
  address_.port = port;
  assignText(webSocketPath_, record.webSocketPath);
  return true;
}

bool Location::matchesAddress(const HostPort& address) const noexcept {
  if (address.port != address_.port) return false;
  const zqtc::string& host = address.host;
  const auto same = [&host](const zqtc::string& other) {
    return host.size() == other.size() && std::memcmp(host.data(), other.data(), host.size()) == 0;
  };
  return same(address_.host) || same(networkHost_);
}

void Location::getAddress(EncodedString& out) const {
  formatAddress(networkHost_.empty() ? address_.host : networkHost_, address_.port, out);
}

void Location::getHostAddress(EncodedString& out) const {
  formatAddress(address_.host, address_.port, out);
}

zqtc::ostream& operator<<(zqtc::ostream& out, const Location& location) {
  if (!location.webSocketPath().empty()) {
    out << "ws://" << location.address() << location.webSocketPath();
  } else {
    out << location.address();
  }
  if (!location.networkHost().empty()) out << " [" << location.networkHost() << ']';
  return out;
}

zqtc::ostream& operator<<(zqtc::ostream& out, const LocationList& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i != 0) out << ", ";
    if (list[i]) {
      out << *list[i];
    } else {
      out << "NULL";
    }
  }
  return out;
}

}  // namespace ORVEX
