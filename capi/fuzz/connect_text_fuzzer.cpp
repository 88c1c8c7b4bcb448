// libFuzzer target: a connect text of any bytes, read pair by pair as a
// connection reads it, and each key and value taken as the connection
// takes them (key classification, encoding and true words). Every pair
// must consume text (the reader ends), stay within the text, and hand out
// a key and a value that lie inside what it consumed, the key without "="
// and without blanks around it. No input may make the reader look past the
// text (the sanitizers report it) or crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "capi/connect_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t position = 0;
  std::string_view key;
  std::string_view value;
  for (;;) {
    const std::size_t start = position;
    if (!capi::nextConnectOption(text, position, key, value)) break;
    if (position <= start || position > text.size()) __builtin_trap();
    const auto inside = [&](std::string_view part) {
      return part.data() >= text.data() + start &&
             part.data() + part.size() <= text.data() + position;
    };
    if (!inside(key) || !inside(value)) __builtin_trap();
    if (key.find('=') != std::string_view::npos) __builtin_trap();
    if (!key.empty() && (key.front() == ' ' || key.back() == ' ')) __builtin_trap();
    switch (capi::classifyOptionKey(key)) {
      case capi::OptionKey::Encoding:
        (void)capi::encodingOptionOfWord(value);
        break;
      case capi::OptionKey::Truncation:
        (void)capi::isTrueWord(value);
        break;
      default:
        break;
    }
  }
  return 0;
}
