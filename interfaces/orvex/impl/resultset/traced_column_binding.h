// ORVEX::TracedColumnBinding: a column binding (or the host variable of a
// row set read) as the binding trace reads it (trace/parameter_trace.h):
// the SQL trace lines of bindColumn, of the row fill and of getObject.
// It lends the binding, which outlives it.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/resultset/column_binding.h"
#include "interfaces/orvex/impl/trace/parameter_trace.h"

namespace ORVEX {

class TracedColumnBinding final : public TracedParameter {
 public:
  explicit TracedColumnBinding(ColumnBinding& binding) noexcept : binding_(&binding) {}

  std::int32_t hostType() const noexcept override { return binding_->parameter.hostType; }
  const void* data() const noexcept override { return binding_->parameter.data; }
  const std::int64_t* indicators() const noexcept override {
    return binding_->parameter.lengthIndicator;
  }
  bool isAddressBound() const noexcept override { return binding_->parameter.addressBinding; }
  bool isTerminated() const noexcept override { return binding_->parameter.terminate; }
  const void* position() const noexcept override { return binding_->positionIndicator; }
  std::int64_t getBytesLength() const noexcept override { return binding_->byteLength(); }
  // An output value's length is what its indicator received (the full
  // length; the trace cuts it to the buffer); without one, or for NULL,
  // the byte length.
  std::int64_t getDataLength(std::int64_t, std::int64_t, const std::int64_t* indicator,
                             const void*) const noexcept override {
    return indicator != nullptr && *indicator >= 0 ? *indicator : binding_->byteLength();
  }

 private:
  ColumnBinding* binding_;  // not owned
};

}  // namespace ORVEX
