#include "interfaces/orvex/orvex_connect_properties.h"

#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/properties/connect_property_check.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"

namespace {

// A copy of `source` on its allocator, or null when memory runs out.
ORVEX::ConnectProperties* copiedProperties(const ORVEX::ConnectProperties* source) noexcept {
  if (source == nullptr) return nullptr;
  try {
    return zqtc::new_object<ORVEX::ConnectProperties>(source->allocator(), *source,
                                                      source->allocator());
  } catch (const zqtc::exception& e) {
    e.caught();
  } catch (...) {
  }
  return nullptr;
}

void destroyProperties(ORVEX::ConnectProperties* p) noexcept {
  if (p == nullptr) return;
  zqtc::allocator& a = p->allocator();
  p->~ConnectProperties();
  zqtc::allocator::deallocate(a, p);
}

}  // namespace

ORVEX_ConnectProperties::ORVEX_ConnectProperties() noexcept {
  zqtc::allocator& a = zqtc::allocator::get_malloc_allocator();
  try {
    properties_ = zqtc::new_object<ORVEX::ConnectProperties>(a, a);
  } catch (const zqtc::exception& e) {
    e.caught();
  } catch (...) {
  }
}

ORVEX_ConnectProperties::ORVEX_ConnectProperties(const ORVEX_ConnectProperties& other) noexcept
    : properties_(copiedProperties(other.properties_)) {}

ORVEX_ConnectProperties& ORVEX_ConnectProperties::operator=(
    const ORVEX_ConnectProperties& other) noexcept {
  if (this == &other) return *this;
  destroyProperties(properties_);
  properties_ = copiedProperties(other.properties_);
  return *this;
}

ORVEX_ConnectProperties::~ORVEX_ConnectProperties() { destroyProperties(properties_); }

ORVEX_ConnectProperties::Check ORVEX_ConnectProperties::check(const char* name, const char* value,
                                                              const char** expected) noexcept {
  namespace C = ORVEX::ConnectPropertyCheck;
  if (expected != nullptr) *expected = C::expectedValueOf(name);
  switch (C::check(name, value)) {
    case C::Verdict::Accepted:
      return Check::Accepted;
    case C::Verdict::UnknownName:
      return Check::UnknownName;
    case C::Verdict::UnreadableValue:
      break;
  }
  return Check::UnreadableValue;
}

void ORVEX_ConnectProperties::setProperty(const char* name, const char* value) noexcept {
  if (properties_ == nullptr || name == nullptr) return;
  try {
    properties_->setProperty(name, value);
  } catch (const zqtc::exception& e) {
    e.caught();
  }
}

const char* ORVEX_ConnectProperties::getProperty(const char* name,
                                                 const char* defaultValue) const noexcept {
  if (properties_ == nullptr || name == nullptr) return defaultValue;
  try {
    return properties_->getProperty(name, defaultValue);
  } catch (const zqtc::exception& e) {
    e.caught();
  }
  return defaultValue;
}

void ORVEX_ConnectProperties::eraseProperty(const char* name) noexcept {
  if (properties_ == nullptr || name == nullptr) return;
  try {
    properties_->eraseProperty(name);
  } catch (const zqtc::exception& e) {
    e.caught();
  }
}
