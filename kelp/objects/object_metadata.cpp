#include "kelp/objects/object_metadata.h"

#include "kelp/base/sys.h"
#include "kelp/base/utils.h"
#include "kelp/json/json.h"
#include "kelp/objects/json_text.h"
#include "kelp/objects/number_text.h"
#include "kelp/objects/repository_user.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/sstream.h"

namespace objects {

namespace {

const zqtc::string& member(const json::Object& theObject, const char* theName) {
  return json::getString(theObject, zqtc::string(theName));
}

// The member's text when present; theField keeps its value otherwise.
void optionalMember(const json::Object& theObject, const char* theName, zqtc::string& theField) {
  const zqtc::string aName(theName);
  if (json::hasMember(theObject, aName)) theField = json::getString(theObject, aName);
}

bool isTrue(const zqtc::string& theText) { return theText == zqtc::string("true"); }

[[noreturn]] void invalidMetaDataType(std::int32_t theType) {
  KELP_FAIL(
      "type 1, 2 or 3",
      "Invalid meta data type (must be active = 1, inactive = 2 or historical = 3): " << theType);
}

[[noreturn]] void invalidVersionType(std::int32_t theType) {
  KELP_FAIL(
      "versionType 1, 2 or 3",
      "Invalid version type (must be active = 1, inactive = 2 or historical = 3): " << theType);
}

// "name":"value", with the value escaped.
void writeMember(zqtc::ostream& theStream, const char* theName, const zqtc::string& theValue) {
  theStream << '"' << theName << "\":\"";
  json::writeString(theStream, theValue);
  theStream << "\",";
}

void label(zqtc::ostream& theStream, const char* theLabel, const zqtc::string& theValue) {
  theStream << theLabel << theValue << '\n';
}

const zqtc::string& trueOrFalse(bool theFlag) {
  static const zqtc::string aTrue("true");
  static const zqtc::string aFalse("false");
  return theFlag ? aTrue : aFalse;
}

}  // namespace

const zqtc::string& emptyWorkSpaceName() {
  static const zqtc::string aName("__empty__");
  return aName;
}

const zqtc::string& repositoryWorkSpaceName(const zqtc::string& theWorkSpace) {
  static const zqtc::string anEmpty;
  return theWorkSpace == emptyWorkSpaceName() ? anEmpty : theWorkSpace;
}

ObjectVersion::ObjectVersion(const json::Object& theObject) {
  const zqtc::string& aType = member(theObject, "versionType");
  if (aType == zqtc::string("1")) {
    itsVersionType = activeVersion;
  } else if (aType == zqtc::string("2")) {
    itsVersionType = inactiveVersion;
    itsOwner = member(theObject, "owner");
    itsWorkSpace = member(theObject, "workspace");
  } else if (aType == zqtc::string("3")) {
    itsVersionType = historicalVersion;
    itsVersionNr = numberOfText(member(theObject, "versionNr"));
  } else {
    KELP_FAIL(
        "versionType 1, 2 or 3",
        "Invalid version type (must be active = 1, inactive = 2 or historical = 3): " << aType);
  }
}

void ObjectVersion::print(zqtc::ostream& theStream) const {
  switch (itsVersionType) {
    case activeVersion:
      theStream << "Type                    : 1 (active)\n";
      break;
    case inactiveVersion:
      theStream << "Type                    : 2 (inactive)\n";
      label(theStream, "Workspace               : ", repositoryWorkSpaceName(itsWorkSpace));
      label(theStream, "Owner                   : ", itsOwner);
      break;
    case historicalVersion:
      theStream << "Type                    : 3 (historical)\n"
                << "Version number          : " << itsVersionNr << '\n';
      break;
    default:
      invalidVersionType(itsVersionType);
  }
}

ObjectMetaData::ObjectMetaData(const json::Object& theObject) {
  itsVersionId = numberOfText(member(theObject, "version_id"));
  itsType = numberOfText(member(theObject, "type"));
  switch (itsType) {
    case activeVersion:
      itsActivatedAt = member(theObject, "activated_at");
      itsActivatedBy = member(theObject, "activated_by");
      break;
    case inactiveVersion:
      itsLastChangedAt = member(theObject, "last_changed_at");
      itsIsDeletion = isTrue(member(theObject, "is_deletion"));
      return;
    case historicalVersion:
      itsActivatedAt = member(theObject, "activated_at");
      itsActivatedBy = member(theObject, "activated_by");
      itsIsDeletion = isTrue(member(theObject, "is_deletion"));
      break;
    default:
      invalidMetaDataType(itsType);
  }
  optionalMember(theObject, "object_status", itsObjectStatus);
  optionalMember(theObject, "change_number", itsChangeNumber);
  optionalMember(theObject, "released_at", itsReleasedAt);
}

void ObjectMetaData::print(zqtc::ostream& theStream) const {
  switch (itsType) {
    case activeVersion:
      theStream << "Type                    : 1 (active version)\n";
      label(theStream, "Last activated at       : ", itsActivatedAt);
      label(theStream, "Last activated by       : ", itsActivatedBy);
      break;
    case inactiveVersion:
      theStream << "Type:                   : 2 (inactive version)\n";
      label(theStream, "Last changed at         : ", itsLastChangedAt);
      label(theStream, "Deletion                : ", trueOrFalse(itsIsDeletion));
      return;
    case historicalVersion:
      theStream << "Type:                   : 3 (historical version)\n";
      label(theStream, "Last activated at       : ", itsActivatedAt);
      label(theStream, "Last activated by       : ", itsActivatedBy);
      label(theStream, "Deletion                : ", trueOrFalse(itsIsDeletion));
      break;
    default:
      invalidMetaDataType(itsType);
  }
  label(theStream, "Object status           : ", itsObjectStatus);
  label(theStream, "Change number           : ", itsChangeNumber);
  label(theStream, "Released at             : ", itsReleasedAt);
}

ObjectError::ObjectError(const json::Object& theObject)
    : itsErrorCode(member(theObject, "error-code")),
      itsErrorMsg(member(theObject, "error-msg")),
      itsErrorArg(member(theObject, "error-arg")) {}

ObjectInfo::ObjectInfo(const zqtc::string& theFileName) {
  RCP<zqtc::string> aContent = sys::readWholeFile(theFileName);
  json::Allocator anAllocator;
  json::Object aRoot;
  if (!json::jsonParse(aContent->data(), aContent->size(), aRoot, anAllocator))
    KELP_FAIL("jsonParse", "Failed to parse meta data file:\n" << *aContent << '\n');
  itsMetaData = ObjectMetaData(json::getObject(aRoot, zqtc::string("metadata")));
  const zqtc::string aVersion("version");
  if (json::hasMember(aRoot, aVersion)) {
    itsVersion = ObjectVersion(json::getObject(aRoot, aVersion));
  } else {
    itsVersion.itsVersionType = inactiveVersion;
    itsVersion.itsOwner = connectedUser();
    itsVersion.itsWorkSpace = RepositoryAccess::WorkSpace::getWorkSpace()->getWorkSpaceName();
  }
}

zqtc::ostream& operator<<(zqtc::ostream& theStream, const ObjectVersion& theVersion) {
  switch (theVersion.itsVersionType) {
    case activeVersion:
      return theStream << "{\"versionType\":\"1\"}";
    case inactiveVersion:
      theStream << "{\"versionType\":\"2\",\"owner\":\"";
      json::writeString(theStream, theVersion.itsOwner);
      theStream << "\",\"workspace\":\"";
      json::writeString(theStream, repositoryWorkSpaceName(theVersion.itsWorkSpace));
      return theStream << "\"}";
    case historicalVersion:
      return theStream << "{\"versionType\":\"3\",\"versionNr\":\"" << theVersion.itsVersionNr
                       << "\"}";
    default:
      invalidVersionType(theVersion.itsVersionType);
  }
}

zqtc::ostream& operator<<(zqtc::ostream& theStream, const ObjectMetaData& theMetaData) {
  const ObjectMetaData& m = theMetaData;
  theStream << "{\"edit\":\"true\",\"version_id\":\"" << m.itsVersionId << "\",";
  switch (m.itsType) {
    case activeVersion:
      writeMember(theStream, "activated_at", m.itsActivatedAt);
      writeMember(theStream, "activated_by", m.itsActivatedBy);
      writeMember(theStream, "object_status", m.itsObjectStatus);
      writeMember(theStream, "change_number", m.itsChangeNumber);
      writeMember(theStream, "released_at", m.itsReleasedAt);
      theStream << "\"type\":\"1\"";
      break;
    case inactiveVersion:
      // The time as it stands (its slashes too), the bytes that would end
      // the string escaped.
      theStream << "\"last_changed_at\":\"";
      writeRawText(theStream, m.itsLastChangedAt);
      theStream << "\",\"is_deletion\":\"" << trueOrFalse(m.itsIsDeletion) << "\",";
      theStream << "\"type\":\"2\"";
      break;
    case historicalVersion:
      writeMember(theStream, "activated_at", m.itsActivatedAt);
      writeMember(theStream, "activated_by", m.itsActivatedBy);
      theStream << "\"is_deletion\":\"" << trueOrFalse(m.itsIsDeletion) << "\",";
      writeMember(theStream, "object_status", m.itsObjectStatus);
      writeMember(theStream, "change_number", m.itsChangeNumber);
      writeMember(theStream, "released_at", m.itsReleasedAt);
      theStream << "\"type\":\"3\"";
      break;
    default:
      invalidMetaDataType(m.itsType);
  }
  return theStream << '}';
}

zqtc::ostream& operator<<(zqtc::ostream& theStream, const ObjectInfo& theInfo) {
  return theStream << "{\"metadata\":" << theInfo.itsMetaData
                   << ", \"version\":" << theInfo.itsVersion << '}';
}

RCP<zqtc::string> toString(const ObjectInfo& theInfo) {
  zqtc_adp::stringstream aText;
  aText << theInfo;
  return RCP<zqtc::string>(new zqtc::string(aText.str()));
}

}  // namespace objects
