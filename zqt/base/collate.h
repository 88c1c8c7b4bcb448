// Collation facets of the neutral locale (zqt/base/locale.h):
// zqtc::collate<char> (id 1) and zqtc::collate<char16_t> (id 14).
//
// Text sorts in plain code order: characters compare as unsigned codes (8
// or 16 bits), a shorter text before every longer one it starts. The
// transformed key of a text is the text itself. Every range operation reads
// exactly [first, last). The facets hold nothing and may be used from any
// thread.
#pragma once

#include <cstdint>
#include <type_traits>

#include "zqt/base/allocator.h"
#include "zqt/base/locale.h"
#include "zqt/base/string.h"

namespace zqtc {

template <class CharT>
class collate : public locale::facet {
  static_assert(std::is_same_v<CharT, char> || std::is_same_v<CharT, char16_t>);

 public:
  using char_type = CharT;
  using string_type = basic_string<CharT>;
  static constexpr std::uint64_t id = std::is_same_v<CharT, char> ? 1 : 14;

  collate() noexcept = default;
  ~collate() override;

  // -1, 0 or 1 as [lo1, hi1) sorts before, equal to or after [lo2, hi2).
  int compare(const CharT* lo1, const CharT* hi1, const CharT* lo2, const CharT* hi2) const {
    return do_compare(lo1, hi1, lo2, hi2);
  }
  // A copy of [lo, hi) on `a`: the key that sorts as the text does. Raises
  // what the string raises when it cannot be allocated.
  string_type transform(const CharT* lo, const CharT* hi,
                        allocator& a = allocator::get_default()) const {
    return do_transform(lo, hi, a);
  }
  // h = h * 5 + code for each character, from 0, with 32-bit wrap-around.
  std::int32_t hash(const CharT* lo, const CharT* hi) const { return do_hash(lo, hi); }

 protected:
  virtual int do_compare(const CharT* lo1, const CharT* hi1, const CharT* lo2,
                         const CharT* hi2) const;
  virtual string_type do_transform(const CharT* lo, const CharT* hi, allocator& a) const;
  virtual std::int32_t do_hash(const CharT* lo, const CharT* hi) const;
};

extern template class collate<char>;
extern template class collate<char16_t>;

}  // namespace zqtc
