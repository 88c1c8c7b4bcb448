#include "kelp/objects/object_id.h"

#include <algorithm>
#include <utility>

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

ObjectId::ObjectId(const ObjectId& theOther) noexcept : itsFields(theOther.itsFields) {
  if (itsFields != nullptr) ++itsFields->itsCopies;
}

ObjectId::ObjectId(ObjectId&& theOther) noexcept : itsFields(theOther.itsFields) {
  theOther.itsFields = nullptr;
}

ObjectId& ObjectId::operator=(const ObjectId& theOther) noexcept {
  if (theOther.itsFields != nullptr) ++theOther.itsFields->itsCopies;  // before: it may be ours
  release();
  itsFields = theOther.itsFields;
  return *this;
}

ObjectId& ObjectId::operator=(ObjectId&& theOther) noexcept {
  if (this != &theOther) {
    release();
    itsFields = theOther.itsFields;
    theOther.itsFields = nullptr;
  }
  return *this;
}

void ObjectId::release() noexcept {
  if (itsFields != nullptr && --itsFields->itsCopies == 0) delete itsFields;
  itsFields = nullptr;
}

const ObjectId::Fields& ObjectId::emptyFields() noexcept {
  static const Fields* const anEmpty = new Fields();  // never changed, never freed
  return *anEmpty;
}

const ObjectError& ObjectId::getError() const noexcept {
  static const ObjectError* const aNone = new ObjectError();  // never changed, never freed
  return fields().itsError != nullptr ? *fields().itsError : *aNone;
}

ObjectId::Fields& ObjectId::ownFields() {
  if (itsFields == nullptr) {
    itsFields = new Fields();
  } else if (itsFields->itsCopies > 1) {
    Fields* const anOwn = new Fields(*itsFields);
    anOwn->itsCopies = 1;
    --itsFields->itsCopies;
    itsFields = anOwn;
  }
  return *itsFields;
}

ObjectId::ObjectId(const zqtc::string& theFilePath) {
  // A failure leaves no fields behind: the destructor does not run then.
  ObjectId aBuilt;
  Fields& f = aBuilt.ownFields();
  fileNameToPackageName(theFilePath, f.itsPackage);
  zqtc::string aDirectory;
  packageNameToDirName(f.itsPackage, aDirectory);
  zqtc::string aFile;
  sys::getFilePart(theFilePath, aFile);
  zqtc::string aRelativePath;
  sys::concatPath(aDirectory, aFile, aRelativePath);
  if (objectNameWithSuffix().matches(aFile)) {
    f.itsName = objectNameWithSuffix().getSubMatch(aFile, 1);
    f.itsSuffix = objectNameWithSuffix().getSubMatch(aFile, 2);
  } else if (objectNameWithoutSuffix().matches(aFile)) {
    f.itsName = aFile;
  } else {
    KELP_FAIL("object name",
              "File: \"" << aRelativePath << "\" does not represent a valid repository object.");
  }
  aBuilt.deriveNames(aRelativePath);
  if (sys::fileExists(f.itsMetaDataFileName)) {
    const ObjectInfo anInfo(f.itsMetaDataFileName);
    f.itsMetaData = anInfo.itsMetaData;
    f.itsVersion = anInfo.itsVersion;
  }
  *this = std::move(aBuilt);
}

ObjectId::ObjectId(const json::Object& theObject) {
  ObjectId aBuilt;
  Fields& f = aBuilt.ownFields();
  const json::Object* anObject = &theObject;
  const zqtc::string anObjectMember("object");
  const zqtc::string aMetaDataMember("metadata");
  if (json::hasMember(theObject, anObjectMember)) {
    anObject = &json::getObject(theObject, anObjectMember);
    if (json::hasMember(theObject, aMetaDataMember))
      f.itsMetaData = ObjectMetaData(json::getObject(theObject, aMetaDataMember));
    const zqtc::string anErrorMember("error");
    if (json::hasMember(theObject, anErrorMember))
      f.itsError = std::make_shared<const ObjectError>(json::getObject(theObject, anErrorMember));
  }
  f.itsPackage = json::getString(*anObject, zqtc::string("package"));
  f.itsName = json::getString(*anObject, zqtc::string("name"));
  f.itsSuffix = json::getString(*anObject, zqtc::string("suffix"));
  const zqtc::string aVersionMember("version");
  if (json::hasMember(*anObject, aVersionMember))
    f.itsVersion = ObjectVersion(json::getObject(*anObject, aVersionMember));
  if (json::hasMember(*anObject, aMetaDataMember))
    f.itsMetaData = ObjectMetaData(json::getObject(*anObject, aMetaDataMember));
  if (!staysInWorkSpace(f.itsPackage, f.itsName, f.itsSuffix))
    KELP_FAIL("name stays in the workspace", "Invalid repository object name: package \""
                                                 << f.itsPackage << "\", name \"" << f.itsName
                                                 << "\", suffix \"" << f.itsSuffix << '"');
  zqtc::string aDirectory;
  packageNameToDirName(f.itsPackage, aDirectory);
  zqtc::string aRelativePath;
  sys::makeFileName(aDirectory, f.itsName, f.itsSuffix, aRelativePath);
  aBuilt.deriveNames(aRelativePath);
  *this = std::move(aBuilt);
}

void ObjectId::deriveNames(const zqtc::string& theRelativePath) {
  Fields& f = ownFields();
  const RepositoryAccess::WorkSpace& aWorkSpace = *RepositoryAccess::WorkSpace::getWorkSpace();
  sys::concatPath(aWorkSpace.getSrcDirName(), theRelativePath, f.itsWorkSpaceFileName);
  sys::concatPath(aWorkSpace.getSysDirName(), theRelativePath, f.itsMetaDataFileName);
  f.itsMetaDataFileName += zqtc::string(".kelpMeta");
  sys::concatPath(aWorkSpace.getDiffDirName(), theRelativePath, f.itsDiffFileName);
  sys::concatPath(aWorkSpace.getBaseDirName(), theRelativePath, f.itsBaseFileName);
  f.itsKey = f.itsPackage + zqtc::string(".") + f.itsName + zqtc::string(".") + f.itsSuffix;
}

void ObjectId::printName(zqtc::ostream& theStream) const {
  theStream << "Object                  : " << getName();
  if (!getSuffix().empty()) theStream << '.' << getSuffix();
  theStream << "\nPackage                 : " << getPackage() << '\n';
}

void ObjectId::print(zqtc::ostream& theStream) const {
  printName(theStream);
  theStream << "Meta data:\n";
  getMetaData().print(theStream);
  theStream << "Version:\n";
  getVersion().print(theStream);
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
