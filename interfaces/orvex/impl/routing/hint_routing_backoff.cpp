#include "interfaces/orvex/impl/routing/hint_routing_backoff.h"

#include "basisclient/system/clock.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/properties/property_readers.h"

namespace ORVEX {

HintRoutingBackoff::HintRoutingBackoff(const ConnectProperties& properties, Clock clock) noexcept
    : clock_(clock != nullptr ? clock : &System::currentTimeMillis),
      minimum_(PropertyReaders::readUnsigned(properties, ConnectProperty::HINTROUTINGBACKOFFMIN)),
      maximum_(PropertyReaders::readUnsigned(properties, ConnectProperty::HINTROUTINGBACKOFFMAX)) {
  if (minimum_ > maximum_ || minimum_ < DEFAULT_MINIMUM_SECONDS ||
      maximum_ < DEFAULT_MINIMUM_SECONDS) {
    minimum_ = DEFAULT_MINIMUM_SECONDS;
    maximum_ = DEFAULT_MAXIMUM_SECONDS;
  }
}

void HintRoutingBackoff::onFailure() noexcept {
  lastFailure_ = clock_();
  if (interval_ == 0) {
    interval_ = minimum_;
  } else {
    interval_ = interval_ * 2 > maximum_ ? maximum_ : interval_ * 2;
  }
}

bool HintRoutingBackoff::isRetryAllowed() const noexcept {
  if (lastFailure_ == 0) return true;
  return clock_() - lastFailure_ > interval_ * 1000;
}

void HintRoutingBackoff::reset() noexcept {
  interval_ = 0;
  lastFailure_ = 0;
}

}  // namespace ORVEX
