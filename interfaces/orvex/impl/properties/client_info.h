// ORVEX::ClientInfo: the client information of a connection, which the
// client sends to the server in its CLIENT INFO part; it also carries
// session variables and two routing switches.
//
// Rules this class keeps, beyond those of ConnectProperties:
// * Its own setters store names exactly as given (no alias, no upper
//   case) and then mark every physical connection of the owning
//   connection, so that the next request of each carries the client
//   information again.
// * Two names are switches: "TEST_ALL_ORVEX_PCONN" is never stored and
//   sets the test-all-physical-connections flag; "FORCE_ROUTE_TO_SITE" is
//   stored and also sets the forced site (255 = none).
// * Lookups by the getters below take the name as given.
// * No lock: the owning connection serialises access.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/retcode.h"

namespace ORVEX {

// What the client information needs of its connection: marking every
// physical connection so that its next request carries the CLIENT INFO
// part again. Implemented by the connection's set of physical
// connections.
class ClientInfoChangeListener {
 public:
  virtual ~ClientInfoChangeListener() = default;
  virtual void markClientInfoChanged() noexcept = 0;
};

class ClientInfo : public ConnectProperties {
 public:
  static constexpr std::uint8_t NO_FORCED_SITE = 255;

  // An empty map on `allocator`; `listener` (may be null; not owned, it
  // must outlive the map) learns of every change. Forced site 255,
  // test-all off.
  explicit ClientInfo(zqtc::allocator& allocator,
                      ClientInfoChangeListener* listener = nullptr) noexcept;
  ClientInfo(const ClientInfo&) = delete;
  ClientInfo& operator=(const ClientInfo&) = delete;
  ~ClientInfo() override;

  using ConnectProperties::getProperty;
  using ConnectProperties::setProperty;

  // Stores `byteLength` bytes of `data` (NTS: zero-terminated) in
  // `encoding` under `name` as given, with the switches of the class
  // comment. Nothing for a null or empty name. Raises as
  // ConnectProperties::setProperty.
  void setProperty(const char* name, const void* data, std::int64_t byteLength, Encoding encoding);
  // The zero-terminated `text`; nothing for a null or empty name.
  void setProperty(const char* name, const void* text, Encoding encoding);

  // The value of `name` (as given) converted into `buffer` of `bufferSize`
  // bytes in `encoding`, zero-terminated when `terminate` is set:
  // ORVEX_NO_DATA_FOUND when absent; for an empty value ORVEX_OK with the
  // indicator -1; else what EncodedString::convertToBuffer gives (ORVEX_OK,
  // ORVEX_DATA_TRUNC with the needed length in the indicator, ORVEX_NOT_OK).
  // `lengthIndicator` may be null.
  ORVEX_Retcode getProperty(const char* name, void* buffer, std::int64_t* lengthIndicator,
                            std::int64_t bufferSize, Encoding encoding, bool terminate) const;

  // The value of `name` (as given) as zero-terminated CESU-8 for the wire:
  // "Unknown" when absent, empty or not convertible; the stored bytes
  // themselves for a CESU-8 value and for an ASCII value of characters
  // below U+0080 (`mustFree` false); otherwise a new text on the map's
  // allocator (`mustFree` true; the caller gives it back with
  // zqtc::allocator::deallocate(allocator(), text)).
  const char* getPropertyAsCESU8(const char* name, bool& mustFree) const;

  // The forced site: 0 to 254, or 255 for none.
  std::uint8_t getForceRouteToSite() const noexcept { return forcedSite_; }
  // Whether every physical connection is to be tested.
  bool testAllPhysicalConnections() const noexcept { return testAll_; }

  // The forced site a FORCE_ROUTE_TO_SITE value asks for: the value
  // converted to ASCII (at most 63 characters, else 255) and read as a
  // decimal number c; c when it is 1 to 254; 0 when the text is "0" after
  // leading blanks, tabs, line feeds, vertical tabs, form feeds and carriage
  // returns and is followed by its end or one of those; else 255.
  static std::uint8_t forcedSiteOf(const EncodedString& value) noexcept;

 private:
  ClientInfoChangeListener* listener_;  // not owned; may be null
  std::uint8_t forcedSite_;
  bool testAll_;
};

}  // namespace ORVEX
