// The application's bound host variable of one key parameter, as the
// partition-key normalisers read it: a view of the parameter's binding
// (host type, data, length indicators, buffer length, element size, address
// binding, zero-termination), lent by the prepared statement for one
// evaluation and never owned here.
//
// Row addressing (rows count from 0; a row size of 0 is column-wise
// binding, else the byte stride of row-wise binding):
// * value: without address binding at data + row x row size, column-wise at
//   data + row x element size; with address binding the 8-byte slot at
//   data + row x row size (column-wise: + row x 8) holds the value's address;
// * length indicator: the int64 at indicators + row x row size (column-wise:
//   + row x 8); none without an indicator array.
#pragma once

#include <cstdint>
#include <cstring>

namespace ORVEX {

struct KeyBinding {
  std::int32_t hostType = 0;                // ORVEX_HostType; 0: not bound
  const void* data = nullptr;               // the bound buffer or the address array
  const std::int64_t* indicators = nullptr;  // the indicator array; null when none
  std::int64_t bufferLength = 0;            // bytes of one bound buffer
  std::int64_t elementSize = 0;             // column-wise stride of the values
  bool addressBinding = false;              // data holds one value address per row
  bool terminate = false;                   // character data without indicator ends at a zero

  const std::uint8_t* valueAt(std::uint64_t row, std::uint64_t rowSize) const noexcept {
    const auto* base = static_cast<const std::uint8_t*>(data);
    if (base == nullptr) return nullptr;
    if (addressBinding) {
      const void* address = nullptr;
      std::memcpy(&address, base + row * (rowSize != 0 ? rowSize : sizeof(void*)),
                  sizeof address);
      return static_cast<const std::uint8_t*>(address);
    }
    return base + row * (rowSize != 0 ? rowSize : static_cast<std::uint64_t>(elementSize));
  }
  // The row's indicator into `value`; false when no indicator array is
  // bound. Row-wise indicators need not be aligned.
  bool readIndicator(std::uint64_t row, std::uint64_t rowSize, std::int64_t& value) const noexcept {
    if (indicators == nullptr) return false;
    const auto* at = reinterpret_cast<const std::uint8_t*>(indicators) +
                     row * (rowSize != 0 ? rowSize : sizeof(std::int64_t));
    std::memcpy(&value, at, sizeof value);
    return true;
  }
};

// The scale of a column whose scale is not fixed.
inline constexpr std::int32_t KEY_FLOATING_SCALE = 32767;

// The precision and scale of a key parameter's column.
struct KeyColumn {
  std::int32_t precision = 0;
  std::int32_t scale = KEY_FLOATING_SCALE;
};

}  // namespace ORVEX
