// ORVEX::ConnectionURI, the communication URI through which a physical
// connection describes the channel it wants, and the builder that writes
// one from connect properties.
//
//   vexa:remote://db1:30015/ENCRYPT=TRUE&PROXY_HOST=p1&PROXY_PORT=1080
//   scheme:subscheme://location/name=value&name=value
//
// Grammar (parse): the scheme runs up to the first ":", the subscheme up to
// the next ":", then "//"; the location runs up to the next "/" (which must
// be there, also without options), and a location that begins with "["
// runs at least to its "]", so that IPv6 colons and slashes stay inside.
// The options are split at every "&"; a name runs up to its first "=" (the
// whole item without one) and is upper-cased (ASCII); the value is the
// rest. A later name replaces an earlier one; an empty item gives an empty
// name.
//
// Escaping: the builder (appendOption) writes "%", "&" and, in names, "="
// and every byte below 0x21 or above 0x7E as "%" and two upper-case hex
// digits, and parse turns every "%" followed by two hex digits back into
// its byte. So no property value can end its item and set another option:
// a password "x&ENCRYPT=false" stays one value and TLS stays on. A "%" not
// followed by two hex digits stays as it is.
//
// Errors: ERR_ORVEX_INVALID_COMMUNICATIONURI (200100) with parameter uri,
// the text with the value of every secret option (passwords, tokens, keys:
// PropertyMasking) written as "***" (maskedUriText), so that no error text
// quotes a secret; "(null pointer)" without a text.
//
// All texts and map nodes are on the allocator the URI is built with. A URI
// belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "zqt/base/map.h"
#include "zqt/base/string.h"

namespace zqtc {
class allocator;
}

namespace ORVEX {

class ConnectionURI {
 public:
  using OptionMap = zqtc::map<zqtc::string, zqtc::string>;

  // An empty URI on `allocator`.
  explicit ConnectionURI(zqtc::allocator& allocator) noexcept;
  // Parses `text` (null: the error above).
  ConnectionURI(const char* text, zqtc::allocator& allocator);
  ConnectionURI(const ConnectionURI& other, zqtc::allocator& allocator);

  // Replaces the content by the parse of `text`; on failure the URI keeps
  // what it had.
  void parse(const char* text);

  const zqtc::string& getText() const noexcept { return text_; }
  const zqtc::string& getScheme() const noexcept { return scheme_; }
  const zqtc::string& getSubscheme() const noexcept { return subscheme_; }
  const zqtc::string& getLocation() const noexcept { return location_; }
  const OptionMap& getOptions() const noexcept { return options_; }
  zqtc::allocator& getAllocator() const noexcept { return text_.get_allocator(); }

  // The value of option `name` (any letter case), null when absent. The
  // text belongs to the URI.
  const zqtc::string* getProperty(const char* name) const;
  // The readers of any option by name; a connect property is read through
  // its row instead (property_readers.h). Absent: `defaultValue`; "1",
  // "TRUE" and "YES" in any case: true; any other value, the empty one
  // included: false.
  bool getBooleanProperty(const char* name, bool defaultValue) const;
  // Absent: `defaultValue`; else the value read as a signed 64-bit decimal
  // number by a stream extraction, starting from the default
  // (NumberRule::Stream): a negative result gives the default, one above
  // 4294967295 gives 4294967295.
  std::uint32_t getIntProperty(const char* name, std::uint32_t defaultValue) const;

  // The text with the values of secret options masked (see the top).
  zqtc::string getMaskedText() const;

  // Appends "name=value" to `uri` (which holds at least the location and
  // its "/"), escaped as described above, with a "&" before it unless it is
  // the first option.
  static void appendOption(zqtc::string& uri, const char* name, const char* value);
  // `text` with every secret value masked, also when it is not a valid URI
  // (every "&"-separated item NAME=VALUE whose name, after its last "/",
  // names a secret, or whose value holds a key text).
  static zqtc::string maskedUriText(const char* text, zqtc::allocator& allocator);

 private:
  zqtc::string text_;
  zqtc::string scheme_;
  zqtc::string subscheme_;
  zqtc::string location_;
  OptionMap options_;
};

// Raises ERR_ORVEX_INVALID_COMMUNICATIONURI with the masked `text` as uri.
[[noreturn]] void raiseInvalidCommunicationURI(const char* text, zqtc::allocator& allocator,
                                               const char* file, int line);

}  // namespace ORVEX
