// libFuzzer target: a communication URI of any text. A text that parses is
// written again by the builder from its location and options and parsed
// once more: the location and the options must come back as they were (the
// builder's escaping keeps every value in its own option). The masked text
// and the property readers must cope with whatever the options hold. No
// input may make the parser look past its text (the sanitizers report it)
// or crash; a refused text is the URI error and is taken here.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "interfaces/orvex/impl/transport/connection_uri.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"
#include "zqt/base/string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zqtc::allocator& allocator = zqtc::allocator::get_default();
  const zqtc::string text(reinterpret_cast<const char*>(data), size, allocator);
  ORVEX::ConnectionURI uri(allocator);
  try {
    uri.parse(text.c_str());
  } catch (const zqtc::exception&) {
    return 0;
  }
  (void)uri.getMaskedText();
  (void)uri.getBooleanProperty("ENCRYPT", false);
  (void)uri.getIntProperty("PROXY_PORT", 1080);
  // The builder takes texts up to their first NUL byte: options whose name
  // or value holds one ("%00") are not its to write.
  zqtc::string rebuilt("vexa:remote://", allocator);
  rebuilt.append(uri.getLocation().data(), uri.getLocation().size());
  rebuilt.push_back('/');
  for (const auto& option : uri.getOptions()) {
    if (std::strlen(option.first.c_str()) != option.first.size() ||
        std::strlen(option.second.c_str()) != option.second.size()) {
      return 0;
    }
    ORVEX::ConnectionURI::appendOption(rebuilt, option.first.c_str(), option.second.c_str());
  }
  const ORVEX::ConnectionURI again(rebuilt.c_str(), allocator);
  if (!(again.getLocation() == uri.getLocation())) __builtin_trap();
  if (!(again.getOptions() == uri.getOptions())) __builtin_trap();
  return 0;
}
