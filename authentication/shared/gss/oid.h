// Authentication::GSS::Oid: one object identifier of the GSS object model
// (mechanisms and name types), kept as the DER content octets without tag
// and length: Kerberos 5, 1.2.840.113554.1.2.2, is the 9 bytes
// 2a 86 48 86 f7 12 01 02 02. An identifier of length 0 is empty; an empty
// identifier equals nothing, not even another empty one.
//
// Dotted text to bytes: decimal numbers separated by dots, read up to the
// first character after a number that is not a dot; the first number 0 or
// 1 and the second at most 39 (else, and with fewer than two numbers, the
// identifier is empty); the first byte 40 * first + second, every further
// number base 128, most significant group first, bit 0x80 on all but its
// last byte. Bytes to dotted text: the first byte gives "0.", "1." or "2."
// and the rest below 40, 80 or 120 (120 or more: empty text), then each
// base-128 number as "." and its value.
//
// An OidList is a shared, reference-counted list of identifiers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/allocator.h"
#include "zqt/base/smartptr_handle.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace Authentication::GSS {

class Oid {
 public:
  explicit Oid(zqtc::allocator& a) noexcept : bytes_(a) {}
  // From the content octets.
  Oid(zqtc::allocator& a, const void* bytes, std::uint32_t length);
  // From dotted text, zero-terminated or of `length` characters.
  Oid(zqtc::allocator& a, const char* dotted);
  Oid(zqtc::allocator& a, const char* dotted, std::size_t length);
  Oid(const Oid& other) = default;
  Oid& operator=(const Oid& other) = default;
  virtual ~Oid() = default;

  bool empty() const noexcept { return bytes_.empty(); }
  std::uint32_t length() const noexcept { return static_cast<std::uint32_t>(bytes_.size()); }
  const std::uint8_t* bytes() const noexcept {
    return reinterpret_cast<const std::uint8_t*>(bytes_.data());
  }

  // Same length and bytes; false when either is empty.
  bool operator==(const Oid& other) const noexcept;
  // The text parsed as dotted text, compared as above.
  bool equalsDotted(const char* dotted) const;

  void getDottedText(zqtc::string& out) const;
  // The registered display name of the identifier, else its dotted text.
  void getDisplayText(zqtc::string& out) const;

 private:
  void parse(const char* dotted, std::size_t length);

  zqtc::string bytes_;  // the content octets
};

class OidList : public zqtc::allocated_refcounted {
 public:
  explicit OidList(zqtc::allocator& a) noexcept : zqtc::allocated_refcounted(a), oids_(a) {}
  zqtc::vector<Oid>& oids() noexcept { return oids_; }
  const zqtc::vector<Oid>& oids() const noexcept { return oids_; }
  // Whether an identifier equal to `oid` is in the list.
  bool contains(const Oid& oid) const noexcept;

 private:
  zqtc::vector<Oid> oids_;
};

using OidListHandle = zqtc::smartptr_handle<OidList>;

// Whether `oid` is in `list` (null or empty: false).
bool isInList(const Oid& oid, const OidList* list) noexcept;

// A new empty list on `a`; empty (with the Error trace "Out of memory: ")
// when memory runs out.
OidListHandle createOidList(zqtc::allocator& a);

// The dotted texts this system names.
inline constexpr const char* kKerberos5Text = "1.2.840.113554.1.2.2";
inline constexpr const char* kKerberosPrincipalNameText = "1.2.840.113554.1.2.2.1";

}  // namespace Authentication::GSS
