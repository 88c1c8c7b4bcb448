// The password literals of SQL text and their masked hex dump.
#include "interfaces/orvex/impl/trace/sql_password_masking.h"

#include "basisclient/text.h"
#include "interfaces/orvex/impl/trace/byte_printers.h"
#include "zqt/base/ostream.h"

namespace ORVEX::SqlPasswordMasking {
namespace {

constexpr char KEYWORD[] = "PASSWORD";
constexpr std::size_t KEYWORD_LENGTH = sizeof KEYWORD - 1;

// A byte of a word: ASCII letters and digits, _, $, #, and every byte of a
// multi-byte character.
bool isWordByte(std::uint8_t b) noexcept {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' ||
         b == '$' || b == '#' || b >= 0x80;
}

bool isBlank(std::uint8_t b) noexcept {
  return b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\f' || b == '\v';
}

// The reader over text[0, length).
class Lexer {
 public:
  Lexer(const std::uint8_t* text, std::size_t length) noexcept : text_(text), length_(length) {}

  // Where a quoted part (at a quote) ends: behind its closing quote, a
  // doubled quote standing for itself; the end for an unclosed one.
  std::size_t afterQuoted(std::size_t at) const noexcept {
    const std::uint8_t quote = text_[at];
    for (std::size_t i = at + 1; i < length_; ++i) {
      if (text_[i] != quote) continue;
      if (i + 1 < length_ && text_[i + 1] == quote) {
        ++i;
        continue;
      }
      return i + 1;
    }
    return length_;
  }
  // Where a comment starting at `at` ends (`at` itself when none starts).
  std::size_t afterComment(std::size_t at) const noexcept {
    if (at + 1 >= length_) return at;
    if (text_[at] == '-' && text_[at + 1] == '-') {
      std::size_t i = at + 2;
      while (i < length_ && text_[i] != '\n') ++i;
      return i;
    }
    if (text_[at] == '/' && text_[at + 1] == '*') {
      for (std::size_t i = at + 2; i + 1 < length_; ++i) {
        if (text_[i] == '*' && text_[i + 1] == '/') return i + 2;
      }
      return length_;
    }
    return at;
  }
  // The first byte at or after `at` that is no blank and starts no comment.
  std::size_t skipBlanksAndComments(std::size_t at) const noexcept {
    while (at < length_) {
      if (isBlank(text_[at])) {
        ++at;
        continue;
      }
      const std::size_t after = afterComment(at);
      if (after == at) return at;
      at = after;
    }
    return at;
  }
  // The end of the literal that starts at `at`.
  std::size_t afterLiteral(std::size_t at) const noexcept {
    while (at < length_) {
      const std::uint8_t b = text_[at];
      if (b == '\'' || b == '"') {
        at = afterQuoted(at);
      } else if (isBlank(b) || b == ';' || b == ',' || b == '(' || b == ')') {
        return at;
      } else {
        ++at;
      }
    }
    return at;
  }
  bool isKeyword(std::size_t begin, std::size_t end) const noexcept {
    return end - begin == KEYWORD_LENGTH &&
           Basis::strncasecmp(reinterpret_cast<const char*>(text_ + begin), KEYWORD,
                              KEYWORD_LENGTH) == 0;
  }

  std::uint8_t at(std::size_t i) const noexcept { return text_[i]; }
  std::size_t length() const noexcept { return length_; }

 private:
  const std::uint8_t* text_;
  std::size_t length_;
};

}  // namespace

Range nextPasswordLiteral(const std::uint8_t* text, std::size_t length, std::size_t from) noexcept {
  const Lexer lexer(text, length);
  std::size_t i = from;
  while (i < length) {
    const std::uint8_t b = lexer.at(i);
    if (b == '\'' || b == '"') {
      i = lexer.afterQuoted(i);
      continue;
    }
    const std::size_t afterComment = lexer.afterComment(i);
    if (afterComment != i) {
      i = afterComment;
      continue;
    }
    if (!isWordByte(b)) {
      ++i;
      continue;
    }
    const std::size_t wordBegin = i;
    while (i < length && isWordByte(lexer.at(i))) ++i;
    if (!lexer.isKeyword(wordBegin, i)) continue;
    std::size_t begin = lexer.skipBlanksAndComments(i);
    if (begin < length && lexer.at(begin) == '=') {  // "=" or "=>"
      const std::size_t arrow = begin + 1 < length && lexer.at(begin + 1) == '>' ? 2 : 1;
      begin = lexer.skipBlanksAndComments(begin + arrow);
    }
    const std::size_t end = lexer.afterLiteral(begin);
    if (end > begin) return {begin, end};
    i = begin;
  }
  return {length, length};
}

zqtc::ostream& printMaskedHexDump(zqtc::ostream& out, const std::uint8_t* text, std::size_t length,
                                  std::uint32_t indent) {
  if (text == nullptr) return out;
  HexDumpWriter dump(out, indent);
  writeMasked(text, length,
              [&dump](const std::uint8_t* bytes, std::size_t count) { dump.write(bytes, count); });
  return out;
}

}  // namespace ORVEX::SqlPasswordMasking
