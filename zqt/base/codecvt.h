// Code conversion facets of the neutral locale (zqt/base/locale.h), each
// with a 32-bit integer conversion state that they never use:
// zqtc::codecvt<char, char, std::int32_t> (id 3), the identity, and
// zqtc::codecvt<char16_t, char, std::int32_t> (id 16), which keeps the low
// byte of a 2-byte character on the way out (a code above 255 loses its high
// byte, without error) and zero-extends a byte on the way in.
//
// Every conversion reads only [from, from_end) and writes only [to, to_end);
// the next positions tell how far it got.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "zqt/base/locale.h"

namespace zqtc {

class codecvt_base {
 public:
  // The results of a conversion; the facets here give ok and noconv.
  enum result { ok = 0, partial = 1, error = 2, noconv = 3 };
};

template <class InternT, class ExternT, class StateT>
class codecvt;

// The two facets, from char or char16_t to char.
template <class InternT>
class codecvt<InternT, char, std::int32_t> : public locale::facet, public codecvt_base {
  static_assert(std::is_same_v<InternT, char> || std::is_same_v<InternT, char16_t>);

 public:
  using intern_type = InternT;
  using extern_type = char;
  using state_type = std::int32_t;
  static constexpr std::uint64_t id = std::is_same_v<InternT, char> ? 3 : 16;

  codecvt() noexcept = default;
  ~codecvt() override;

  // char: converts nothing, the next positions are the starts; noconv.
  // char16_t: n = min(source characters, destination bytes); each of the
  // first n characters is stored as its low byte; both next positions
  // advance by n; ok.
  result out(state_type& state, const InternT* from, const InternT* from_end,
             const InternT*& from_next, char* to, char* to_end, char*& to_next) const {
    return do_out(state, from, from_end, from_next, to, to_end, to_next);
  }
  // char: as out. char16_t: n = min(source bytes, destination characters);
  // each byte is zero-extended; both next positions advance by n; ok.
  result in(state_type& state, const char* from, const char* from_end, const char*& from_next,
            InternT* to, InternT* to_end, InternT*& to_next) const {
    return do_in(state, from, from_end, from_next, to, to_end, to_next);
  }
  // to_next = to; noconv.
  result unshift(state_type& state, char* to, char* to_end, char*& to_next) const {
    return do_unshift(state, to, to_end, to_next);
  }
  // 1: one external byte per character.
  int encoding() const noexcept { return do_encoding(); }
  // True for both facets.
  bool always_noconv() const noexcept { return do_always_noconv(); }
  // The smaller of (from_end - from) and max.
  int length(state_type& state, const char* from, const char* from_end, std::size_t max) const {
    return do_length(state, from, from_end, max);
  }
  // 1.
  int max_length() const noexcept { return do_max_length(); }

 protected:
  virtual result do_out(state_type& state, const InternT* from, const InternT* from_end,
                        const InternT*& from_next, char* to, char* to_end, char*& to_next) const;
  virtual result do_in(state_type& state, const char* from, const char* from_end,
                       const char*& from_next, InternT* to, InternT* to_end,
                       InternT*& to_next) const;
  virtual result do_unshift(state_type& state, char* to, char* to_end, char*& to_next) const;
  virtual int do_encoding() const noexcept;
  virtual bool do_always_noconv() const noexcept;
  virtual int do_length(state_type& state, const char* from, const char* from_end,
                        std::size_t max) const;
  virtual int do_max_length() const noexcept;
};

extern template class codecvt<char, char, std::int32_t>;
extern template class codecvt<char16_t, char, std::int32_t>;

}  // namespace zqtc
