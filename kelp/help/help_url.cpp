#include "kelp/help/help_url.h"

namespace help {

namespace {

void appendPercentEncoded(const zqtc::string& theText, zqtc::string& theOut) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (char aChar : theText) {
    const auto aByte = static_cast<unsigned char>(aChar);
    const bool aKept = (aByte >= 'a' && aByte <= 'z') || (aByte >= 'A' && aByte <= 'Z') ||
                       (aByte >= '0' && aByte <= '9') || aByte == '-' || aByte == '.' ||
                       aByte == '_' || aByte == '~' || aByte == '/';
    if (aKept) {
      theOut.push_back(aChar);
    } else {
      theOut.push_back('%');
      theOut.push_back(kDigits[aByte >> 4]);
      theOut.push_back(kDigits[aByte & 0xF]);
    }
  }
}

}  // namespace

zqtc::string fileURL(const zqtc::string& thePath, const zqtc::string& theAnchor) {
  zqtc::string anURL("file://");
  appendPercentEncoded(thePath, anURL);
  if (!theAnchor.empty()) {
    anURL.push_back('#');
    appendPercentEncoded(theAnchor, anURL);
  }
  return anURL;
}

}  // namespace help
