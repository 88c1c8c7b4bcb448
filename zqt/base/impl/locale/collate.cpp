// The collation facets (zqt/base/collate.h).
#include "zqt/base/collate.h"

#include <cstdint>

namespace zqtc {

namespace {

// The unsigned code of a character.
inline std::uint32_t code(char c) noexcept { return static_cast<unsigned char>(c); }
inline std::uint32_t code(char16_t c) noexcept { return c; }

}  // namespace

template <class CharT>
collate<CharT>::~collate() = default;

template <class CharT>
int collate<CharT>::do_compare(const CharT* lo1, const CharT* hi1, const CharT* lo2,
                               const CharT* hi2) const {
  for (; lo1 != hi1 && lo2 != hi2; ++lo1, ++lo2) {
    if (*lo1 != *lo2) return code(*lo1) < code(*lo2) ? -1 : 1;
  }
  if (lo2 == hi2) return lo1 != hi1 ? 1 : 0;
  return -1;
}

template <class CharT>
typename collate<CharT>::string_type collate<CharT>::do_transform(const CharT* lo, const CharT* hi,
                                                                  allocator& a) const {
  return string_type(lo, hi, a);
}

template <class CharT>
std::int32_t collate<CharT>::do_hash(const CharT* lo, const CharT* hi) const {
  std::uint32_t h = 0;
  for (; lo != hi; ++lo) h = h * 5 + code(*lo);
  return static_cast<std::int32_t>(h);
}

template class collate<char>;
template class collate<char16_t>;

}  // namespace zqtc
