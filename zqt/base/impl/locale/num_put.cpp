// The number writing facets (zqt/base/num_put.h).
#include "zqt/base/num_put.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "zqt/base/allocator.h"
#include "zqt/base/ctype.h"
#include "zqt/base/digit_chars.h"
#include "zqt/base/number_text.h"
#include "zqt/base/numpunct.h"
#include "zqt/base/string.h"

namespace zqtc {

namespace {

using fmtflags = ios_base::fmtflags;

// Room for the longest integer text: 22 octal digits of a 64-bit value and
// a prefix, or 20 decimal digits and a sign.
constexpr int kIntegerArea = 24;
// Room for an integer text with separators (any group size of 1 or more).
constexpr int kGroupedArea = 64;
// Every pointer is this wide: 0x and 16 digits.
constexpr streamsize kPointerWidth = 18;

constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// An integer text, built from the right end of the area.
struct integer_text {
  char area[kIntegerArea];
  const char* first = area + kIntegerArea;
  std::uint64_t prefix = 0;  // base prefix characters (not grouped)

  const char* begin() const noexcept { return first; }
  std::uint64_t size() const noexcept {
    return static_cast<std::uint64_t>(area + kIntegerArea - first);
  }
};

// Writes the digits of u in the base 2^shift before `p`; returns the first.
char* put_power_of_two_digits(char* p, std::uint64_t u, unsigned shift,
                              const char* digits) noexcept {
  const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
  for (; u != 0; u >>= shift) *--p = digits[u & mask];
  return p;
}

// Writes the two digits of v < 100 before `p`.
inline char* put_two_digits(char* p, std::uint32_t v) noexcept {
  p -= 2;
  std::memcpy(p, kTwoDigits + 2 * v, 2);
  return p;
}

// Writes the decimal digits of u (at least one) before `p`; returns the
// first. Full groups of eight digits come off with one 64-bit division
// each, and each group splits into four pairs in 32-bit arithmetic that
// does not wait on the next division.
char* put_decimal_digits(char* p, std::uint64_t u) noexcept {
  constexpr std::uint64_t kGroup = 100000000;
  for (; u >= kGroup; u /= kGroup) {
    const auto group = static_cast<std::uint32_t>(u % kGroup);
    const std::uint32_t high = group / 10000;
    const std::uint32_t low = group % 10000;
    put_two_digits(p, low % 100);
    put_two_digits(p - 2, low / 100);
    put_two_digits(p - 4, high % 100);
    put_two_digits(p - 6, high / 100);
    p -= 8;
  }
  auto v = static_cast<std::uint32_t>(u);
  if (v >= 10000) {
    const std::uint32_t low = v % 10000;
    v /= 10000;
    put_two_digits(p, low % 100);
    p = put_two_digits(p - 2, low / 100);
  }
  if (v >= 100) {
    p = put_two_digits(p, v % 100);
    v /= 100;
  }
  if (v >= 10) return put_two_digits(p, v);
  *--p = static_cast<char>('0' + v);
  return p;
}

// The text of an integer under the flags f: `bits` is the value in the
// width of its type taken as unsigned (hex and oct), `magnitude` and
// `negative` its decimal form. Inlined, like write_integer, into each
// integer put: every number a stream writes passes here.
[[gnu::always_inline]] inline void build_integer_text(integer_text& t, fmtflags f,
                                                      std::uint64_t bits, std::uint64_t magnitude,
                                                      bool negative) noexcept {
  const fmtflags base = f & ios_base::basefield;
  const bool showbase = (f & ios_base::showbase) != 0;
  const auto digits = [f] { return impl::digit_chars((f & ios_base::uppercase) != 0); };
  // A local cursor: stores through a member would be reloaded after every
  // character written.
  char* p = t.area + kIntegerArea;
  if (bits == 0) {
    *--p = '0';
    if ((f & (ios_base::hex | ios_base::oct)) == 0) {
      if ((f & ios_base::showpos) != 0) *--p = '+';
    } else if (showbase) {
      if ((f & ios_base::hex) != 0) *--p = digits()[16];
      *--p = '0';
    }
  } else if (base == ios_base::hex) {
    const char* table = digits();
    p = put_power_of_two_digits(p, bits, 4, table);
    if (showbase) {
      *--p = table[16];
      *--p = '0';
    }
  } else if (base == ios_base::oct) {
    p = put_power_of_two_digits(p, bits, 3, impl::digit_chars_lower());
    if (showbase) *--p = '0';
  } else {
    p = put_decimal_digits(p, magnitude);
    if (negative) {
      *--p = '-';
    } else if ((f & ios_base::showpos) != 0) {
      *--p = '+';
    }
  }
  t.first = p;
  if (showbase && base == ios_base::hex) t.prefix = 2;
  if (showbase && base == ios_base::oct) t.prefix = 1;
}

// Where the fill goes.
enum class padding { integer, floating, name };

// Short runs go character by character (an inline store while the put
// area has room), longer ones through the buffer's xsputn.
template <class CharT>
void put_run(ostreambuf_iterator<CharT>& out, const CharT* text, std::uint64_t n) {
  out.put(text, static_cast<streamsize>(n));
}

template <class CharT>
void put_fill(ostreambuf_iterator<CharT>& out, CharT fill, std::uint64_t count) {
  CharT run[32];
  for (CharT& c : run) c = fill;
  for (; count > 32; count -= 32) out.put(run, 32);
  out.put(run, static_cast<streamsize>(count));
}

// Writes text padded to `width` with `fill` as the adjustment flags say.
template <class CharT>
void write_padded(ostreambuf_iterator<CharT>& out, const ios_base& stream, CharT fill,
                  const CharT* text, std::uint64_t n, std::uint64_t width, padding rule) {
  const fmtflags f = stream.flags();
  const fmtflags adjust = f & ios_base::adjustfield;
  std::uint64_t split = 0;  // characters written before the fill
  if (adjust == ios_base::left) {
    split = n;
  } else if (adjust == ios_base::internal && rule != padding::name) {
    if (n > 0 && (text[0] == CharT('+') || text[0] == CharT('-'))) {
      split = 1;
    } else if (rule == padding::integer && n > 1 && (f & ios_base::showbase) != 0 &&
               (f & ios_base::basefield) == ios_base::hex) {
      split = 2;
    }
  }
  out.put(text, static_cast<streamsize>(split));
  put_fill(out, fill, width - n);
  out.put(text + split, static_cast<streamsize>(n - split));
}

// Sets the stream's width to 0 and writes the n characters of `text`,
// padded with `fill` to the width.
template <class CharT>
inline ostreambuf_iterator<CharT> pad_and_write(ostreambuf_iterator<CharT> out, ios_base& stream,
                                                CharT fill, const CharT* text, std::uint64_t n,
                                                padding rule) {
  const streamsize width = stream.width();
  stream.width(0);
  if (width <= 0 || n >= static_cast<std::uint64_t>(width)) {
    out.put(text, static_cast<streamsize>(n));
  } else {
    write_padded(out, stream, fill, text, n, static_cast<std::uint64_t>(width), rule);
  }
  return out;
}

// Punctuates, widens, pads and writes an integer text.
template <class CharT>
[[gnu::always_inline]] inline ostreambuf_iterator<CharT> write_integer(
    ostreambuf_iterator<CharT> out, ios_base& stream, CharT fill, allocator& a,
    const integer_text& t) {
  const locale loc = stream.getloc();
  const auto& punct = use_facet<numpunct<CharT>>(loc);
  if constexpr (std::is_same_v<CharT, char16_t>) use_facet<ctype<char16_t>>(loc);
  const basic_string<char> grouping = punct.grouping(a);
  std::uint64_t n = t.size();
  CharT area[kGroupedArea];
  const CharT* text = area;
  if constexpr (std::is_same_v<CharT, char>) {
    text = t.begin();
    if (!grouping.empty()) std::memcpy(area, t.begin(), n);
  } else {
    for (std::uint64_t i = 0; i < n; ++i) area[i] = static_cast<unsigned char>(t.begin()[i]);
  }
  if (!grouping.empty()) {
    n = impl::insert_grouping<CharT>(area, area + n, area + kGroupedArea, grouping,
                                     punct.thousands_sep(), CharT('+'), CharT('-'), t.prefix);
    text = area;
  }
  return pad_and_write(out, stream, fill, text, n, padding::integer);
}

template <class CharT, class Int>
ostreambuf_iterator<CharT> put_integer(ostreambuf_iterator<CharT> out, ios_base& stream, CharT fill,
                                       allocator& a, Int value) {
  const auto bits = static_cast<std::make_unsigned_t<Int>>(value);
  bool negative = false;
  std::uint64_t magnitude = bits;
  if constexpr (std::is_signed_v<Int>) {
    // |value| in 64-bit unsigned arithmetic, so the most negative value
    // works too.
    negative = value < 0;
    if (negative) magnitude = 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
  }
  integer_text t;
  build_integer_text(t, stream.flags(), bits, magnitude, negative);
  return write_integer(out, stream, fill, a, t);
}

// Puts the stream's flags back when the pointer has been written.
class flags_restorer {
 public:
  explicit flags_restorer(ios_base& stream) noexcept : stream_(stream), saved_(stream.flags()) {}
  flags_restorer(const flags_restorer&) = delete;
  flags_restorer& operator=(const flags_restorer&) = delete;
  ~flags_restorer() { stream_.flags(saved_); }

 private:
  ios_base& stream_;
  fmtflags saved_;
};

}  // namespace

template <class CharT>
num_put<CharT>::~num_put() = default;

template <class CharT>
typename num_put<CharT>::iter_type num_put<CharT>::do_put(iter_type out, ios_base& stream,
                                                          CharT fill, std::uint64_t value) const {
  return put_integer(out, stream, fill, *allocator_, value);
}

template <class CharT>
typename num_put<CharT>::iter_type num_put<CharT>::do_put(iter_type out, ios_base& stream,
                                                          CharT fill, std::int64_t value) const {
  return put_integer(out, stream, fill, *allocator_, value);
}

template <class CharT>
typename num_put<CharT>::iter_type num_put<CharT>::do_put(iter_type out, ios_base& stream,
                                                          CharT fill, std::uint32_t value) const {
  return put_integer(out, stream, fill, *allocator_, value);
}

template <class CharT>
typename num_put<CharT>::iter_type num_put<CharT>::do_put(iter_type out, ios_base& stream,
                                                          CharT fill, std::int32_t value) const {
  return put_integer(out, stream, fill, *allocator_, value);
}

template <class CharT>
typename num_put<CharT>::iter_type num_put<CharT>::do_put(iter_type out, ios_base& stream, CharT,
                                                          const void* value) const {
  const flags_restorer restore(stream);
  const fmtflags f = stream.flags();
  stream.flags((f & ~(ios_base::basefield | ios_base::adjustfield)) | ios_base::hex |
               ios_base::internal | ios_base::showbase);
  stream.width(kPointerWidth);
  use_facet<ctype<CharT>>(stream.getloc());
  const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value));
  integer_text t;
  build_integer_text(t, stream.flags(), bits, bits, false);
  return write_integer(out, stream, CharT('0'), *allocator_, t);
}

template <class CharT>
typename num_put<CharT>::iter_type num_put<CharT>::do_put(iter_type out, ios_base& stream,
                                                          CharT fill, bool value) const {
  if ((stream.flags() & ios_base::boolalpha) == 0) {
    return put(out, stream, fill, static_cast<std::int32_t>(value ? 1 : 0));
  }
  const auto& punct = use_facet<numpunct<CharT>>(stream.getloc());
  const basic_string<CharT> name =
      value ? punct.truename(*allocator_) : punct.falsename(*allocator_);
  return pad_and_write(out, stream, fill, name.data(), name.size(), padding::name);
}

template <class CharT>
typename num_put<CharT>::iter_type num_put<CharT>::do_put(iter_type out, ios_base& stream,
                                                          CharT fill, double value) const {
  basic_string<char> text(*allocator_);
  const std::uint64_t point = impl::format_double(text, stream.flags(), stream.precision(), value);
  const auto& punct = use_facet<numpunct<CharT>>(stream.getloc());
  const basic_string<char> grouping = punct.grouping(*allocator_);
  if constexpr (std::is_same_v<CharT, char>) {
    if (point < text.size() && text[point] == '.') text.begin()[point] = punct.decimal_point();
    if (!grouping.empty()) {
      impl::insert_grouping<char>(text, point, grouping, punct.thousands_sep(), '+', '-', 0);
    }
    return pad_and_write(out, stream, fill, text.data(), text.size(), padding::floating);
  } else {
    basic_string<char16_t> wide(text.size(), *allocator_);
    bool point_seen = false;
    for (const char c : text) {
      if (c == '.' && !point_seen) {
        point_seen = true;
        wide.push_back(punct.decimal_point());
      } else {
        wide.push_back(static_cast<unsigned char>(c));
      }
    }
    if (!grouping.empty()) {
      impl::insert_grouping<char16_t>(wide, point, grouping, punct.thousands_sep(), u'+', u'-', 0);
    }
    return pad_and_write(out, stream, fill, wide.data(), wide.size(), padding::floating);
  }
}

template class num_put<char>;
template class num_put<char16_t>;

}  // namespace zqtc
