#include "capi/connect_text.h"

#include "basisclient/text.h"

namespace capi {

namespace {

bool sameWord(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && Basis::memcasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view trimmed(std::string_view text) noexcept {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// After a closing quote or brace at `at`: blanks, then ";" or the end.
// The position after the ";" (or the end) into `position`; false when
// anything else follows.
bool endsPair(std::string_view text, std::size_t at, std::size_t& position) noexcept {
  while (at < text.size() && text[at] == ' ') ++at;
  if (at == text.size()) {
    position = at;
    return true;
  }
  if (text[at] != ';') return false;
  position = at + 1;
  return true;
}

}  // namespace

OptionKey classifyOptionKey(std::string_view key) noexcept {
  if (sameWord(key, "USER")) return OptionKey::User;
  if (sameWord(key, "PASSWORD")) return OptionKey::Password;
  if (sameWord(key, "SERVER")) return OptionKey::Server;
  if (sameWord(key, "ENCODING")) return OptionKey::Encoding;
  if (sameWord(key, "TRUNCATIONERROR")) return OptionKey::Truncation;
  return OptionKey::Property;
}

bool nextConnectOption(std::string_view text, std::size_t& position, std::string_view& key,
                       std::string_view& value) noexcept {
  if (position >= text.size()) return false;
  const std::size_t equals = text.find('=', position);
  if (equals == std::string_view::npos) return false;
  key = trimmed(text.substr(position, equals - position));
  std::size_t start = equals + 1;
  while (start < text.size() && text[start] == ' ') ++start;
  if (start == text.size()) return false;

  std::size_t next = 0;
  const char first = text[start];
  if (first == '"' || first == '\'') {
    const std::size_t close = text.find(first, start + 1);
    if (close == std::string_view::npos || !endsPair(text, close + 1, next)) return false;
    value = text.substr(start + 1, close - start - 1);
  } else {
    const std::size_t semicolon = text.find(';', start);
    const std::size_t brace = text.find('{', start);
    if (semicolon == std::string_view::npos) {
      value = text.substr(start);
      next = text.size();
    } else if (brace < semicolon) {
      const std::size_t close = text.find('}', brace);
      if (close == std::string_view::npos || !endsPair(text, close + 1, next)) return false;
      value = text.substr(start, close + 1 - start);
    } else {
      value = text.substr(start, semicolon - start);
      next = semicolon + 1;
    }
  }
  value = trimmed(value);
  if (value.size() >= 2 && value.front() == '{' && value.back() == '}') {
    value = value.substr(1, value.size() - 2);
  }
  position = next;
  return true;
}

std::int32_t encodingOptionOfWord(std::string_view word) noexcept {
  if (sameWord(word, "ASCII")) return 1;
  if (sameWord(word, "UTF8")) return 2;
  if (sameWord(word, "UCS2")) return 3;
  return 0;
}

bool isTrueWord(std::string_view word) noexcept {
  return sameWord(word, "1") || sameWord(word, "TRUE") || sameWord(word, "YES");
}

}  // namespace capi
