#include "kelp/workspace/version.h"

#include "kelp/base/utils.h"
#include "zqt/base/sstream.h"
#include "zqt/base/vector.h"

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
  itsMajor = utils::leadingNumber(aParts[0]);
  itsMinor = utils::leadingNumber(aParts[1]);
  itsMicro = utils::leadingNumber(aParts[2]);
}

void Version::toString(zqtc::string& theText) const {
  zqtc_adp::stringstream aText;
  aText << itsMajor << "." << itsMinor << "." << itsMicro;
  theText = aText.str();
}
