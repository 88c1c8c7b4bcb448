#include "interfaces/orvex/impl/keystore/key_pattern.h"

#include <cstring>

#include "crypto/shared/common/buffer.h"

namespace ORVEX {
namespace {

struct Token {
  char c;
  bool literal;  // false: the wildcard c
};

}  // namespace

bool matchesPattern(const char* pattern, const char* value, std::size_t valueLength) {
  if (pattern == nullptr || value == nullptr) return false;
  const std::size_t patternLength = std::strlen(pattern);
  // The pattern as tokens (an escaped wildcard is one literal token).
  Crypto::DynamicBuffer tokenSpace((patternLength + 1) * sizeof(Token));
  auto* tokens = reinterpret_cast<Token*>(tokenSpace.data());
  std::size_t count = 0;
  for (std::size_t i = 0; i < patternLength; ++i) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < patternLength && (pattern[i + 1] == '?' || pattern[i + 1] == '*')) {
      tokens[count++] = {pattern[++i], true};
    } else {
      tokens[count++] = {c, c != '?' && c != '*'};
    }
  }
  // One row of the table at a time: row[j] tells whether the tokens so far
  // match the first j characters of the value.
  Crypto::DynamicBuffer rows(2 * (valueLength + 1));
  bool* previous = reinterpret_cast<bool*>(rows.data());
  bool* current = previous + valueLength + 1;
  for (std::size_t j = 0; j <= valueLength; ++j) previous[j] = j == 0;
  for (std::size_t t = 0; t < count; ++t) {
    const Token token = tokens[t];
    const bool star = !token.literal && token.c == '*';
    current[0] = star && previous[0];
    for (std::size_t j = 1; j <= valueLength; ++j) {
      if (star) {
        current[j] = previous[j] || current[j - 1];
      } else if (!token.literal || token.c == value[j - 1]) {
        current[j] = previous[j - 1];
      } else {
        current[j] = false;
      }
    }
    bool* swap = previous;
    previous = current;
    current = swap;
  }
  return previous[valueLength];
}

}  // namespace ORVEX
