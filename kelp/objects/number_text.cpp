#include "kelp/objects/number_text.h"

#include <limits>

namespace objects {

std::int32_t numberOfText(const zqtc::string& theText) noexcept {
  std::size_t i = 0;
  while (i < theText.size() && (theText[i] == ' ' || (theText[i] >= '\t' && theText[i] <= '\r')))
    ++i;
  bool aNegative = false;
  if (i < theText.size() && (theText[i] == '+' || theText[i] == '-'))
    aNegative = theText[i++] == '-';
  std::int64_t aValue = 0;
  constexpr std::int64_t aLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < theText.size() && theText[i] >= '0' && theText[i] <= '9'; ++i) {
    aValue = aValue * 10 + (theText[i] - '0');
    if (aValue > aLimit) aValue = aLimit;
  }
  if (aNegative) return static_cast<std::int32_t>(-aValue);
  return static_cast<std::int32_t>(aValue == aLimit ? aLimit - 1 : aValue);
}

}  // namespace objects
