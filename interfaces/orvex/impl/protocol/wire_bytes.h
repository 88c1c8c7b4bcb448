// Fixed-width integers in the byte order of the wire protocol.
//
// Every multi-byte field of a packet is little-endian. These helpers load and
// store them through memcpy, so they never depend on the host's byte order or
// on the alignment of the address; the `Swapped` forms read the other byte
// order (a packet view whose byte-order flag is not 1). They read or write
// exactly the field's width at `p`: the caller has checked that those bytes
// lie inside the buffer.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace Communication::Protocol {

namespace impl {

inline std::uint16_t byteSwap(std::uint16_t v) noexcept { return __builtin_bswap16(v); }
inline std::uint32_t byteSwap(std::uint32_t v) noexcept { return __builtin_bswap32(v); }
inline std::uint64_t byteSwap(std::uint64_t v) noexcept { return __builtin_bswap64(v); }

template <class T>
inline T loadRaw(const std::uint8_t* p) noexcept {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The host value of a little-endian field (`swapped`: of a big-endian one).
template <class T>
inline T fromWire(T v, bool swapped) noexcept {
  const bool hostIsLittle = std::endian::native == std::endian::little;
  return hostIsLittle != swapped ? v : byteSwap(v);
}

}  // namespace impl

inline std::uint8_t loadUInt8(const std::uint8_t* p) noexcept { return *p; }
inline std::int8_t loadInt8(const std::uint8_t* p) noexcept { return static_cast<std::int8_t>(*p); }

inline std::uint16_t loadUInt16(const std::uint8_t* p, bool swapped = false) noexcept {
  return impl::fromWire(impl::loadRaw<std::uint16_t>(p), swapped);
}
inline std::uint32_t loadUInt32(const std::uint8_t* p, bool swapped = false) noexcept {
  return impl::fromWire(impl::loadRaw<std::uint32_t>(p), swapped);
}
inline std::uint64_t loadUInt64(const std::uint8_t* p, bool swapped = false) noexcept {
  return impl::fromWire(impl::loadRaw<std::uint64_t>(p), swapped);
}
inline std::int16_t loadInt16(const std::uint8_t* p, bool swapped = false) noexcept {
  return static_cast<std::int16_t>(loadUInt16(p, swapped));
}
inline std::int32_t loadInt32(const std::uint8_t* p, bool swapped = false) noexcept {
  return static_cast<std::int32_t>(loadUInt32(p, swapped));
}
inline std::int64_t loadInt64(const std::uint8_t* p, bool swapped = false) noexcept {
  return static_cast<std::int64_t>(loadUInt64(p, swapped));
}
inline double loadDouble(const std::uint8_t* p) noexcept {
  return std::bit_cast<double>(loadUInt64(p));
}

inline void storeUInt8(std::uint8_t* p, std::uint8_t v) noexcept { *p = v; }
inline void storeUInt16(std::uint8_t* p, std::uint16_t v) noexcept {
  v = impl::fromWire(v, false);
  std::memcpy(p, &v, sizeof v);
}
inline void storeUInt32(std::uint8_t* p, std::uint32_t v) noexcept {
  v = impl::fromWire(v, false);
  std::memcpy(p, &v, sizeof v);
}
inline void storeUInt64(std::uint8_t* p, std::uint64_t v) noexcept {
  v = impl::fromWire(v, false);
  std::memcpy(p, &v, sizeof v);
}
inline void storeInt16(std::uint8_t* p, std::int16_t v) noexcept {
  storeUInt16(p, static_cast<std::uint16_t>(v));
}
inline void storeInt32(std::uint8_t* p, std::int32_t v) noexcept {
  storeUInt32(p, static_cast<std::uint32_t>(v));
}
inline void storeInt64(std::uint8_t* p, std::int64_t v) noexcept {
  storeUInt64(p, static_cast<std::uint64_t>(v));
}
inline void storeDouble(std::uint8_t* p, double v) noexcept {
  storeUInt64(p, std::bit_cast<std::uint64_t>(v));
}

}  // namespace Communication::Protocol
