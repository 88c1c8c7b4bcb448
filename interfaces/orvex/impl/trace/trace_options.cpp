#include "interfaces/orvex/impl/trace/trace_options.h"

#include <cstring>
#include <limits>
#include <string_view>

#include "basisclient/text.h"
#include "interfaces/orvex/impl/trace/bounded_text.h"

namespace ORVEX {

namespace {

constexpr std::size_t kMaxOptionsLength = 4095;
constexpr std::int64_t kMinFileSize = 8192;

bool equalsIgnoringCase(std::string_view text, std::string_view word) noexcept {
  return text.size() == word.size() &&
         Basis::memcasecmp(text.data(), word.data(), text.size()) == 0;
}

bool isBlank(char c) noexcept { return c == ' '; }

// One item "key" or "key=value".
struct Item {
  std::string_view key;
  std::string_view value;
  bool hasValue = false;
};

Item splitItem(std::string_view item) noexcept {
  Item result;
  const std::size_t equals = item.find('=');
  if (equals == std::string_view::npos) {
    result.key = item;
  } else {
    result.key = item.substr(0, equals);
    result.value = item.substr(equals + 1);
    result.hasValue = true;
  }
  return result;
}

std::int32_t levelOf(const Item& item) noexcept {
  return item.hasValue ? parseTraceLevel(item.value.data(), item.value.size()) : 15;
}

void applyItem(ParsedTraceOptions& options, const Item& item) noexcept {
  const std::string_view key = item.key;
  if (equalsIgnoringCase(key, "API")) {
    options.api = levelOf(item);
  } else if (equalsIgnoringCase(key, "SQL")) {
    options.sql = options.distribution = levelOf(item);
  } else if (equalsIgnoringCase(key, "DEBUG")) {
    options.debug = levelOf(item);
  } else if (equalsIgnoringCase(key, "DISTRIBUTION")) {
    options.distribution = levelOf(item);
  } else if (equalsIgnoringCase(key, "PACKET")) {
    if (!item.hasValue) {
      options.packet = 1;
    } else if (equalsIgnoringCase(item.value, "ON") ||
               equalsIgnoringCase(item.value, "UNLIMITED")) {
      options.packet = 1;
      options.packetLimit = -1;
    } else if (equalsIgnoringCase(item.value, "OFF")) {
      options.packet = 0;
      options.packetLimit = -1;
    } else {
      const std::int64_t size = parseTraceSize(item.value.data(), item.value.size());
      options.packet = size < 0 ? 0 : 1;
      options.packetLimit = size;
    }
  } else if (equalsIgnoringCase(key, "CSE")) {
    options.cse = true;
  } else if (equalsIgnoringCase(key, "FLUSH")) {
    options.flush = true;
  } else if (equalsIgnoringCase(key, "SIZE")) {
    if (!item.hasValue || item.value.empty()) return;
    if (equalsIgnoringCase(item.value, "UNLIMITED")) {
      options.fileSize = -1;
      return;
    }
    const std::int64_t size = parseTraceSize(item.value.data(), item.value.size());
    options.fileSize = size < 0 ? -1 : (size < kMinFileSize ? kMinFileSize : size);
  } else if (equalsIgnoringCase(key, "OFF") || equalsIgnoringCase(key, "NONE")) {
    options = ParsedTraceOptions();
  }
}

}  // namespace

std::int32_t parseTraceLevel(const char* text) noexcept {
  return text == nullptr ? 15 : parseTraceLevel(text, std::strlen(text));
}

std::int32_t parseTraceLevel(const char* text, std::size_t length) noexcept {
  if (text == nullptr) return 15;
  const std::string_view name(text, length);
  for (const TraceLevelName& entry : TRACE_LEVEL_NAMES) {
    if (equalsIgnoringCase(name, entry.name)) return static_cast<std::int32_t>(entry.level);
  }
  return 15;  // empty and anything else
}

std::int64_t parseTraceSize(const char* text, std::size_t length) noexcept {
  if (text == nullptr) return -1;
  std::size_t i = 0;
  if (i == length || text[i] < '0' || text[i] > '9') return -1;
  std::int64_t number = 0;
  while (i < length && text[i] >= '0' && text[i] <= '9') {
    number = number * 10 + (text[i] - '0');
    if (number > std::numeric_limits<std::int32_t>::max()) return -1;
    ++i;
  }
  while (i < length && isBlank(text[i])) ++i;
  std::int64_t scale = 1;
  if (i < length) {
    switch (text[i]) {
      case 'K':
      case 'k':
        scale = 1024;
        ++i;
        break;
      case 'M':
      case 'm':
        scale = 1048576;
        ++i;
        break;
      case 'G':
      case 'g':
        scale = 1073741824;
        ++i;
        break;
      default:
        break;
    }
  }
  if (i < length && (text[i] == 'B' || text[i] == 'b')) ++i;
  while (i < length && isBlank(text[i])) ++i;
  return i == length ? number * scale : -1;
}

void parseTraceOptions(ParsedTraceOptions& options, const char* text) noexcept {
  if (text == nullptr) return;
  std::string_view rest(text, strnlen(text, kMaxOptionsLength));
  while (true) {
    const std::size_t comma = rest.find(',');
    applyItem(options, splitItem(rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
}

std::size_t ParsedTraceOptions::toTraceFlags(bool withValues, char* buffer,
                                             std::size_t size) const noexcept {
  if (size == 0) return 0;
  internal::BoundedText text(buffer, size);
  bool first = true;
  const auto item = [&](const char* letter) -> internal::BoundedText& {
    if (!first) text << ":";
    first = false;
    return text << letter;
  };
  if (callTrace) item("c");
  if (api != 0) {
    item("A");
    if (withValues) text.number(api);
  }
  if (debug != 0) {
    item("d");
    if (withValues) text.number(debug);
  }
  if (cse) item("C");
  // "a" sets the DISTRIBUTION level too, so a DISTRIBUTION level of its own
  // follows it; where both are the same "D" keeps its place.
  const bool distributionAfterSql = sql != 0 && distribution != sql;
  const auto distributionItem = [&] {
    if (distribution == 0) return;
    item("D");
    if (withValues) text.number(distribution);
  };
  if (!distributionAfterSql) distributionItem();
  if (sql != 0) {
    item("a");
    if (withValues) text.number(sql);
  }
  if (distributionAfterSql) distributionItem();
  if (z) item("z");
  if (flush && withValues) item("F");
  if (application != 0) item("G").number(application);
  if (packet != 0) {
    item("p");
    if (packetLimit > 0) text.number(packetLimit);
  }
  if (fileSize > 0) item("s").number(fileSize);
  if (stopOnError) {
    item("e").number(stopCode);
    if (stopCount != 0) (text << "/").number(stopCount);
  }
  if (errorMode) {
    item("E");
    for (std::int32_t i = 0; i < errorCodeCount && i < TraceSettings::MAX_ERROR_CODES; ++i) {
      if (i > 0) text << ",";
      text.number(errorCodes[i]);
    }
    (text << "/").number(errorBufferSize);
    (text << "/").number(maxOccurrences);
  }
  return text.size();
}

}  // namespace ORVEX
