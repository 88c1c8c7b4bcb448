#include "kelp/objects/object_id.h"

#include <algorithm>

#include "kelp/base/path_debugging.h"
#include "kelp/base/sys.h"
#include "kelp/base/sys_paths.h"
#include "kelp/base/utils.h"
#include "kelp/regexp/name_patterns.h"
#include "kelp/workspace/package_names.h"
#include "kelp/workspace/workspace.h"

namespace objects {

namespace {

// '\\' counts as a separator: the paths made of these names turn it into '/'.
bool holdsSeparatorOrZero(const zqtc::string& theText) {
  for (char aByte : theText)
    if (aByte == '/' || aByte == '\\' || aByte == '\0') return true;
  return false;
}

bool isDotOrDotDot(const zqtc::string& theText) {
  return theText == zqtc::string(".") || theText == zqtc::string("..");
}

// True when the package's directory, the name and the suffix keep the
// object's files inside their folders.
bool staysInWorkSpace(const zqtc::string& thePackage, const zqtc::string& theName,
                      const zqtc::string& theSuffix) {
  if (!thePackage.empty() && !packageDirectoryStaysInside(thePackage)) return false;
  if (holdsSeparatorOrZero(theName) || holdsSeparatorOrZero(theSuffix)) return false;
  zqtc::string aFileName = theName;
  if (!theSuffix.empty()) aFileName += zqtc::string(".") + theSuffix;
  return !isDotOrDotDot(aFileName);
}

}  // namespace

ObjectId::ObjectId(const zqtc::string& theFilePath) {
  fileNameToPackageName(theFilePath, itsPackage);
  zqtc::string aDirectory;
  packageNameToDirName(itsPackage, aDirectory);
  zqtc::string aFile;
  sys::getFilePart(theFilePath, aFile);
  zqtc::string aRelativePath;
  sys::concatPath(aDirectory, aFile, aRelativePath);
  if (objectNameWithSuffix().matches(aFile)) {
    itsName = objectNameWithSuffix().getSubMatch(aFile, 1);
    itsSuffix = objectNameWithSuffix().getSubMatch(aFile, 2);
  } else if (objectNameWithoutSuffix().matches(aFile)) {
    itsName = aFile;
  } else {
    KELP_FAIL("object name",
              "File: \"" << aRelativePath << "\" does not represent a valid repository object.");
  }
  deriveNames(aRelativePath);
  if (sys::fileExists(itsMetaDataFileName)) {
    const ObjectInfo anInfo(itsMetaDataFileName);
    itsMetaData = anInfo.itsMetaData;
    itsVersion = anInfo.itsVersion;
  }
}

ObjectId::ObjectId(const json::Object& theObject) {
  const json::Object* anObject = &theObject;
  const zqtc::string anObjectMember("object");
  const zqtc::string aMetaDataMember("metadata");
  if (json::hasMember(theObject, anObjectMember)) {
    anObject = &json::getObject(theObject, anObjectMember);
    if (json::hasMember(theObject, aMetaDataMember))
      itsMetaData = ObjectMetaData(json::getObject(theObject, aMetaDataMember));
    const zqtc::string anErrorMember("error");
    if (json::hasMember(theObject, anErrorMember))
      itsError = ObjectError(json::getObject(theObject, anErrorMember));
  }
  itsPackage = json::getString(*anObject, zqtc::string("package"));
  itsName = json::getString(*anObject, zqtc::string("name"));
  itsSuffix = json::getString(*anObject, zqtc::string("suffix"));
  const zqtc::string aVersionMember("version");
  if (json::hasMember(*anObject, aVersionMember))
    itsVersion = ObjectVersion(json::getObject(*anObject, aVersionMember));
  if (json::hasMember(*anObject, aMetaDataMember))
    itsMetaData = ObjectMetaData(json::getObject(*anObject, aMetaDataMember));
  if (!staysInWorkSpace(itsPackage, itsName, itsSuffix))
    KELP_FAIL("name stays in the workspace", "Invalid repository object name: package \""
                                                 << itsPackage << "\", name \"" << itsName
                                                 << "\", suffix \"" << itsSuffix << '"');
  zqtc::string aDirectory;
  packageNameToDirName(itsPackage, aDirectory);
  zqtc::string aRelativePath;
  sys::makeFileName(aDirectory, itsName, itsSuffix, aRelativePath);
  deriveNames(aRelativePath);
}

void ObjectId::deriveNames(const zqtc::string& theRelativePath) {
  const RepositoryAccess::WorkSpace& aWorkSpace = *RepositoryAccess::WorkSpace::getWorkSpace();
  sys::concatPath(aWorkSpace.getSrcDirName(), theRelativePath, itsWorkSpaceFileName);
  sys::concatPath(aWorkSpace.getSysDirName(), theRelativePath, itsMetaDataFileName);
  itsMetaDataFileName += zqtc::string(".kelpMeta");
  sys::concatPath(aWorkSpace.getDiffDirName(), theRelativePath, itsDiffFileName);
  sys::concatPath(aWorkSpace.getBaseDirName(), theRelativePath, itsBaseFileName);
  itsKey = itsPackage + zqtc::string(".") + itsName + zqtc::string(".") + itsSuffix;
}

void ObjectId::printName(zqtc::ostream& theStream) const {
  theStream << "Object                  : " << itsName;
  if (!itsSuffix.empty()) theStream << '.' << itsSuffix;
  theStream << "\nPackage                 : " << itsPackage << '\n';
}

void ObjectId::print(zqtc::ostream& theStream) const {
  printName(theStream);
  theStream << "Meta data:\n";
  itsMetaData.print(theStream);
  theStream << "Version:\n";
  itsVersion.print(theStream);
}

zqtc::ostream& operator<<(zqtc::ostream& theStream, const ObjectId& theObject) {
  theStream << "{\"package\":\"";
  json::writeString(theStream, theObject.getPackage());
  theStream << "\",\"name\":\"";
  json::writeString(theStream, theObject.getName());
  theStream << "\",\"suffix\":\"";
  json::writeString(theStream, theObject.getSuffix());
  return theStream << "\"}";
}

namespace {

// True when theLong begins with theShort followed by a '.'.
bool liesBelow(const zqtc::string& theLong, const zqtc::string& theShort) {
  return theShort.size() < theLong.size() &&
         std::equal(theShort.begin(), theShort.end(), theLong.begin()) &&
         theLong[theShort.size()] == '.';
}

}  // namespace

bool isSubPackage(const zqtc::string& thePackageName1, const zqtc::string& thePackageName2) {
  sys::debugPathLine("isSubPackage 1 (thePackageName1): ", thePackageName1);
  sys::debugPathLine("isSubPackage 2 (thePackageName2): ", thePackageName2);
  if (thePackageName1.size() <= thePackageName2.size()) {
    sys::debugPathLine("isSubPackage 3 (thePackageName1.size() <= thePackageName2.size())");
    return false;
  }
  sys::debugPathLine("isSubPackage 4 (not thePackageName1.size() <= thePackageName2.size())");
  return liesBelow(thePackageName1, thePackageName2);
}

bool isSuperPackage(const zqtc::string& thePackage, const zqtc::string& theOther) {
  return liesBelow(theOther, thePackage);
}

}  // namespace objects
