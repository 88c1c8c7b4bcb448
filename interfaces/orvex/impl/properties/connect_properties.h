// ORVEX::ConnectProperties: the property map of connect properties and
// trace options; the base of the client information (client_info.h).
//
// Rules this class keeps:
// * Keys and values are EncodedStrings on the map's allocator, which must
//   outlive the map. Keys are stored as ASCII, ordered by
//   EncodedString::compare; values keep the bytes and the encoding they
//   were given with.
// * Name normalisation (property_names.h), unless an operation is asked
//   for the raw name: setting replaces an alias by its canonical name and
//   then applies the upper-case rule; reading applies the upper-case rule
//   and tries the alias only when the name itself was not found; erasing
//   and the existence test apply the upper-case rule only.
// * Null and empty names are never stored or found.
// * An entry whose value is empty reads as null (not as the default).
// * Values are read as numbers, flags and scopes by the typed readers of
//   the connect property table (property_readers.h), not by the map.
// * Changes either succeed whole or raise and leave the map unchanged:
//   invalid data or an unknown encoding raise what EncodedString::set
//   raises, exhausted memory zqtc::bad_alloc. Reading never fails.
// * trace writes every entry, values of secrets masked
//   (property_masking.h).
// * No lock: the owner serialises access (for a connection's maps the
//   connection's API mutex).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/properties/property_map.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "zqt/base/iosfwd.h"
#include "zqt/base/map.h"

namespace ORVEX {

// The order of the keys of a property map.
struct PropertyKeyOrder {
  bool operator()(const EncodedString& a, const EncodedString& b) const { return a.compare(b) < 0; }
};

class ConnectProperties : public PropertyMap {
 public:
  using Encoding = ORVEX_StringEncodingType::Encoding;
  using Entries = zqtc::map<EncodedString, EncodedString, PropertyKeyOrder>;

  // An empty map on `allocator`.
  explicit ConnectProperties(zqtc::allocator& allocator) noexcept;
  // Copies of every entry, on the allocator of `other`.
  ConnectProperties(const ConnectProperties& other);
  // Copies of every entry, on `allocator`.
  ConnectProperties(const ConnectProperties& other, zqtc::allocator& allocator);
  // Copies of the entries of `other` replace this map's, on this map's
  // allocator; when copying raises, the map is unchanged.
  ConnectProperties& operator=(const ConnectProperties& other);
  ~ConnectProperties() override;

  // ---- The map operations ----

  // getProperty(name, defaultValue, false).
  const char* getProperty(const char* name, const char* defaultValue) const override;
  // setProperty(name, value, ASCII, false).
  void setProperty(const char* name, const char* value) override;
  // Removes the entry of the upper-cased name; nothing for a null or
  // empty name.
  void eraseProperty(const char* name) override;

  // ---- Setting ----

  // Stores `byteLength` bytes of `data` (EncodedString::NTS: up to the
  // zero terminator) in `encoding` under the normalised name (the name as
  // given with `raw`), replacing the value of an existing entry. Null data
  // stores an empty value. Nothing for a null or empty name.
  virtual void setProperty(const char* name, const void* data, std::int64_t byteLength,
                           Encoding encoding, bool raw);
  // The zero-terminated `text`: setProperty(name, text, NTS, encoding, raw).
  virtual void setProperty(const char* name, const void* text, Encoding encoding, bool raw);

  // ---- Reading ----

  // The value's bytes, zero-terminated in its own encoding; null when the
  // stored value is empty; `defaultValue` for a null or empty name and
  // when no entry matches (see the class comment for `raw`).
  const char* getProperty(const char* name, const char* defaultValue, bool raw) const;
  // Whether an entry of the name exists, whatever its value; false for a
  // null or empty name.
  bool containsProperty(const char* name, bool raw = false) const;
  // The entry's value (null when there is none), found as getProperty finds
  // it.
  const EncodedString* findValue(const char* name, bool raw) const;
  // Every entry, in key order.
  const Entries& entries() const noexcept { return entries_; }
  bool empty() const noexcept { return entries_.empty(); }
  // Counts the changes of the entries (set, erase, assignment): a lookup
  // remembered at one revision holds while the revision stays the same.
  std::uint64_t revision() const noexcept { return revision_; }
  zqtc::allocator& allocator() const noexcept { return *allocator_; }

  // ---- Trace ----

  // For every entry in key order: the key, then ": ***" when the value is
  // masked, else ": " and the value as the trace prints encoded text, and a
  // line end; the stream is flushed after each line.
  void trace(zqtc::ostream& out) const;

 protected:
  // Stores `value` under `key` as it stands: replaces the value of an
  // existing entry or inserts a copy of both.
  void store(const EncodedString& key, const EncodedString& value);
  // The entry of `key` as stored, else null.
  const EncodedString* findExact(const EncodedString& key) const;
  // `name` as an ASCII key on this map's allocator: the upper-case rule
  // applied, after the alias replacement when `alias` is set; as given
  // with `raw`.
  EncodedString makeKey(const char* name, bool alias, bool raw) const;

 private:
  zqtc::allocator* allocator_;  // not owned; outlives the map
  Entries entries_;
  std::uint64_t revision_ = 0;
};

}  // namespace ORVEX
