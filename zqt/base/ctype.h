// Character classification facets of the neutral locale (zqt/base/locale.h):
// zqtc::ctype<char> (id 2) and zqtc::ctype<char16_t> (id 15).
//
// Classification is 7-bit: one fixed table describes the codes 0 to 127;
// codes 128 to 255, and 2-byte codes from 256 up, belong to no class. Case
// mapping changes only the ASCII letters. Every range operation reads
// exactly [first, last).
#pragma once

#include <cstdint>

#include "zqt/base/locale.h"

namespace zqtc {

class allocator;

// The class bits of a character.
class ctype_base {
 public:
  using mask = std::uint16_t;
  static constexpr mask space = 0x1;
  static constexpr mask print = 0x2;
  static constexpr mask cntrl = 0x4;
  static constexpr mask upper = 0x8;
  static constexpr mask lower = 0x10;
  static constexpr mask alpha = 0x20;
  static constexpr mask digit = 0x40;
  static constexpr mask punct = 0x80;
  static constexpr mask xdigit = 0x100;

  // The built-in table of 256 masks, indexed by the unsigned character code.
  static const mask* classic_table() noexcept;
};

template <class CharT>
class ctype;

template <>
class ctype<char> : public locale::facet, public ctype_base {
 public:
  using char_type = char;
  static constexpr std::uint64_t id = 2;

  // Classification by `table` (256 masks), or by the built-in table when it
  // is null. A non-null `owner` owns the table and takes it back when the
  // facet is destroyed; the neutral locale uses the built-in table, owned by
  // nobody.
  explicit ctype(const mask* table = nullptr, allocator* owner = nullptr) noexcept;
  ~ctype() override;

  // True when the class of c has a bit of m.
  bool is(mask m, char c) const noexcept { return (table_[code(c)] & m) != 0; }
  // Stores the class of each character of [first, last) in `masks`.
  const char* is(const char* first, const char* last, mask* masks) const noexcept;
  // The first position of [first, last) whose character is (is not) in m, or
  // last.
  const char* scan_is(mask m, const char* first, const char* last) const noexcept;
  const char* scan_not(mask m, const char* first, const char* last) const noexcept;

  char toupper(char c) const { return do_toupper(c); }
  // Converts [first, last) in place; returns last.
  const char* toupper(char* first, const char* last) const { return do_toupper(first, last); }
  char tolower(char c) const { return do_tolower(c); }
  const char* tolower(char* first, const char* last) const { return do_tolower(first, last); }

  char widen(char c) const noexcept { return c; }

  // The classification table in use.
  const mask* table() const noexcept { return table_; }

 protected:
  virtual const char* do_toupper(char* first, const char* last) const;
  virtual char do_toupper(char c) const;
  virtual const char* do_tolower(char* first, const char* last) const;
  virtual char do_tolower(char c) const;

 private:
  static unsigned code(char c) noexcept { return static_cast<unsigned char>(c); }

  allocator* owner_;   // owns table_ when not null
  const mask* table_;  // 256 masks
};

template <>
class ctype<char16_t> : public locale::facet, public ctype_base {
 public:
  using char_type = char16_t;
  static constexpr std::uint64_t id = 15;

  ctype() noexcept = default;
  ~ctype() override;

  bool is(mask m, char16_t c) const { return do_is(m, c); }
  const char16_t* is(const char16_t* first, const char16_t* last, mask* masks) const {
    return do_is(first, last, masks);
  }
  const char16_t* scan_is(mask m, const char16_t* first, const char16_t* last) const {
    return do_scan_is(m, first, last);
  }
  const char16_t* scan_not(mask m, const char16_t* first, const char16_t* last) const {
    return do_scan_not(m, first, last);
  }
  char16_t toupper(char16_t c) const { return do_toupper(c); }
  const char16_t* toupper(char16_t* first, const char16_t* last) const {
    return do_toupper(first, last);
  }
  char16_t tolower(char16_t c) const { return do_tolower(c); }
  const char16_t* tolower(char16_t* first, const char16_t* last) const {
    return do_tolower(first, last);
  }

  // Zero-extends a single-byte character.
  char16_t widen(char c) const noexcept { return static_cast<unsigned char>(c); }

 protected:
  virtual const char16_t* do_is(const char16_t* first, const char16_t* last, mask* masks) const;
  virtual bool do_is(mask m, char16_t c) const;
  virtual const char16_t* do_scan_is(mask m, const char16_t* first, const char16_t* last) const;
  virtual const char16_t* do_scan_not(mask m, const char16_t* first, const char16_t* last) const;
  virtual const char16_t* do_toupper(char16_t* first, const char16_t* last) const;
  virtual char16_t do_toupper(char16_t c) const;
  virtual const char16_t* do_tolower(char16_t* first, const char16_t* last) const;
  virtual char16_t do_tolower(char16_t c) const;
};

}  // namespace zqtc
