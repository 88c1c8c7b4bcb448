// The number reading facets (zqt/base/num_get.h).
#include "zqt/base/num_get.h"

#include <array>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "zqt/base/allocator.h"
#include "zqt/base/ctype.h"
#include "zqt/base/decimal_to_binary.h"
#include "zqt/base/numpunct.h"
#include "zqt/base/string.h"
#include "zqt/base/wide_arithmetic.h"

namespace zqtc {

namespace {

using iostate = ios_base::iostate;
using fmtflags = ios_base::fmtflags;

constexpr unsigned kNoDigit = 255;

// Digit values of the codes 0 to 127: '0'-'9', 'A'-'F' and 'a'-'f'.
constexpr std::array<std::uint8_t, 128> kDigitValues = [] {
  std::array<std::uint8_t, 128> t{};
  for (auto& v : t) v = kNoDigit;
  for (int c = 0; c < 10; ++c) t['0' + c] = static_cast<std::uint8_t>(c);
  for (int c = 0; c < 6; ++c) {
    t['A' + c] = static_cast<std::uint8_t>(10 + c);
    t['a' + c] = static_cast<std::uint8_t>(10 + c);
  }
  return t;
}();

inline unsigned digit_code(char c) noexcept { return static_cast<unsigned char>(c); }
inline unsigned digit_code(char16_t c) noexcept { return c; }

template <class CharT>
unsigned digit_value(CharT c) noexcept {
  const unsigned k = digit_code(c);
  return k < kDigitValues.size() ? kDigitValues[k] : kNoDigit;
}

// The sizes of the digit groups between separators, left to right.
class group_record {
 public:
  void add(std::uint64_t size) noexcept {
    if (count_ == kMaxGroups) {
      overflow_ = true;  // too many groups to check: taken as invalid
      return;
    }
    sizes_[count_++] = static_cast<std::uint8_t>(size < 255 ? size : 255);
  }

  // Walking from the last group back to the second, each must equal the
  // current grouping byte (the last byte repeating); the first must not
  // exceed the byte reached.
  bool valid_for(const basic_string<char>& grouping) const noexcept {
    if (overflow_) return false;
    if (count_ == 0 || grouping.empty()) return true;
    std::uint64_t index = 0;
    auto size = static_cast<unsigned char>(grouping[0]);
    for (int i = count_ - 1; i >= 1; --i) {
      if (sizes_[i] != size) return false;
      if (index + 1 < grouping.size()) size = static_cast<unsigned char>(grouping[++index]);
    }
    return sizes_[0] <= size;
  }

 private:
  static constexpr int kMaxGroups = 64;
  std::uint8_t sizes_[kMaxGroups];
  int count_ = 0;
  bool overflow_ = false;
};

struct number_prefix {
  unsigned base = 10;
  bool negative = false;
  bool zero_digit = false;  // a '0' was taken that counts as a digit
};

// The sign and base of an integer under the flags f.
template <class CharT>
number_prefix read_prefix(istreambuf_iterator<CharT>& in, const istreambuf_iterator<CharT>& end,
                          fmtflags f) {
  number_prefix p;
  if (in != end) {
    if (*in == CharT('-')) {
      p.negative = true;
      ++in;
    } else if (*in == CharT('+')) {
      ++in;
    }
  }
  const auto is_x = [&] { return in != end && (*in == CharT('x') || *in == CharT('X')); };
  const fmtflags base = f & ios_base::basefield;
  if (base == ios_base::dec) {
    p.base = 10;
  } else if (base == ios_base::hex) {
    p.base = 16;
    if (in != end && *in == CharT('0')) {
      ++in;
      if (is_x()) {
        ++in;
      } else {
        p.zero_digit = true;
      }
    }
  } else if (base == ios_base::oct) {
    p.base = 8;
  } else if (in != end && *in == CharT('0')) {
    ++in;
    if (is_x()) {
      ++in;
      p.base = 16;
    } else {
      p.base = 8;
      p.zero_digit = true;
    }
  }
  return p;
}

// Reads an integer into T as num_get.h describes.
template <class CharT, class T>
istreambuf_iterator<CharT> read_integer(istreambuf_iterator<CharT> in,
                                        const istreambuf_iterator<CharT>& end, ios_base& stream,
                                        iostate& state, T& value, allocator& a) {
  const locale loc = stream.getloc();
  use_facet<ctype<CharT>>(loc);
  const number_prefix p = read_prefix(in, end, stream.flags());
  if (in == end) {
    if (p.zero_digit) value = 0;
    state = (p.zero_digit ? ios_base::goodbit : ios_base::failbit) | ios_base::eofbit;
    return in;
  }
  const auto& punct = use_facet<numpunct<CharT>>(loc);
  const CharT separator = punct.thousands_sep();
  const basic_string<char> grouping = punct.grouping(a);

  // The largest magnitude the destination takes for this sign.
  std::uint64_t limit = std::numeric_limits<T>::max();
  if (std::is_signed_v<T> && p.negative) limit += 1;
  std::uint64_t magnitude = 0;
  std::uint64_t digits = p.zero_digit ? 1 : 0;
  std::uint64_t in_group = digits;
  bool overflow = false;
  bool separated = false;
  group_record groups;
  for (; in != end; ++in) {
    const CharT c = *in;
    if (!grouping.empty() && c == separator) {
      groups.add(in_group);
      in_group = 0;
      separated = true;
      continue;
    }
    const unsigned d = digit_value(c);
    if (d >= p.base) break;
    ++digits;
    ++in_group;
    if (overflow) continue;
    const impl::uint128 next = static_cast<impl::uint128>(magnitude) * p.base + d;
    if (next > limit) {
      overflow = true;
    } else {
      magnitude = static_cast<std::uint64_t>(next);
    }
  }
  if (separated) groups.add(in_group);

  iostate result = ios_base::goodbit;
  if (digits == 0) {
    result = ios_base::failbit;
  } else {
    if (overflow) {
      result = ios_base::failbit;
      value = std::is_signed_v<T> && p.negative ? std::numeric_limits<T>::min()
                                                : std::numeric_limits<T>::max();
    } else {
      // Modulo 2^N for a negative number in an unsigned destination.
      value = static_cast<T>(p.negative ? 0 - magnitude : magnitude);
    }
    if (separated && !groups.valid_for(grouping)) result = ios_base::failbit;
  }
  if (in == end) result |= ios_base::eofbit;
  state = result;
  return in;
}

// Takes the digits '0' to '9' (and, when `separator` is given, separators
// between them) into `text`; returns the number of digits.
template <class CharT>
std::uint64_t collect_digits(istreambuf_iterator<CharT>& in, const istreambuf_iterator<CharT>& end,
                             basic_string<char>& text, const CharT* separator) {
  std::uint64_t digits = 0;
  for (; in != end; ++in) {
    const CharT c = *in;
    if (c >= CharT('0') && c <= CharT('9')) {
      text.push_back(static_cast<char>(c));
      ++digits;
    } else if (separator == nullptr || c != *separator) {
      break;
    }
  }
  return digits;
}

// Takes a '+' (not collected) or a '-' (collected).
template <class CharT>
void collect_sign(istreambuf_iterator<CharT>& in, const istreambuf_iterator<CharT>& end,
                  basic_string<char>& text) {
  if (in == end) return;
  if (*in == CharT('-')) {
    text.push_back('-');
    ++in;
  } else if (*in == CharT('+')) {
    ++in;
  }
}

// Reads a floating-point number into F as num_get.h describes.
template <class CharT, class F>
istreambuf_iterator<CharT> read_floating(istreambuf_iterator<CharT> in,
                                         const istreambuf_iterator<CharT>& end, ios_base& stream,
                                         iostate& state, F& value, allocator& a) {
  const locale loc = stream.getloc();
  use_facet<ctype<CharT>>(loc);
  const auto& punct = use_facet<numpunct<CharT>>(loc);
  const CharT point = punct.decimal_point();
  const CharT separator = punct.thousands_sep();
  const basic_string<char> grouping = punct.grouping(a);

  basic_string<char> text(a);
  collect_sign(in, end, text);
  std::uint64_t digits = collect_digits(in, end, text, grouping.empty() ? nullptr : &separator);
  if (in != end && *in == point) {
    ++in;
    text.push_back('.');
    digits += collect_digits<CharT>(in, end, text, nullptr);
  }
  bool ok = digits != 0;
  if (ok && in != end && (*in == CharT('e') || *in == CharT('E'))) {
    ++in;
    text.push_back('e');
    collect_sign(in, end, text);
    ok = collect_digits<CharT>(in, end, text, nullptr) != 0;
  }
  if (ok) {
    if constexpr (std::is_same_v<F, float>) {
      value = impl::text_to_float(text.c_str());
    } else {
      value = impl::text_to_double(text.c_str());
    }
  }
  state = (ok ? ios_base::goodbit : ios_base::failbit) | (in == end ? ios_base::eofbit : 0);
  return in;
}

// Matches the names t and f character by character; the true name wins.
template <class CharT>
istreambuf_iterator<CharT> read_name(istreambuf_iterator<CharT> in,
                                     const istreambuf_iterator<CharT>& end, iostate& state,
                                     bool& value, const basic_string<CharT>& t,
                                     const basic_string<CharT>& f) {
  bool true_ok = t.empty();
  bool false_ok = f.empty();
  if (in != end) {
    true_ok = false_ok = true;
    std::uint64_t n = 0;
    while (true) {
      const CharT c = *in;
      true_ok = true_ok && n < t.size() && t[n] == c;
      false_ok = false_ok && n < f.size() && f[n] == c;
      ++n;
      ++in;
      if (!true_ok && !false_ok) break;
      if ((true_ok && n == t.size()) || (false_ok && n == f.size())) break;
      if (in == end) break;
    }
    true_ok = true_ok && n == t.size();
    false_ok = false_ok && n == f.size();
  }
  iostate result = ios_base::goodbit;
  if (true_ok || false_ok) {
    value = true_ok;
  } else {
    result = ios_base::failbit;
  }
  if (in == end) result |= ios_base::eofbit;
  state = result;
  return in;
}

}  // namespace

template <class CharT>
num_get<CharT>::~num_get() = default;

template <class CharT>
typename num_get<CharT>::iter_type num_get<CharT>::do_get(iter_type in, iter_type end,
                                                          ios_base& stream, iostate& state,
                                                          std::uint64_t& value) const {
  return read_integer(in, end, stream, state, value, *allocator_);
}

template <class CharT>
typename num_get<CharT>::iter_type num_get<CharT>::do_get(iter_type in, iter_type end,
                                                          ios_base& stream, iostate& state,
                                                          std::int64_t& value) const {
  return read_integer(in, end, stream, state, value, *allocator_);
}

template <class CharT>
typename num_get<CharT>::iter_type num_get<CharT>::do_get(iter_type in, iter_type end,
                                                          ios_base& stream, iostate& state,
                                                          std::uint32_t& value) const {
  return read_integer(in, end, stream, state, value, *allocator_);
}

template <class CharT>
typename num_get<CharT>::iter_type num_get<CharT>::do_get(iter_type in, iter_type end,
                                                          ios_base& stream, iostate& state,
                                                          std::uint16_t& value) const {
  return read_integer(in, end, stream, state, value, *allocator_);
}

template <class CharT>
typename num_get<CharT>::iter_type num_get<CharT>::do_get(iter_type in, iter_type end,
                                                          ios_base& stream, iostate& state,
                                                          std::int32_t& value) const {
  return read_integer(in, end, stream, state, value, *allocator_);
}

template <class CharT>
typename num_get<CharT>::iter_type num_get<CharT>::do_get(iter_type in, iter_type end,
                                                          ios_base& stream, iostate& state,
                                                          void*& value) const {
  std::uint64_t bits = 0;
  in = read_integer(in, end, stream, state, bits, *allocator_);
  if ((state & ios_base::failbit) == 0) {
    value = reinterpret_cast<void*>(static_cast<std::uintptr_t>(bits));
  }
  return in;
}

template <class CharT>
typename num_get<CharT>::iter_type num_get<CharT>::do_get(iter_type in, iter_type end,
                                                          ios_base& stream, iostate& state,
                                                          double& value) const {
  return read_floating(in, end, stream, state, value, *allocator_);
}

template <class CharT>
typename num_get<CharT>::iter_type num_get<CharT>::do_get(iter_type in, iter_type end,
                                                          ios_base& stream, iostate& state,
                                                          float& value) const {
  return read_floating(in, end, stream, state, value, *allocator_);
}

template <class CharT>
typename num_get<CharT>::iter_type num_get<CharT>::do_get(iter_type in, iter_type end,
                                                          ios_base& stream, iostate& state,
                                                          bool& value) const {
  if ((stream.flags() & ios_base::boolalpha) == 0) {
    std::int32_t number = 0;
    in = get(in, end, stream, state, number);
    if ((state & ios_base::failbit) == 0) {
      if (number == 0 || number == 1) {
        value = number == 1;
      } else {
        state |= ios_base::failbit;
      }
    }
    return in;
  }
  const auto& punct = use_facet<numpunct<CharT>>(stream.getloc());
  return read_name(in, end, state, value, punct.truename(*allocator_),
                   punct.falsename(*allocator_));
}

template class num_get<char>;
template class num_get<char16_t>;

}  // namespace zqtc
