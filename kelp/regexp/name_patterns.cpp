#include "kelp/regexp/name_patterns.h"

const zqtc::string& emptyString() {
  static const zqtc::string anEmpty;
  return anEmpty;
}

const zqtc::string& objectNameCharacters() {
  static const zqtc::string aClass("[^\\,^\\/,^\\:,^\\?,^\\<,^\\>,^\\|]");
  return aClass;
}

const RegExp& objectNameWithSuffix() {
  static const RegExp aPattern("(" + objectNameCharacters() + "*)\\.(" + objectNameCharacters() +
                               "+)");
  return aPattern;
}

const RegExp& objectNameWithoutSuffix() {
  static const RegExp aPattern("(" + objectNameCharacters() + "*)");
  return aPattern;
}

const RegExp& checkMessageLinePattern() {
  static const RegExp aPattern(zqtc::string(".*\\(line ([0-9]+).*"));
  return aPattern;
}
