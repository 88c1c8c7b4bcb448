// Digit tables, digit grouping and the text of doubles
// (zqt/base/number_text.h).
#include "zqt/base/number_text.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zqt/base/double_digits.h"

namespace zqtc::impl {

namespace {

constexpr char kDigitsLower[] = "0123456789abcdefx";
constexpr char kDigitsUpper[] = "0123456789ABCDEFX";

// The format flags read here (values of the stream classes).
constexpr std::uint32_t kFixed = 0x4;
constexpr std::uint32_t kScientific = 0x100;
constexpr std::uint32_t kFloatField = kFixed | kScientific;
constexpr std::uint32_t kShowPoint = 0x400;
constexpr std::uint32_t kShowPos = 0x800;
constexpr std::uint32_t kUppercase = 0x4000;

constexpr std::int64_t kDefaultPrecision = 6;
// Most fraction digits of the fixed layout for values below 1 and from 1 up.
constexpr std::int64_t kMaxFixedSmall = 324;
constexpr std::int64_t kMaxFixedLarge = 17;
// Most significant digits taken from the digit generator.
constexpr int kMaxSignificant = 17;

// Group sizes in order, the last one repeating.
class group_sizes {
 public:
  explicit group_sizes(const basic_string<char>& grouping) noexcept : grouping_(grouping) {}
  // The next size, or 0 when the grouping has ended.
  std::uint64_t next() noexcept {
    if (grouping_.empty()) return 0;
    const auto size = static_cast<unsigned char>(grouping_[index_]);
    if (index_ + 1 < grouping_.size()) ++index_;
    return size == 255 ? 0 : size;
  }

 private:
  const basic_string<char>& grouping_;
  std::uint64_t index_ = 0;
};

// Where grouping starts: after a sign and the prefix, at most at `length`.
template <class CharT>
std::uint64_t grouped_start(const CharT* text, std::uint64_t length, CharT plus, CharT minus,
                            std::uint64_t prefix) noexcept {
  std::uint64_t start = text[0] == plus || text[0] == minus ? 1 : 0;
  start += prefix;
  return start < length ? start : length;
}

// The digits of |value| rounded to `places` fraction digits (without
// leading zeros; empty when the value rounds to zero) and the number of
// digits before the decimal point (0 or less when the value is below 1).
struct fixed_digits {
  char digits[kMaxFixedSmall + 16];
  std::uint64_t count = 0;
  std::int64_t point = 0;
};

void fixed_point_digits(double value, std::int64_t places, fixed_digits& out) noexcept {
  // 309 integer digits and 17 places, or "0." and 324 places, fit.
  char text[kMaxFixedSmall + 16];
  const auto r = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::fixed,
                               static_cast<int>(places));
  const char* end = r.ptr;
  const char* dot =
      static_cast<const char*>(std::memchr(text, '.', static_cast<std::size_t>(end - text)));
  if (dot == nullptr) dot = end;
  const char* fraction = dot == end ? end : dot + 1;
  const char* p = text;
  if (dot - text == 1 && text[0] == '0') {  // below 1: "0." and leading zeros go
    p = fraction;
    while (p != end && *p == '0') ++p;
    out.point = -(p - fraction);
  } else {
    out.point = dot - text;
  }
  for (; p != end; ++p) {
    if (*p != '.') out.digits[out.count++] = *p;
  }
  if (out.count == 0) out.point = 0;
}

// Writes the layouts of one value into a string.
class layout_writer {
 public:
  layout_writer(basic_string<char>& out, std::uint32_t flags, bool negative)
      : out_(out), flags_(flags), negative_(negative) {}

  // The fixed layout with c fraction places; returns the length at the
  // decimal point.
  std::uint64_t fixed(const char* digits, std::uint64_t count, std::int64_t d, std::int64_t c) {
    if (negative_ && d > -c && count != 0) {
      out_.push_back('-');
    } else if ((flags_ & kShowPos) != 0) {
      out_.push_back('+');
    }
    std::uint64_t used = 0;
    if (d <= 0) {
      out_.push_back('0');
    } else {
      used = static_cast<std::uint64_t>(d) < count ? static_cast<std::uint64_t>(d) : count;
      out_.append(digits, used);
      out_.append(static_cast<std::uint64_t>(d) - used, '0');
    }
    const std::uint64_t point = out_.size();
    if ((flags_ & kShowPoint) != 0 || c > 0) out_.push_back('.');
    if (c > 0) {
      auto places = static_cast<std::uint64_t>(c);
      if (d < 0) {
        const auto zeros =
            static_cast<std::uint64_t>(-d) < places ? static_cast<std::uint64_t>(-d) : places;
        out_.append(zeros, '0');
        places -= zeros;
      }
      const std::uint64_t rest = count - used < places ? count - used : places;
      out_.append(digits + used, rest);
      out_.append(places - rest, '0');
    }
    return point;
  }

  // The scientific layout with c fraction places; returns the length after
  // the first digit. A zero value has d = 1.
  std::uint64_t scientific(const char* digits, std::uint64_t count, std::int64_t d, std::int64_t c,
                           bool zero) {
    if (negative_) {
      out_.push_back('-');
    } else if ((flags_ & kShowPos) != 0) {
      out_.push_back('+');
    }
    out_.push_back(count != 0 ? digits[0] : '0');
    const std::uint64_t point = out_.size();
    if (c != 0 || (flags_ & kShowPoint) != 0) out_.push_back('.');
    if (c > 0) {
      const auto places = static_cast<std::uint64_t>(c);
      const std::uint64_t more = count > 1 ? count - 1 : 0;
      const std::uint64_t rest = more < places ? more : places;
      out_.append(digits + 1, rest);
      out_.append(places - rest, '0');
    }
    char exponent[8];
    int n = 0;
    exponent[n++] = (flags_ & kUppercase) != 0 ? 'E' : 'e';
    exponent[n++] = d > 0 || zero ? '+' : '-';
    const std::int64_t e = d - 1 < 0 ? 1 - d : d - 1;
    if (e >= 100) exponent[n++] = static_cast<char>('0' + e / 100);
    exponent[n++] = static_cast<char>('0' + e / 10 % 10);
    exponent[n++] = static_cast<char>('0' + e % 10);
    out_.append(exponent, static_cast<std::uint64_t>(n));
    return point;
  }

 private:
  basic_string<char>& out_;
  std::uint32_t flags_;
  bool negative_;
};

}  // namespace

const char* digit_chars_lower() noexcept { return kDigitsLower; }
const char* digit_chars_upper() noexcept { return kDigitsUpper; }

template <class CharT>
std::uint64_t insert_grouping(CharT* first, CharT* last, CharT* limit,
                              const basic_string<char>& grouping, CharT separator, CharT plus,
                              CharT minus, std::uint64_t prefix) {
  auto length = static_cast<std::uint64_t>(last - first);
  if (length == 0) return 0;
  const std::uint64_t start = grouped_start(first, length, plus, minus, prefix);
  const auto room = static_cast<std::uint64_t>(limit - first);
  group_sizes sizes(grouping);
  for (std::uint64_t cursor = length; length < room;) {
    const std::uint64_t size = sizes.next();
    if (size == 0 || size >= cursor - start) break;
    cursor -= size;
    std::memmove(first + cursor + 1, first + cursor, (length - cursor) * sizeof(CharT));
    first[cursor] = separator;
    ++length;
  }
  return length;
}

template <class CharT>
void insert_grouping(basic_string<CharT>& text, std::uint64_t group_position,
                     const basic_string<char>& grouping, CharT separator, CharT plus, CharT minus,
                     std::uint64_t prefix) {
  if (text.size() < group_position || text.empty()) return;
  const std::uint64_t start = grouped_start(text.data(), text.size(), plus, minus, prefix);
  group_sizes sizes(grouping);
  for (std::uint64_t cursor = group_position;;) {
    const std::uint64_t size = sizes.next();
    if (size == 0 || cursor < start || size >= cursor - start) break;
    cursor -= size;
    text.insert(cursor, &separator, 1);
  }
}

std::uint64_t format_double(basic_string<char>& out, std::uint32_t flags, std::int64_t precision,
                            double value) {
  const bool negative = std::signbit(value);
  if (!std::isfinite(value)) {
    if (negative) {
      out.push_back('-');
    } else if ((flags & kShowPos) != 0) {
      out.push_back('+');
    }
    const std::uint64_t point = out.size();
    const bool upper = (flags & kUppercase) != 0;
    out.append(std::isnan(value) ? (upper ? "NaN" : "nan") : (upper ? "Inf" : "inf"));
    return point;
  }
  if (precision < 0) precision = kDefaultPrecision;
  layout_writer writer(out, flags, negative);
  const std::uint32_t field = flags & kFloatField;

  if (field == kFixed) {
    fixed_digits f;
    const std::int64_t cap = std::fabs(value) < 1.0 ? kMaxFixedSmall : kMaxFixedLarge;
    fixed_point_digits(value, precision < cap ? precision : cap, f);
    return writer.fixed(f.digits, f.count, f.point, precision);
  }

  // General: P significant digits; scientific: the first digit and
  // `precision` more.
  std::int64_t significant = 0;
  if (field == kScientific) {
    significant = precision + 1;
  } else if (precision > 0) {
    significant = precision;
  } else {
    significant = (flags & kShowPoint) != 0 ? 1 : kDefaultPrecision;
  }
  char digits[kMaxSignificant + 2];
  int d = 0;
  bool sign = false;
  const int wanted =
      significant < kMaxSignificant ? static_cast<int>(significant) : kMaxSignificant;
  double_to_digits(value, wanted, d, sign, digits, sizeof digits);
  const std::uint64_t count = std::strlen(digits);
  const bool zero = value == 0.0;
  if (zero) d = 1;

  if (field == kScientific) return writer.scientific(digits, count, d, precision, zero);

  std::int64_t k = significant;
  if ((flags & kShowPoint) == 0) {
    k = static_cast<std::int64_t>(count) < significant ? static_cast<std::int64_t>(count)
                                                       : significant;
    while (k > 0 && digits[k - 1] == '0') --k;
  }
  if (d >= -3 && d <= significant) return writer.fixed(digits, count, d, k - d);
  return writer.scientific(digits, count, d, k - 1, zero);
}

template std::uint64_t insert_grouping<char>(char*, char*, char*, const basic_string<char>&, char,
                                             char, char, std::uint64_t);
template std::uint64_t insert_grouping<char16_t>(char16_t*, char16_t*, char16_t*,
                                                 const basic_string<char>&, char16_t, char16_t,
                                                 char16_t, std::uint64_t);
template void insert_grouping<char>(basic_string<char>&, std::uint64_t, const basic_string<char>&,
                                    char, char, char, std::uint64_t);
template void insert_grouping<char16_t>(basic_string<char16_t>&, std::uint64_t,
                                        const basic_string<char>&, char16_t, char16_t, char16_t,
                                        std::uint64_t);

}  // namespace zqtc::impl
