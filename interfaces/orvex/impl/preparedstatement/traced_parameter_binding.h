// ORVEX::TracedParameterBinding: a bound parameter of a prepared statement
// as the binding trace reads it (trace/parameter_trace.h), for the SQL
// trace lines of bindParameter, of the execution's input values and of
// getObject's output values. It lends the binding, which outlives it.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/trace/parameter_trace.h"
#include "interfaces/orvex/impl/translators/parameter.h"
#include "interfaces/orvex/string_encoding_type.h"

namespace ORVEX {

class TracedParameterBinding final : public TracedParameter {
 public:
  explicit TracedParameterBinding(const Conversion::Parameter& binding) noexcept
      : binding_(&binding) {}

  std::int32_t hostType() const noexcept override { return binding_->hostType; }
  const void* data() const noexcept override { return binding_->data; }
  const std::int64_t* indicators() const noexcept override { return binding_->lengthIndicator; }
  bool isAddressBound() const noexcept override { return binding_->addressBinding; }
  bool isTerminated() const noexcept override { return binding_->terminate; }
  const void* position() const noexcept override { return nullptr; }
  std::int64_t getBytesLength() const noexcept override { return binding_->getBytesLength(); }
  // The length the indicator gives: a byte count as it stands; for a
  // zero-terminated value (-3) the bytes before its terminator, searched
  // within the buffer length when there is one; else (no indicator, or
  // one that gives no length) the byte length.
  std::int64_t getDataLength(std::int64_t, std::int64_t, const std::int64_t* indicator,
                             const void* value) const noexcept override {
    if (indicator == nullptr || value == nullptr) return getBytesLength();
    if (*indicator >= 0) return *indicator;
    if (*indicator != TERMINATED) return getBytesLength();
    return terminatedLength(value);
  }

 private:
  static constexpr std::int64_t TERMINATED = -3;

  std::int64_t terminatedLength(const void* value) const noexcept {
    const std::int32_t width = characterUnitSize(characterHostEncoding(binding_->hostType));
    const std::int64_t limit = binding_->bufferLength > 0 ? binding_->bufferLength : INT64_MAX;
    const auto* bytes = static_cast<const std::uint8_t*>(value);
    std::int64_t at = 0;
    for (; at + width <= limit; at += width) {
      bool zero = true;
      for (std::int32_t i = 0; i < width; ++i) zero = zero && bytes[at + i] == 0;
      if (zero) return at;
    }
    return at;
  }
  const Conversion::Parameter* binding_;  // not owned
};

}  // namespace ORVEX
