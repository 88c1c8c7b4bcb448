// ORVEX::PropertyPresence: whether one named entry exists in a connect
// property map, looked up by name only after the map has changed.
//
// A request path that asks the same map about the same name on every
// request pays for no name normalisation while the map stays unchanged:
// the finding is kept with the map's revision (ConnectProperties::revision)
// and reused while the revision matches. The remembered finding is one
// atomic word, so readers that share the map (each under the map owner's
// rule for reading) may ask at the same time.
#pragma once

#include <atomic>
#include <cstdint>

#include "interfaces/orvex/impl/properties/connect_properties.h"

namespace ORVEX {

class PropertyPresence {
 public:
  // `name` is not owned and must outlive this object (a literal).
  explicit PropertyPresence(const char* name) noexcept : name_(name) {}
  PropertyPresence(const PropertyPresence&) = delete;
  PropertyPresence& operator=(const PropertyPresence&) = delete;

  // map.containsProperty(name); the map is searched only when its revision
  // differs from the one of the last search.
  bool in(const ConnectProperties& map) const;

 private:
  static constexpr std::uint64_t NOTHING_KNOWN = ~std::uint64_t{0};

  const char* name_;
  // The revision of the last search shifted left once, its finding in the
  // lowest bit; NOTHING_KNOWN before the first search.
  mutable std::atomic<std::uint64_t> known_{NOTHING_KNOWN};
};

}  // namespace ORVEX
