// The parameter record: the metadata of one parameter of a prepared
// statement (ParameterMetaData) and the application's binding of it
// (Parameter), as far as the translators read them. The prepared statement
// fills both; a Parameter lends the application's buffers.
//
// Row addressing (valueAt, indicatorAt): row-wise binding (rowSize > 0)
// steps by the row size; column-wise binding by getBytesLength(); with
// address binding the data holds per-row value addresses: an array of them
// column-wise, one in each row (at data + row x rowSize) row-wise.
#pragma once

#include <cstdint>
#include <cstring>

#include "interfaces/orvex/impl/trace/host_type_size.h"
#include "interfaces/orvex/impl/translators/column_cipher.h"

namespace ORVEX::Conversion {

// The parameter modes of the metadata.
inline constexpr std::uint8_t PARAMETER_MODE_IN = 1;
inline constexpr std::uint8_t PARAMETER_MODE_INOUT = 2;
inline constexpr std::uint8_t PARAMETER_MODE_OUT = 4;

struct ParameterMetaData {
  std::uint8_t typeCode = 0;   // ORVEX_SQLType
  std::int32_t length = 0;     // declared length (precision); negative: none
  std::int32_t fraction = -1;  // declared scale; negative: none
  std::uint8_t mode = PARAMETER_MODE_IN;
  bool nullable = true;
  // The column's cipher when it is encrypted on the client, else null.
  ClientEncryption::ColumnCipherRef cipher;
};

struct Parameter {
  std::int32_t hostType = 0;                // ORVEX_HostType
  void* data = nullptr;                     // the bound buffer (or the address array)
  std::int64_t* lengthIndicator = nullptr;  // the indicator array; null when none
  std::int64_t bufferLength = 0;            // bound buffer length in bytes
  bool addressBinding = false;              // data is an array of per-row addresses
  bool terminate = false;                   // the buffer holds a zero-terminated string
  std::int32_t numericScale = 32767;        // NUMERIC: 32767 means the struct's own scale

  // The byte length of one bound host variable: the size of a fixed-size
  // host type (trace/host_type_size.h); the bound buffer length for the
  // character, binary, DECFLOAT and BRISC stream host types; for DECIMAL
  // (P + 2) / 2 when the buffer length holds the word 0x4000PPSS, else the
  // buffer length; -1 for every other host type.
  std::int64_t getBytesLength() const noexcept;
  // (getBytesLength of the host types without a fixed size.)
  std::int64_t variableBytesLength() const noexcept;
  // The value of row `row` (0-based) and its indicator (null when none).
  void* valueAt(std::int64_t row, std::int64_t rowSize) const noexcept;
  std::int64_t* indicatorAt(std::int64_t row, std::int64_t rowSize) const noexcept;
};

// (Inline: every value of every row of an execution passes here.)
inline std::int64_t Parameter::getBytesLength() const noexcept {
  if (const std::int64_t size = fixedHostTypeSize(hostType); size != 0) return size;
  return variableBytesLength();
}

inline void* Parameter::valueAt(std::int64_t row, std::int64_t rowSize) const noexcept {
  if (data == nullptr) return nullptr;
  if (addressBinding) {
    // Row-wise, each row holds its value's address at the same offset.
    if (rowSize > 0) {
      void* address = nullptr;
      std::memcpy(&address, static_cast<std::uint8_t*>(data) + row * rowSize, sizeof address);
      return address;
    }
    return static_cast<void**>(data)[row];
  }
  const std::int64_t step = rowSize > 0 ? rowSize : getBytesLength();
  return static_cast<std::uint8_t*>(data) + row * step;
}

inline std::int64_t* Parameter::indicatorAt(std::int64_t row, std::int64_t rowSize) const noexcept {
  if (lengthIndicator == nullptr) return nullptr;
  if (rowSize > 0 && !addressBinding) {
    return reinterpret_cast<std::int64_t*>(reinterpret_cast<std::uint8_t*>(lengthIndicator) +
                                           row * rowSize);
  }
  return lengthIndicator + row;
}

}  // namespace ORVEX::Conversion
