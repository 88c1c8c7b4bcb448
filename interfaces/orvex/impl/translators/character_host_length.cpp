#include "interfaces/orvex/impl/translators/character_host_length.h"

#include "interfaces/orvex/impl/text/host_length.h"

namespace ORVEX::Conversion {

bool characterHostLength(const Translator& translator, const TranslatorItem& item,
                         const CharacterHost& host, const void* data, const std::int64_t* indicator,
                         std::int64_t bufferLength, bool terminate, bool chopBlanks,
                         std::int64_t& length) {
  if (indicator != nullptr && *indicator < 0 && *indicator != NTS) {
    item.setRuntimeError<std::int32_t>(RuntimeError::INVALID_LENGTH_OR_INDICATOR,
                                       translator.indexArgument());
    return false;
  }
  if (data == nullptr) {
    // Nothing to search or read: only an empty value may come without data.
    const bool searches = indicator != nullptr ? *indicator == NTS : terminate;
    const std::int64_t given = indicator != nullptr ? *indicator : bufferLength;
    if (searches || given > 0) {
      translator.setNullPointerError(item, host.hostType);
      return false;
    }
    length = 0;
    return true;
  }
  bool ok;
  if (host.unitSize == 1) {
    ok = support::hostLengthASCII(data, indicator, bufferLength, length, terminate, chopBlanks);
  } else if (host.unitSize == 2) {
    ok = support::hostLengthUCS2(data, indicator, bufferLength, length, terminate, chopBlanks,
                                 host.littleEndian);
  } else {
    ok = support::hostLengthUCS4(data, indicator, bufferLength, length, terminate, chopBlanks,
                                 host.littleEndian);
  }
  if (!ok || length < 0) {
    item.setRuntimeError<std::int32_t>(RuntimeError::INVALID_LENGTH_OR_INDICATOR,
                                       translator.indexArgument());
    return false;
  }
  return true;
}

}  // namespace ORVEX::Conversion
