// The code conversion facets (zqt/base/codecvt.h).
#include "zqt/base/codecvt.h"

#include <climits>
#include <cstddef>
#include <type_traits>

namespace zqtc {

namespace {

// n = min(source, destination) elements, each converted by `convert`; both
// next positions advance by n.
template <class From, class To, class Convert>
void convert_prefix(const From* from, const From* from_end, const From*& from_next, To* to,
                    To* to_end, To*& to_next, Convert convert) noexcept {
  std::size_t n = static_cast<std::size_t>(from_end - from);
  const auto room = static_cast<std::size_t>(to_end - to);
  if (room < n) n = room;
  for (std::size_t i = 0; i < n; ++i) to[i] = convert(from[i]);
  from_next = from + n;
  to_next = to + n;
}

}  // namespace

template <class InternT>
codecvt<InternT, char, std::int32_t>::~codecvt() = default;

template <class InternT>
codecvt_base::result codecvt<InternT, char, std::int32_t>::do_out(state_type&, const InternT* from,
                                                                  const InternT* from_end,
                                                                  const InternT*& from_next,
                                                                  char* to, char* to_end,
                                                                  char*& to_next) const {
  if constexpr (std::is_same_v<InternT, char>) {
    from_next = from;
    to_next = to;
    return noconv;
  } else {
    convert_prefix(from, from_end, from_next, to, to_end, to_next,
                   [](char16_t c) { return static_cast<char>(c & 0xFF); });
    return ok;
  }
}

template <class InternT>
codecvt_base::result codecvt<InternT, char, std::int32_t>::do_in(state_type&, const char* from,
                                                                 const char* from_end,
                                                                 const char*& from_next,
                                                                 InternT* to, InternT* to_end,
                                                                 InternT*& to_next) const {
  if constexpr (std::is_same_v<InternT, char>) {
    from_next = from;
    to_next = to;
    return noconv;
  } else {
    convert_prefix(from, from_end, from_next, to, to_end, to_next,
                   [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
    return ok;
  }
}

template <class InternT>
codecvt_base::result codecvt<InternT, char, std::int32_t>::do_unshift(state_type&, char* to, char*,
                                                                      char*& to_next) const {
  to_next = to;
  return noconv;
}

template <class InternT>
int codecvt<InternT, char, std::int32_t>::do_encoding() const noexcept {
  return 1;
}

template <class InternT>
bool codecvt<InternT, char, std::int32_t>::do_always_noconv() const noexcept {
  return true;
}

template <class InternT>
int codecvt<InternT, char, std::int32_t>::do_length(state_type&, const char* from,
                                                    const char* from_end, std::size_t max) const {
  std::size_t n = static_cast<std::size_t>(from_end - from);
  if (max < n) n = max;
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

template <class InternT>
int codecvt<InternT, char, std::int32_t>::do_max_length() const noexcept {
  return 1;
}

template class codecvt<char, char, std::int32_t>;
template class codecvt<char16_t, char, std::int32_t>;

}  // namespace zqtc
