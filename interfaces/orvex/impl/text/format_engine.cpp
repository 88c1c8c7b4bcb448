#include "interfaces/orvex/impl/text/format_engine.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "interfaces/orvex/impl/text/fixed_point_digits.h"
#include "interfaces/orvex/impl/text/unicode_conversion.h"

namespace support::UC {
namespace {

constexpr std::size_t COUNT_LIMIT = std::numeric_limits<std::int32_t>::max();

// The argument list of one formatting call.
struct Arguments {
  va_list list;
};

struct Directive {
  std::size_t width = 0;
  std::size_t precision = 0;
  bool precisionGiven = false;
  char lengthModifier = 0;
  char conversion = 0;
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  bool zero = false;
  bool byteCounts = false;
  const sp77_Encoding* argument = nullptr;
};

// One piece of output: an 8-bit prefix (sign, "0x"), `zeros` zero digits,
// a text in its encoding, and `trailingZeros` zero digits.
struct Piece {
  const char* prefix = "";
  std::size_t prefixLength = 0;
  std::size_t zeros = 0;
  const void* text = "";
  std::size_t textBytes = 0;
  std::int64_t textCharacters = 0;
  const sp77_Encoding* textEncoding = nullptr;
  std::size_t trailingZeros = 0;
};

class Formatter {
 public:
  Formatter(const sp77_Encoding& output, std::uint8_t* buffer, std::size_t room,
            Arguments& args) noexcept
      : output_(output), begin_(buffer), cursor_(buffer), room_(room), args_(args) {}

  // Runs the format; false after a failure.
  bool run(const char* format) {
    const char* p = format;
    while (*p != 0 && !exhausted()) {
      if (*p != '%') {
        const char* literal = p;
        while (*p != 0 && *p != '%') ++p;
        if (!output_.appendAscii(cursor_, room_, literal, static_cast<std::size_t>(p - literal))) {
          return false;
        }
        continue;
      }
      ++p;
      Directive d;
      if (!parse(p, d) || !carryOut(d)) return false;
    }
    return true;
  }

  std::uint8_t* cursor() const noexcept { return cursor_; }

 private:
  bool exhausted() const noexcept { return room_ < unitSize(); }
  std::size_t unitSize() const noexcept {
    return output_.fixedCharacterSize > 1 ? static_cast<std::size_t>(output_.fixedCharacterSize)
                                          : 1;
  }

  int nextInt() { return va_arg(args_.list, int); }

  static std::size_t readCount(const char*& p) noexcept {
    std::size_t value = 0;
    while (*p >= '0' && *p <= '9') {
      value = value * 10 + static_cast<std::size_t>(*p++ - '0');
      if (value > COUNT_LIMIT) value = COUNT_LIMIT;
    }
    return value;
  }

  // Reads flags, width, precision, length modifier and conversion at p.
  bool parse(const char*& p, Directive& d) {
    for (bool flags = true; flags;) {
      switch (*p) {
        case ' ':
          d.space = true;
          break;
        case '#':
          d.alternate = true;
          break;
        case '\'':
          d.byteCounts = true;
          break;
        case '+':
          d.plus = true;
          break;
        case '-':
          d.left = true;
          break;
        case '0':
          d.zero = true;
          break;
        case '=':
          if (const sp77_Encoding* e = encodingDescriptor(nextInt())) d.argument = e;
          break;
        default:
          flags = false;
          continue;
      }
      ++p;
    }
    if (*p == '*') {
      ++p;
      const int width = nextInt();
      if (width < 0) d.left = true;
      d.width = width < 0 ? static_cast<std::size_t>(-static_cast<std::int64_t>(width))
                          : static_cast<std::size_t>(width);
    } else {
      d.width = readCount(p);
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        ++p;
        const int precision = nextInt();
        d.precisionGiven = precision >= 0;
        d.precision = d.precisionGiven ? static_cast<std::size_t>(precision) : 0;
      } else {
        d.precision = readCount(p);
        d.precisionGiven = true;
      }
    }
    if (*p == 'L' || *p == 'h' || *p == 'l' || *p == 'q') d.lengthModifier = *p++;
    if (*p == 0) return false;
    d.conversion = *p++;

    if (d.argument == nullptr) {
      d.argument = encodingDescriptor(d.conversion == 'S' ? 3 : d.conversion == 'U' ? 4 : 1);
    }
    const char c = d.conversion;
    if (c == 'e' || c == 'E' || c == 'f' || c == 'F' || c == 'g' || c == 'G') {
      if (!d.precisionGiven) d.precision = 6;
      d.precisionGiven = true;
    } else if (d.byteCounts && d.argument->fixedCharacterSize >= 2) {
      const auto size = static_cast<std::size_t>(d.argument->fixedCharacterSize);
      d.width /= size;
      d.precision /= size;
      d.byteCounts = false;
    }
    return true;
  }

  bool carryOut(const Directive& d) {
    switch (d.conversion) {
      case '%':
        return writeAscii(d, "%", 1);
      case 'c': {
        const char c = static_cast<char>(nextInt());
        return writeAscii(d, &c, 1);
      }
      case 'd':
      case 'i':
        return signedInteger(d);
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        return unsignedInteger(d, readUnsigned(d));
      case 'p':
      case 'P':
        return unsignedInteger(d, std::bit_cast<std::uintptr_t>(va_arg(args_.list, const void*)));
      case 'f':
      case 'F':
        return fixedPoint(d, va_arg(args_.list, double));
      case 's':
      case 'S':
        return string(d, va_arg(args_.list, const void*));
      case 'n':
        return storeCount(d);
      default:
        return false;
    }
  }

  std::uint64_t readUnsigned(const Directive& d) {
    if (d.lengthModifier == 'q') return va_arg(args_.list, std::uint64_t);
    const unsigned value = va_arg(args_.list, unsigned);
    return d.lengthModifier == 'h' ? static_cast<std::uint16_t>(value) : value;
  }

  bool signedInteger(const Directive& d) {
    std::int64_t value;
    if (d.lengthModifier == 'q') {
      value = va_arg(args_.list, std::int64_t);
    } else {
      const int v = va_arg(args_.list, int);
      value = d.lengthModifier == 'h' ? static_cast<std::int16_t>(v) : v;
    }
    const char* sign = value < 0 ? "-" : d.plus ? "+" : d.space ? " " : "";
    const std::uint64_t magnitude =
        value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    char digits[64];
    const std::size_t n = toDigits(magnitude, 10, false, digits);
    return integerPiece(d, sign, digits, n);
  }

  bool unsignedInteger(const Directive& d, std::uint64_t value) {
    const char c = d.conversion;
    const unsigned base = c == 'o' ? 8 : c == 'u' ? 10 : 16;
    const bool upper = c == 'X' || c == 'P';
    char digits[64];
    const std::size_t n = toDigits(value, base, upper, digits);
    const char* prefix = "";
    if (d.alternate && base == 16) prefix = "0x";  // the 17th digit of both tables is x
    if (d.alternate && base == 8 && digits[0] != '0' && zerosFor(d, n) == 0) prefix = "0";
    return integerPiece(d, prefix, digits, n);
  }

  static std::size_t zerosFor(const Directive& d, std::size_t digits) noexcept {
    const std::size_t precision = d.precisionGiven ? d.precision : 1;
    return precision > digits ? precision - digits : 0;
  }

  static std::size_t toDigits(std::uint64_t value, unsigned base, bool upper, char* out) noexcept {
    const char* table = upper ? "0123456789ABCDEFx" : "0123456789abcdefx";
    char reversed[64];
    std::size_t n = 0;
    do {
      reversed[n++] = table[value % base];
      value /= base;
    } while (value != 0);
    for (std::size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
  }

  bool integerPiece(const Directive& d, const char* prefix, const char* digits, std::size_t n) {
    Piece piece;
    piece.prefix = prefix;
    piece.prefixLength = std::strlen(prefix);
    piece.zeros = zerosFor(d, n);
    setAsciiText(piece, digits, n);
    return write(d, piece);
  }

  bool fixedPoint(const Directive& d, double value) {
    const char* special = specialValue(value);
    if (special != nullptr) return writeAscii(d, special, 4);
    Piece piece;
    piece.prefix = std::signbit(value) ? "-" : d.plus ? "+" : d.space ? " " : "";
    piece.prefixLength = std::strlen(piece.prefix);
    impl::FixedPointDigits digits;
    impl::fixedPointDigits(value, d.precision, digits);
    // Integer digits, the point, the computed fraction digits.
    char text[impl::MAX_INTEGER_DIGITS + 1 + impl::MAX_FRACTION_DIGITS];
    std::size_t n = digits.integerLength;
    std::memcpy(text, digits.integer, n);
    if (d.precision > 0 || d.alternate) text[n++] = '.';
    std::memcpy(text + n, digits.fraction, digits.fractionLength);
    n += digits.fractionLength;
    setAsciiText(piece, text, n);
    piece.trailingZeros = digits.trailingZeros;
    return write(d, piece);
  }

  // The four-character text of a value that is not printed with digits, or
  // null.
  static const char* specialValue(double value) noexcept {
    const bool negative = std::signbit(value);
    switch (std::fpclassify(value)) {
      case FP_NAN: {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        return (bits & (std::uint64_t{1} << 51)) != 0 ? "NaNQ" : "NaNS";
      }
      case FP_INFINITE:
        return negative ? "-Inf" : "+Inf";
      case FP_SUBNORMAL:
        return negative ? "-Den" : "+Den";
      case FP_ZERO:
        return negative ? "-0.0" : nullptr;
      case FP_NORMAL:
        return nullptr;
      default:
        return "NaN?";
    }
  }

  bool string(const Directive& d, const void* text) {
    Piece piece;
    if (text == nullptr) {
      setAsciiText(piece, "(null)", 6);
      return write(d, piece);
    }
    StringMeasure measure;
    const auto limit = d.precisionGiven ? static_cast<std::int64_t>(d.precision) : -1;
    d.argument->stringInfo(text, limit, d.byteCounts, measure);
    if (measure.corrupted) return true;  // prints nothing
    piece.text = text;
    piece.textBytes = static_cast<std::size_t>(measure.bytes);
    piece.textCharacters = measure.characters;
    piece.textEncoding = d.argument;
    return write(d, piece);
  }

  bool storeCount(const Directive& d) {
    void* target = va_arg(args_.list, void*);
    if (d.lengthModifier == 'L' || target == nullptr) return false;
    const std::int64_t count = cursor_ - begin_;
    if (d.lengthModifier == 'h') {
      const auto value = static_cast<std::int16_t>(count);
      std::memcpy(target, &value, sizeof value);
    } else if (d.lengthModifier == 'q') {
      std::memcpy(target, &count, sizeof count);
    } else {
      const auto value = static_cast<std::int32_t>(count);
      std::memcpy(target, &value, sizeof value);
    }
    return true;
  }

  static void setAsciiText(Piece& piece, const char* text, std::size_t n) noexcept {
    piece.text = text;
    piece.textBytes = n;
    piece.textCharacters = static_cast<std::int64_t>(n);
    piece.textEncoding = encodingDescriptor(1);
  }

  bool writeAscii(const Directive& d, const char* text, std::size_t n) {
    Piece piece;
    setAsciiText(piece, text, n);
    return write(d, piece);
  }

  // Writes `count` zero digits; false when not all of them fit.
  bool zeros(std::size_t count) {
    const std::size_t need = count * (unitSize());
    if (need > room_) return false;
    output_.fillChar(cursor_, room_, '0', count);
    return true;
  }

  bool write(const Directive& d, Piece& piece) {
    const std::size_t text =
        d.byteCounts ? piece.textBytes : static_cast<std::size_t>(piece.textCharacters);
    std::size_t length = piece.prefixLength + piece.zeros + text + piece.trailingZeros;
    std::size_t width = d.width;
    // With zero padding the sign or prefix goes first, then the zeros.
    if (d.zero && !d.left && piece.prefixLength > 0) {
      if (!output_.appendAscii(cursor_, room_, piece.prefix, piece.prefixLength)) return false;
      width = width > piece.prefixLength ? width - piece.prefixLength : 0;
      length -= piece.prefixLength;
      piece.prefixLength = 0;
    }
    const std::size_t padding = width > length ? width - length : 0;
    // Left-justified text is padded with blanks: zeros behind a number
    // would change its value.
    if (!d.left) output_.fillChar(cursor_, room_, d.zero ? '0' : ' ', padding);
    if (piece.prefixLength > 0 &&
        !convert(encodingDescriptor(1), piece.prefix, piece.prefixLength)) {
      return false;
    }
    if (!zeros(piece.zeros) || !convert(piece.textEncoding, piece.text, piece.textBytes) ||
        !zeros(piece.trailingZeros)) {
      return false;
    }
    if (d.left) output_.fillChar(cursor_, room_, ' ', padding);
    return true;
  }

  bool convert(const sp77_Encoding* encoding, const void* text, std::size_t bytes) {
    if (bytes == 0) return true;
    std::size_t written = 0;
    std::size_t consumed = 0;
    const EngineResult result =
        output_.convertFrom(cursor_, room_, &written, encoding, text, bytes, &consumed);
    cursor_ += written;
    room_ -= written;
    return result == ENGINE_OK;
  }

  const sp77_Encoding& output_;
  std::uint8_t* begin_;
  std::uint8_t* cursor_;
  std::size_t room_;
  Arguments& args_;
};

}  // namespace

std::int32_t sp77_Encoding::format(void* buffer, std::size_t size, const char* text,
                                   va_list args) const {
  if (classReference != &sp77_EncodingType) return -1;
  if (size == 0) return 0;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  const auto unit = static_cast<std::size_t>(terminatorSize);
  if (size < unit) {
    std::memset(bytes, 0, size);
    return 0;
  }
  Arguments arguments;
  va_copy(arguments.list, args);
  Formatter formatter(*this, bytes, size - unit, arguments);
  bool ok = false;
  try {
    ok = text != nullptr && formatter.run(text);
  } catch (...) {
    va_end(arguments.list);
    std::memcpy(formatter.cursor(), terminator, unit);
    throw;
  }
  va_end(arguments.list);
  std::memcpy(formatter.cursor(), terminator, unit);
  return ok ? static_cast<std::int32_t>(formatter.cursor() - bytes) : -1;
}

std::int32_t formatIntoBufferV(std::int32_t encoding, void* buffer, std::size_t size,
                               const char* format, va_list args) {
  const sp77_Encoding* descriptor = encodingDescriptor(encoding);
  if (descriptor == nullptr) return -1;
  try {
    return descriptor->format(buffer, size, format, args);
  } catch (...) {
    return 0;
  }
}

std::int32_t formatIntoBuffer(std::int32_t encoding, void* buffer, std::size_t size,
                              const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::int32_t result = formatIntoBufferV(encoding, buffer, size, format, args);
  va_end(args);
  return result;
}

}  // namespace support::UC
