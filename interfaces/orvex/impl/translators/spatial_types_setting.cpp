#include "basisclient/text.h"
#include "interfaces/orvex/impl/translators/translator_item.h"

namespace ORVEX::Conversion {

std::int32_t spatialTypesSetting(const char* value) noexcept {
  if (value == nullptr || value[0] == 0) return 0;
  if (value[0] == '2' && value[1] == 0) return 2;
  static const char* const FALSE_TEXTS[] = {"0", "FALSE", "NO", "OFF"};
  for (const char* text : FALSE_TEXTS) {
    if (Basis::strcasecmp(value, text) == 0) return 0;
  }
  return 1;
}

}  // namespace ORVEX::Conversion
