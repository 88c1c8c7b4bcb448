// ORVEX::PropertyMap: the name/value map through which the client runtime
// reads its configuration (connect properties, trace options, client
// information). The client runtime names it Runtime::PropertyMap.
//
// Names and values are zero-terminated texts. A map decides itself how it
// spells names (ConnectProperties upper-cases them) and in which encoding
// it hands out values. A map has no lock: its owner serialises access.
#pragma once

namespace ORVEX {

class PropertyMap {
 public:
  virtual ~PropertyMap() = default;

  // The value of `name`; `defaultValue` when there is none. The text
  // belongs to the map and stays valid until the entry changes.
  virtual const char* getProperty(const char* name, const char* defaultValue) const = 0;
  // Stores the ASCII text `value` (null: an empty value) under `name`.
  virtual void setProperty(const char* name, const char* value) = 0;
  // Removes the entry of `name`, when there is one.
  virtual void eraseProperty(const char* name) = 0;

 protected:
  PropertyMap() = default;
  PropertyMap(const PropertyMap&) = default;
  PropertyMap& operator=(const PropertyMap&) = default;
};

}  // namespace ORVEX
