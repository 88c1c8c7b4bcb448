// The connect-property map: normalised names, values of any encoding,
// typed reading and the masked trace.
#include "interfaces/orvex/impl/properties/connect_properties.h"

#include <cstring>

#include "interfaces/orvex/impl/properties/property_masking.h"
#include "interfaces/orvex/impl/properties/property_names.h"
#include "interfaces/orvex/impl/trace/text_printers.h"
#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

bool isNullOrEmpty(const char* name) noexcept { return name == nullptr || *name == 0; }

}  // namespace

ConnectProperties::ConnectProperties(zqtc::allocator& allocator) noexcept
    : allocator_(&allocator), entries_(allocator) {}

ConnectProperties::ConnectProperties(const ConnectProperties& other)
    : ConnectProperties(other, *other.allocator_) {}

ConnectProperties::ConnectProperties(const ConnectProperties& other, zqtc::allocator& allocator)
    : PropertyMap(other), allocator_(&allocator), entries_(other.entries_, allocator) {}

ConnectProperties& ConnectProperties::operator=(const ConnectProperties& other) {
  entries_ = other.entries_;  // copies onto this map's allocator, unchanged on failure
  ++revision_;
  return *this;
}

ConnectProperties::~ConnectProperties() = default;

EncodedString ConnectProperties::makeKey(const char* name, bool alias, bool raw) const {
  if (raw) return EncodedString(name, ORVEX_StringEncodingType::Ascii, *allocator_);
  if (alias) {
    if (const char* canonical = PropertyNames::canonicalNameOf(name)) name = canonical;
  }
  zqtc::string normalised(*allocator_);
  PropertyNames::appendUpperCased(normalised, name);
  return EncodedString(normalised.data(), static_cast<std::int64_t>(normalised.size()),
                       ORVEX_StringEncodingType::Ascii, *allocator_);
}

const EncodedString* ConnectProperties::findExact(const EncodedString& key) const {
  const auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

const EncodedString* ConnectProperties::findValue(const char* name, bool raw) const {
  if (isNullOrEmpty(name)) return nullptr;
  if (const EncodedString* value = findExact(makeKey(name, false, raw))) return value;
  if (raw) return nullptr;
  const char* canonical = PropertyNames::canonicalNameOf(name);
  return canonical == nullptr ? nullptr : findExact(makeKey(canonical, false, false));
}

const char* ConnectProperties::getProperty(const char* name, const char* defaultValue,
                                           bool raw) const {
  const EncodedString* value = findValue(name, raw);
  if (value == nullptr) return defaultValue;
  return value->isEmpty() ? nullptr : value->buffer();
}

const char* ConnectProperties::getProperty(const char* name, const char* defaultValue) const {
  return getProperty(name, defaultValue, false);
}

void ConnectProperties::setProperty(const char* name, const char* value) {
  setProperty(name, value, ORVEX_StringEncodingType::Ascii, false);
}

void ConnectProperties::setProperty(const char* name, const void* text, Encoding encoding,
                                    bool raw) {
  if (isNullOrEmpty(name)) return;
  setProperty(name, text, EncodedString::NTS, encoding, raw);
}

void ConnectProperties::setProperty(const char* name, const void* data, std::int64_t byteLength,
                                    Encoding encoding, bool raw) {
  if (isNullOrEmpty(name)) return;
  EncodedString value(encoding, *allocator_);
  if (data != nullptr) value.set(data, byteLength, encoding);
  store(makeKey(name, true, raw), value);
}

void ConnectProperties::store(const EncodedString& key, const EncodedString& value) {
  const auto found = entries_.find(key);
  if (found == entries_.end()) {
    entries_.try_emplace(key, value);
    ++revision_;
    return;
  }
  EncodedString& stored = found->second;
  if (value.isNull()) {
    stored.set(nullptr, 0, value.encoding());
  } else {
    stored.set(value.buffer(), value.byteLength(), value.encoding());
  }
  ++revision_;
}

void ConnectProperties::eraseProperty(const char* name) {
  if (isNullOrEmpty(name)) return;
  if (entries_.erase(makeKey(name, false, false)) != 0) ++revision_;
}

bool ConnectProperties::containsProperty(const char* name, bool raw) const {
  if (isNullOrEmpty(name)) return false;
  return findExact(makeKey(name, false, raw)) != nullptr;
}

void ConnectProperties::trace(zqtc::ostream& out) const {
  for (const auto& [key, value] : entries_) {
    printEncodedString(out, key);
    if (PropertyMasking::isMasked(key, value)) {
      out << ": ***";
    } else {
      out << ": ";
      printEncodedString(out, value);
    }
    out << '\n';
    out.flush();
  }
}

}  // namespace ORVEX
