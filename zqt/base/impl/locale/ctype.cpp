// The classification facets and their tables (zqt/base/ctype.h).
#include "zqt/base/ctype.h"

#include <array>
#include <cstdint>
#include <type_traits>

#include "zqt/base/allocator.h"

namespace zqtc {

namespace {

using mask = ctype_base::mask;

constexpr std::array<mask, 256> make_classic_table() {
  std::array<mask, 256> t{};
  for (int c = 0; c < 128; ++c) {
    mask m = 0;
    if (c < 32 || c == 127) m |= ctype_base::cntrl;
    if ((c >= 9 && c <= 13) || c == 32) m |= ctype_base::space;
    if (c >= 32 && c < 127) m |= ctype_base::print;
    if (c >= '0' && c <= '9') m |= ctype_base::digit | ctype_base::xdigit;
    if (c >= 'A' && c <= 'Z') m |= ctype_base::upper | ctype_base::alpha;
    if (c >= 'a' && c <= 'z') m |= ctype_base::lower | ctype_base::alpha;
    if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) m |= ctype_base::xdigit;
    if (c > 32 && c < 127 && (m & (ctype_base::digit | ctype_base::alpha)) == 0) {
      m |= ctype_base::punct;
    }
    t[c] = m;
  }
  return t;  // 128 to 255 belong to no class
}

constexpr std::array<std::uint32_t, 256> make_case_table(int from, int to) {
  std::array<std::uint32_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[c] = static_cast<std::uint32_t>(c >= from && c < from + 26 ? c - from + to : c);
  }
  return t;
}

constexpr std::array<mask, 256> kClassic = make_classic_table();
constexpr std::array<std::uint32_t, 256> kUpper = make_case_table('a', 'A');
constexpr std::array<std::uint32_t, 256> kLower = make_case_table('A', 'a');

static_assert(kClassic[9] == 0x5 && kClassic[' '] == 0x3 && kClassic['!'] == 0x82);
static_assert(kClassic['0'] == 0x142 && kClassic['A'] == 0x12a && kClassic['G'] == 0x2a);
static_assert(kClassic['a'] == 0x132 && kClassic['g'] == 0x32 && kClassic[127] == 0x4);

// The class of a 2-byte code: none from 256 up.
mask wide_class(char16_t c) noexcept { return c < 256 ? kClassic[c] : 0; }

// The class of each character of [first, last) into `masks`.
template <class CharT, class Classify>
const CharT* classify_range(const CharT* first, const CharT* last, mask* masks,
                            Classify classify) noexcept {
  for (; first != last; ++first) *masks++ = classify(*first);
  return last;
}

// The first position of [first, last) whose character has (`in`) or lacks a
// bit of m, or last.
template <class CharT, class Classify>
const CharT* scan(mask m, bool in, const CharT* first, const CharT* last,
                  Classify classify) noexcept {
  while (first != last && ((classify(*first) & m) != 0) != in) ++first;
  return first;
}

template <class CharT>
CharT map_case(const std::array<std::uint32_t, 256>& table, CharT c) noexcept {
  const auto code = static_cast<std::make_unsigned_t<CharT>>(c);
  return code < 256 ? static_cast<CharT>(table[code]) : c;
}

template <class CharT>
const CharT* map_case(const std::array<std::uint32_t, 256>& table, CharT* first,
                      const CharT* last) noexcept {
  for (; first != last; ++first) *first = map_case(table, *first);
  return last;
}

}  // namespace

const mask* ctype_base::classic_table() noexcept { return kClassic.data(); }

// ---- ctype<char> ----

ctype<char>::ctype(const mask* table, allocator* owner) noexcept
    : owner_(table != nullptr ? owner : nullptr),
      table_(table != nullptr ? table : kClassic.data()) {}

ctype<char>::~ctype() {
  if (owner_ != nullptr) allocator::deallocate(*owner_, const_cast<mask*>(table_));
}

const char* ctype<char>::is(const char* first, const char* last, mask* masks) const noexcept {
  return classify_range(first, last, masks, [this](char c) { return table_[code(c)]; });
}

const char* ctype<char>::scan_is(mask m, const char* first, const char* last) const noexcept {
  return scan(m, true, first, last, [this](char c) { return table_[code(c)]; });
}

const char* ctype<char>::scan_not(mask m, const char* first, const char* last) const noexcept {
  return scan(m, false, first, last, [this](char c) { return table_[code(c)]; });
}

const char* ctype<char>::do_toupper(char* first, const char* last) const {
  return map_case(kUpper, first, last);
}
char ctype<char>::do_toupper(char c) const { return map_case(kUpper, c); }
const char* ctype<char>::do_tolower(char* first, const char* last) const {
  return map_case(kLower, first, last);
}
char ctype<char>::do_tolower(char c) const { return map_case(kLower, c); }

// ---- ctype<char16_t> ----

ctype<char16_t>::~ctype() = default;

const char16_t* ctype<char16_t>::do_is(const char16_t* first, const char16_t* last,
                                       mask* masks) const {
  return classify_range(first, last, masks, wide_class);
}

bool ctype<char16_t>::do_is(mask m, char16_t c) const { return (wide_class(c) & m) != 0; }

const char16_t* ctype<char16_t>::do_scan_is(mask m, const char16_t* first,
                                            const char16_t* last) const {
  return scan(m, true, first, last, wide_class);
}

const char16_t* ctype<char16_t>::do_scan_not(mask m, const char16_t* first,
                                             const char16_t* last) const {
  return scan(m, false, first, last, wide_class);
}

const char16_t* ctype<char16_t>::do_toupper(char16_t* first, const char16_t* last) const {
  return map_case(kUpper, first, last);
}
char16_t ctype<char16_t>::do_toupper(char16_t c) const { return map_case(kUpper, c); }
const char16_t* ctype<char16_t>::do_tolower(char16_t* first, const char16_t* last) const {
  return map_case(kLower, first, last);
}
char16_t ctype<char16_t>::do_tolower(char16_t c) const { return map_case(kLower, c); }

}  // namespace zqtc
