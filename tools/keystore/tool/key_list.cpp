#include "tools/keystore/tool/key_list.h"

#include <cstring>

#include "tools/keystore/tool/tool_output.h"

using namespace KeyStoreToolOutput;

bool splitKeyList(const char* text, zqtc::vector<zqtc::string>& items) {
  const std::size_t length = std::strlen(text);
  std::size_t at = 0;
  for (;;) {
    while (at < length && isBlank(text[at])) ++at;
    if (at < length && (text[at] == '\'' || text[at] == '"')) {
      const char* close = static_cast<const char*>(std::memchr(text + at + 1, text[at], length - at - 1));
      if (close == nullptr) return false;
      std::size_t after = static_cast<std::size_t>(close - text) + 1;
      while (after < length && isBlank(text[after])) ++after;
      if (after == length || text[after] == ',') {
        items.push_back(zqtc::string(text + at + 1, static_cast<std::size_t>(close - text) - at - 1));
        if (after == length) return true;
        at = after + 1;
        continue;
      }
    }
    std::size_t end = at;
    while (end < length && text[end] != ',') ++end;
    std::size_t last = end;
    while (last > at && isBlank(text[last - 1])) --last;
    items.push_back(zqtc::string(text + at, last - at));
    if (end == length) return true;
    at = end + 1;
  }
}
