#include "interfaces/orvex/impl/transport/connection_uri.h"

#include <cstring>

#include "basisclient/ascii_case.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/properties/property_masking.h"
#include "interfaces/orvex/impl/properties/property_readers.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"

namespace ORVEX {

namespace {

int hexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Appends [from, to) to `out` with every "%XX" turned into its byte.
void appendUnescaped(zqtc::string& out, const char* from, const char* to) {
  while (from < to) {
    if (*from == '%' && to - from >= 3) {
      const int high = hexValue(from[1]);
      const int low = hexValue(from[2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        from += 3;
        continue;
      }
    }
    out.push_back(*from++);
  }
}

void appendEscaped(zqtc::string& out, const char* text, bool isName) {
  static const char digits[] = "0123456789ABCDEF";
  for (const char* p = text == nullptr ? "" : text; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    const bool escape = c == '%' || c == '&' || (isName && (c == '=' || c < 0x21 || c > 0x7E));
    if (escape) {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
}

bool isSecret(const char* name, std::size_t nameLength, const char* value, std::size_t valueLength,
              zqtc::allocator& allocator) {
  const EncodedString key(name, static_cast<std::int64_t>(nameLength),
                          EncodedString::Encoding::Ascii, allocator);
  const EncodedString text(value, static_cast<std::int64_t>(valueLength),
                           EncodedString::Encoding::Ascii, allocator);
  return PropertyMasking::isMasked(key, text);
}

// Where the options of `text` begin: after the "/" that ends the location
// (the whole length when there is none yet).
std::size_t optionsStart(const char* text) noexcept {
  const char* location = std::strstr(text, "://");
  if (location == nullptr) return std::strlen(text);
  location += 3;
  const char* search = location;
  if (*location == '[') {
    const char* bracket = std::strchr(location, ']');
    if (bracket != nullptr) search = bracket;
  }
  const char* slash = std::strchr(search, '/');
  return slash == nullptr ? std::strlen(text) : static_cast<std::size_t>(slash + 1 - text);
}

}  // namespace

ConnectionURI::ConnectionURI(zqtc::allocator& allocator) noexcept
    : text_(allocator),
      scheme_(allocator),
      subscheme_(allocator),
      location_(allocator),
      options_(allocator) {}

ConnectionURI::ConnectionURI(const char* text, zqtc::allocator& allocator)
    : ConnectionURI(allocator) {
  parse(text);
}

ConnectionURI::ConnectionURI(const ConnectionURI& other, zqtc::allocator& allocator)
    : text_(other.text_, allocator),
      scheme_(other.scheme_, allocator),
      subscheme_(other.subscheme_, allocator),
      location_(other.location_, allocator),
      options_(other.options_, allocator) {}

void ConnectionURI::parse(const char* text) {
  zqtc::allocator& allocator = getAllocator();
  if (text == nullptr) {
    zqtc::exception e(__FILE__, __LINE__, ERR_ORVEX_INVALID_COMMUNICATIONURI());
    e << zqtc::msgarg_text("uri", "(null pointer)");
    zqtc::raise_exception(e);
  }
  const char* const end = text + std::strlen(text);
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr) raiseInvalidCommunicationURI(text, allocator, __FILE__, __LINE__);
  const char* second = std::strchr(colon + 1, ':');
  if (second == nullptr) raiseInvalidCommunicationURI(text, allocator, __FILE__, __LINE__);
  const char* location = second + 1;
  if (end - location < 2 || location[0] != '/' || location[1] != '/') {
    raiseInvalidCommunicationURI(text, allocator, __FILE__, __LINE__);
  }
  location += 2;
  const char* search = location;
  if (*location == '[') {
    const char* bracket = std::strchr(location, ']');
    if (bracket == nullptr) raiseInvalidCommunicationURI(text, allocator, __FILE__, __LINE__);
    search = bracket;
  }
  const char* slash = std::strchr(search, '/');
  if (slash == nullptr) raiseInvalidCommunicationURI(text, allocator, __FILE__, __LINE__);

  ConnectionURI parsed(allocator);
  parsed.text_.assign(text, static_cast<std::size_t>(end - text));
  parsed.scheme_.assign(text, static_cast<std::size_t>(colon - text));
  parsed.subscheme_.assign(colon + 1, static_cast<std::size_t>(second - colon - 1));
  parsed.location_.assign(location, static_cast<std::size_t>(slash - location));
  const char* item = slash + 1;
  if (item < end) {
    for (;;) {
      const char* itemEnd = std::strchr(item, '&');
      if (itemEnd == nullptr) itemEnd = end;
      const char* equals = static_cast<const char*>(
          std::memchr(item, '=', static_cast<std::size_t>(itemEnd - item)));
      const char* nameEnd = equals == nullptr ? itemEnd : equals;
      zqtc::string name(allocator);
      appendUnescaped(name, item, nameEnd);
      for (char* c = name.begin(); c != name.end(); ++c) *c = Basis::toUpperASCII(*c);
      zqtc::string value(allocator);
      if (equals != nullptr) appendUnescaped(value, equals + 1, itemEnd);
      auto inserted = parsed.options_.try_emplace(name, value);
      if (!inserted.second) inserted.first->second = value;
      if (itemEnd == end) break;
      item = itemEnd + 1;
    }
  }
  text_.swap(parsed.text_);
  scheme_.swap(parsed.scheme_);
  subscheme_.swap(parsed.subscheme_);
  location_.swap(parsed.location_);
  options_.swap(parsed.options_);
}

const zqtc::string* ConnectionURI::getProperty(const char* name) const {
  zqtc::string key(name, std::strlen(name), getAllocator());
  for (char* c = key.begin(); c != key.end(); ++c) *c = Basis::toUpperASCII(*c);
  const auto found = options_.find(key);
  return found == options_.end() ? nullptr : &found->second;
}

bool ConnectionURI::getBooleanProperty(const char* name, bool defaultValue) const {
  return PropertyReaders::booleanOf(PropertyValue::of(getProperty(name)), defaultValue);
}

std::uint32_t ConnectionURI::getIntProperty(const char* name, std::uint32_t defaultValue) const {
  return PropertyReaders::unsignedByRule(NumberRule::Stream, PropertyValue::of(getProperty(name)),
                                         defaultValue);
}

zqtc::string ConnectionURI::getMaskedText() const {
  return maskedUriText(text_.c_str(), getAllocator());
}

void ConnectionURI::appendOption(zqtc::string& uri, const char* name, const char* value) {
  if (uri.size() > optionsStart(uri.c_str())) uri.push_back('&');
  appendEscaped(uri, name, true);
  uri.push_back('=');
  appendEscaped(uri, value, false);
}

zqtc::string ConnectionURI::maskedUriText(const char* text, zqtc::allocator& allocator) {
  zqtc::string out(allocator);
  if (text == nullptr) return out;
  const char* const end = text + std::strlen(text);
  const char* item = text;
  for (;;) {
    const char* itemEnd = std::strchr(item, '&');
    if (itemEnd == nullptr) itemEnd = end;
    const char* equals =
        static_cast<const char*>(std::memchr(item, '=', static_cast<std::size_t>(itemEnd - item)));
    if (equals == nullptr) {
      out.append(item, static_cast<std::size_t>(itemEnd - item));
    } else {
      const char* name = equals;
      while (name > item && name[-1] != '/') --name;
      zqtc::string plainName(allocator);
      appendUnescaped(plainName, name, equals);
      zqtc::string plainValue(allocator);
      appendUnescaped(plainValue, equals + 1, itemEnd);
      out.append(item, static_cast<std::size_t>(equals + 1 - item));
      if (isSecret(plainName.data(), plainName.size(), plainValue.data(), plainValue.size(),
                   allocator)) {
        out.append("***");
      } else {
        out.append(equals + 1, static_cast<std::size_t>(itemEnd - equals - 1));
      }
    }
    if (itemEnd == end) break;
    out.push_back('&');
    item = itemEnd + 1;
  }
  return out;
}

void raiseInvalidCommunicationURI(const char* text, zqtc::allocator& allocator, const char* file,
                                  int line) {
  const zqtc::string masked = ConnectionURI::maskedUriText(text, allocator);
  zqtc::exception e(file, line, ERR_ORVEX_INVALID_COMMUNICATIONURI());
  e << zqtc::msgarg_text("uri", masked.c_str());
  zqtc::raise_exception(e);
}

}  // namespace ORVEX
