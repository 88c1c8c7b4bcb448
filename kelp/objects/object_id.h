// One design-time repository object as the workspace sees it: package,
// name and suffix, the version meant, its metadata and error, and the file
// names derived from the open workspace (its file, its ".kelpMeta" file
// under SYS, its files under diff and base) with its key
// "package.name.suffix" (both dots always there).
//
// Names from the repository never leave the workspace: a package whose
// components (the quotes of a."b.c" set aside) are empty, "." or "..", or
// hold a '/', and a name or suffix that holds a '/' or a zero byte, or whose
// file name is "." or "..", are refused with "Invalid repository object
// name: " before any file name is formed. Deriving names needs the open
// workspace ("RCP nullpointer exception" without one). Failures go through
// utils::assertionFailed. One thread only.
#pragma once

#include "kelp/json/json.h"
#include "kelp/objects/object_metadata.h"
#include "zqt/base/ostream.h"
#include "zqt/base/string.h"

namespace objects {

class ObjectId {
 public:
  ObjectId() = default;
  // The object of a file path in the workspace: the package of its folder,
  // name and suffix split at the last '.' followed by a byte; the metadata
  // file's metadata and version when the file exists. A file name with a
  // byte objects may not hold fails with "File: \"<relative path>\" does
  // not represent a valid repository object.".
  explicit ObjectId(const zqtc::string& theFilePath);
  // The object of a repository reply: "object" with "metadata" and "error"
  // beside it, or the object itself; "package", "name", "suffix" required,
  // "version" and "metadata" taken when present (an inner "metadata" wins).
  explicit ObjectId(const json::Object& theObject);

  const zqtc::string& getPackage() const noexcept { return itsPackage; }
  const zqtc::string& getName() const noexcept { return itsName; }
  const zqtc::string& getSuffix() const noexcept { return itsSuffix; }
  const ObjectVersion& getVersion() const noexcept { return itsVersion; }
  ObjectVersion& getVersion() noexcept { return itsVersion; }
  const ObjectMetaData& getMetaData() const noexcept { return itsMetaData; }
  ObjectMetaData& getMetaData() noexcept { return itsMetaData; }
  const ObjectError& getError() const noexcept { return itsError; }
  const zqtc::string& getWorkSpaceFileName() const noexcept { return itsWorkSpaceFileName; }
  const zqtc::string& getMetaDataFileName() const noexcept { return itsMetaDataFileName; }
  const zqtc::string& getDiffFileName() const noexcept { return itsDiffFileName; }
  const zqtc::string& getBaseFileName() const noexcept { return itsBaseFileName; }
  const zqtc::string& getKey() const noexcept { return itsKey; }

  // "Object                  : " name (".suffix"), "Package                 : ".
  void printName(zqtc::ostream& theStream) const;
  // printName, then the metadata and the version lines.
  void print(zqtc::ostream& theStream) const;

  // Ordered by key, byte-wise.
  bool operator<(const ObjectId& theOther) const { return itsKey < theOther.itsKey; }

 private:
  // The derived file names and the key from package, name and suffix.
  void deriveNames(const zqtc::string& theRelativePath);

  zqtc::string itsPackage;
  zqtc::string itsName;
  zqtc::string itsSuffix;
  ObjectVersion itsVersion;
  ObjectMetaData itsMetaData;
  ObjectError itsError;
  zqtc::string itsWorkSpaceFileName;
  zqtc::string itsMetaDataFileName;
  zqtc::string itsDiffFileName;
  zqtc::string itsBaseFileName;
  zqtc::string itsKey;
};

// {"package":"...","name":"...","suffix":"..."}, the texts escaped.
zqtc::ostream& operator<<(zqtc::ostream& theStream, const ObjectId& theObject);

// True when thePackageName1 lies below thePackageName2 (begins with it and
// a '.'); with debugPaths set the comparison is traced on standard output.
bool isSubPackage(const zqtc::string& thePackageName1, const zqtc::string& thePackageName2);
// True when theOther lies below thePackage.
bool isSuperPackage(const zqtc::string& thePackage, const zqtc::string& theOther);

}  // namespace objects
