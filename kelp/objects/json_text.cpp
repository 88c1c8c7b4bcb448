#include "kelp/objects/json_text.h"

#include "kelp/json/json.h"

namespace objects {

zqtc::ostream& writeRawText(zqtc::ostream& theStream, const zqtc::string& theText) {
  for (char aByte : theText) {
    const unsigned char aCode = static_cast<unsigned char>(aByte);
    if (aByte == '"' || aByte == '\\' || aCode < 0x20 || aCode == 0x7F)
      json::writeString(theStream, zqtc::string(&aByte, 1));
    else
      theStream.put(aByte);
  }
  return theStream;
}

}  // namespace objects
