// The parts of a repository object's description: the version the tool
// means (ObjectVersion), the metadata of that version as the repository
// reported it (ObjectMetaData), the repository's error for the object
// (ObjectError), and the pair of metadata and version that a ".kelpMeta"
// file holds (ObjectInfo).
//
// Version kinds, of versions and metadata alike: 1 active, 2 inactive (in an
// inactive workspace of a user), 3 historical. Every scalar travels as a
// JSON string; numbers are read as atoi reads them (number_text.h). The
// writers render the JSON of request bodies and metadata files, every text
// escaped by json::writeString; the workspace name "__empty__" stands for
// the repository's workspace whose name is empty and is written as the
// empty text. Failures go through utils::assertionFailed.
//
// The library kelp_objects (kelp/objects/) holds repository objects: versions, metadata, errors and
// object ids with the file names they take in the workspace (names from the repository that would
// leave it refused), the .kelpMeta files, the package relations, the connected user as a small
// interface.
#pragma once

#include <cstdint>

#include "kelp/base/rcp.h"
#include "kelp/json/json.h"
#include "zqt/base/ostream.h"
#include "zqt/base/string.h"

namespace objects {

inline constexpr std::int32_t activeVersion = 1;
inline constexpr std::int32_t inactiveVersion = 2;
inline constexpr std::int32_t historicalVersion = 3;

// The tool's name of the repository's workspace without a name.
const zqtc::string& emptyWorkSpaceName();
// theWorkSpace as the repository names it: the empty text for "__empty__".
const zqtc::string& repositoryWorkSpaceName(const zqtc::string& theWorkSpace);

struct ObjectVersion {
  ObjectVersion() = default;
  // Reads "versionType" (a one-byte text: "1", "2" with "owner" and
  // "workspace", "3" with "versionNr"); any other text fails with "Invalid
  // version type (must be active = 1, inactive = 2 or historical = 3): "
  // and the text.
  explicit ObjectVersion(const json::Object& theObject);
  // Labelled lines for the user.
  void print(zqtc::ostream& theStream) const;

  std::int32_t itsVersionType = activeVersion;
  zqtc::string itsOwner;
  zqtc::string itsWorkSpace;
  std::int32_t itsVersionNr = 0;
};

struct ObjectMetaData {
  ObjectMetaData() = default;
  // Reads "version_id" and "type" and the members of that type; an unknown
  // type fails with "Invalid meta data type (must be active = 1, inactive =
  // 2 or historical = 3): " and the number.
  explicit ObjectMetaData(const json::Object& theObject);
  // Labelled lines for the user (the version id is not shown).
  void print(zqtc::ostream& theStream) const;

  std::int32_t itsVersionId = 0;
  std::int32_t itsType = activeVersion;
  zqtc::string itsLastChangedAt;
  zqtc::string itsActivatedAt;
  zqtc::string itsActivatedBy;
  bool itsIsDeletion = false;
  zqtc::string itsObjectStatus;
  zqtc::string itsChangeNumber;
  zqtc::string itsReleasedAt;
};

struct ObjectError {
  ObjectError() = default;
  // "error-code", "error-msg" and "error-arg", all required.
  explicit ObjectError(const json::Object& theObject);

  zqtc::string itsErrorCode;
  zqtc::string itsErrorMsg;
  zqtc::string itsErrorArg;
};

// The content of an object's metadata file.
struct ObjectInfo {
  ObjectInfo() = default;
  ObjectInfo(const ObjectMetaData& theMetaData, const ObjectVersion& theVersion)
      : itsMetaData(theMetaData), itsVersion(theVersion) {}
  // Reads the metadata file theFileName: its "metadata" and, when present,
  // its "version"; without "version" the version is the inactive one of the
  // connected user (repository_user.h) in the open workspace. A text that
  // is not JSON fails with "Failed to parse meta data file:", a line end,
  // the content and a line end.
  explicit ObjectInfo(const zqtc::string& theFileName);

  ObjectMetaData itsMetaData;
  ObjectVersion itsVersion;
};

// {"versionType":"1"}; kind 2 with owner and workspace, 3 with versionNr.
zqtc::ostream& operator<<(zqtc::ostream& theStream, const ObjectVersion& theVersion);
// {"edit":"true","version_id":"N", the members of the type, "type":"T"}.
zqtc::ostream& operator<<(zqtc::ostream& theStream, const ObjectMetaData& theMetaData);
// {"metadata":..., "version":...}: the form of a metadata file.
zqtc::ostream& operator<<(zqtc::ostream& theStream, const ObjectInfo& theInfo);
// The text of a metadata file, in a new string.
RCP<zqtc::string> toString(const ObjectInfo& theInfo);

}  // namespace objects
