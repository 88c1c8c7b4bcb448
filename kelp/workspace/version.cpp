#include "kelp/workspace/version.h"

#include <cstdlib>

#include "kelp/base/utils.h"
#include "zqt/base/sstream.h"
#include "zqt/base/vector.h"

namespace {

// The leading decimal number of the text, as the C library reads it; 0
// when it begins with none.
std::int32_t leadingNumber(const zqtc::string& theText) {
  const long long aValue = std::strtoll(theText.c_str(), nullptr, 10);
  return aValue > 2147483647LL    ? 2147483647
         : aValue < -2147483648LL ? -2147483647 - 1
                                  : static_cast<std::int32_t>(aValue);
}

}  // namespace

const zqtc::string& getToolVersion() {
  static const zqtc::string aVersion("0001.0001.0003");
  return aVersion;
}

const zqtc::string& getClientFormatVersion() {
  static const zqtc::string aVersion("0001.0001.0000");
  return aVersion;
}

Version::Version(const zqtc::string& theText) {
  zqtc::vector<zqtc::string> aParts;
  utils::split(theText, '.', aParts);
  if (aParts.size() != 3) {
    KELP_FAIL("aParts.size() == 3",
              "Bad version: " << theText
                              << ", expected version of the format: "
                                 "[0-9][0-9][0-9][0-9].[0-9][0-9][0-9][0-9].[0-9][0-9][0-9][0-9]");
  }
  itsMajor = leadingNumber(aParts[0]);
  itsMinor = leadingNumber(aParts[1]);
  itsMicro = leadingNumber(aParts[2]);
}

void Version::toString(zqtc::string& theText) const {
  zqtc_adp::stringstream aText;
  aText << itsMajor << "." << itsMinor << "." << itsMicro;
  theText = aText.str();
}
