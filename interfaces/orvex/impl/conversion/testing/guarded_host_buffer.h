// A host buffer of a given length inside guard bytes, for tests that a
// converter writes only inside the buffer length: the bytes before and
// behind the buffer, and the buffer's bytes that a test expects untouched,
// keep the fill pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/conversion/conversion_records.h"

namespace ORVEX::Conversion::testing {

class GuardedHostBuffer {
 public:
  static constexpr std::size_t GUARD = 32;
  static constexpr std::uint8_t FILL = 0xA5;

  explicit GuardedHostBuffer(std::size_t length)
      : length_(length), bytes_(length + 2 * GUARD, FILL) {}

  std::uint8_t* data() noexcept { return bytes_.data() + GUARD; }
  std::size_t length() const noexcept { return length_; }

  // A host variable over the buffer with the indicator of this object
  // (preset to `indicator`), or without indicator.
  HostVariable variable(std::int64_t indicator = 0x5A5A5A5A) {
    indicator_ = indicator;
    return {data(), static_cast<std::int64_t>(length_), &indicator_};
  }
  HostVariable variableWithoutIndicator() {
    return {data(), static_cast<std::int64_t>(length_), nullptr};
  }
  std::int64_t indicator() const noexcept { return indicator_; }

  // True when no byte outside the buffer changed.
  bool guardsIntact() const {
    for (std::size_t i = 0; i < GUARD; ++i) {
      if (bytes_[i] != FILL || bytes_[GUARD + length_ + i] != FILL) return false;
    }
    return true;
  }
  // The first `n` bytes of the buffer.
  std::vector<std::uint8_t> bytes(std::size_t n) const {
    return {bytes_.begin() + GUARD, bytes_.begin() + static_cast<std::ptrdiff_t>(GUARD + n)};
  }
  std::string text(std::size_t n) const {
    return {bytes_.begin() + GUARD, bytes_.begin() + static_cast<std::ptrdiff_t>(GUARD + n)};
  }
  // True when the buffer's bytes from `from` on still hold the fill.
  bool untouchedFrom(std::size_t from) const {
    for (std::size_t i = from; i < length_; ++i) {
      if (bytes_[GUARD + i] != FILL) return false;
    }
    return true;
  }

 private:
  std::size_t length_;
  std::vector<std::uint8_t> bytes_;
  std::int64_t indicator_ = 0;
};

}  // namespace ORVEX::Conversion::testing
