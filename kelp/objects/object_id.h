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
// utils::assertionFailed.
//
// An object id is a pointer to its fields, which its copies share: a list
// or map of many objects holds each object's texts once, however many
// lists and maps hold the object, and a copy costs a count. The first
// change through a copy (getVersion, getMetaData) gives that copy fields of
// its own; the others keep what they had (a reference those give is the
// copy's own only until the copy is copied again). The count is not
// atomic: an object id and its copies belong to one thread, as the whole
// tool does.
#pragma once

#include <memory>

#include "kelp/json/json.h"
#include "kelp/objects/object_metadata.h"
#include "zqt/base/ostream.h"
#include "zqt/base/string.h"

namespace objects {

class ObjectId {
 public:
  // Empty texts, the default version and metadata; allocates nothing.
  ObjectId() noexcept = default;
  ObjectId(const ObjectId& theOther) noexcept;
  ObjectId(ObjectId&& theOther) noexcept;
  ObjectId& operator=(const ObjectId& theOther) noexcept;
  ObjectId& operator=(ObjectId&& theOther) noexcept;
  ~ObjectId() { release(); }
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

  const zqtc::string& getPackage() const noexcept { return fields().itsPackage; }
  const zqtc::string& getName() const noexcept { return fields().itsName; }
  const zqtc::string& getSuffix() const noexcept { return fields().itsSuffix; }
  const ObjectVersion& getVersion() const noexcept { return fields().itsVersion; }
  // The version and metadata of this copy alone, to change.
  ObjectVersion& getVersion() { return ownFields().itsVersion; }
  const ObjectMetaData& getMetaData() const noexcept { return fields().itsMetaData; }
  ObjectMetaData& getMetaData() { return ownFields().itsMetaData; }
  const ObjectError& getError() const noexcept;
  const zqtc::string& getWorkSpaceFileName() const noexcept {
    return fields().itsWorkSpaceFileName;
  }
  const zqtc::string& getMetaDataFileName() const noexcept { return fields().itsMetaDataFileName; }
  const zqtc::string& getDiffFileName() const noexcept { return fields().itsDiffFileName; }
  const zqtc::string& getBaseFileName() const noexcept { return fields().itsBaseFileName; }
  const zqtc::string& getKey() const noexcept { return fields().itsKey; }

  // "Object                  : " name (".suffix"), "Package                 : ".
  void printName(zqtc::ostream& theStream) const;
  // printName, then the metadata and the version lines.
  void print(zqtc::ostream& theStream) const;

  // Ordered by key, byte-wise.
  bool operator<(const ObjectId& theOther) const { return getKey() < theOther.getKey(); }

 private:
  struct Fields {
    zqtc::string itsPackage;
    zqtc::string itsName;
    zqtc::string itsSuffix;
    ObjectVersion itsVersion;
    ObjectMetaData itsMetaData;
    std::shared_ptr<const ObjectError> itsError;  // null: none (most objects)
    zqtc::string itsWorkSpaceFileName;
    zqtc::string itsMetaDataFileName;
    zqtc::string itsDiffFileName;
    zqtc::string itsBaseFileName;
    zqtc::string itsKey;
    int itsCopies = 1;  // the object ids that point here
  };

  // The fields, shared; those of no object (never changed) without any.
  const Fields& fields() const noexcept {
    return itsFields != nullptr ? *itsFields : emptyFields();
  }
  static const Fields& emptyFields() noexcept;
  // The fields of this copy alone: made, or split from the shared ones.
  Fields& ownFields();
  void release() noexcept;
  // The derived file names and the key from package, name and suffix.
  void deriveNames(const zqtc::string& theRelativePath);

  Fields* itsFields = nullptr;  // null: the empty object
};

// {"package":"...","name":"...","suffix":"..."}, the texts escaped.
zqtc::ostream& operator<<(zqtc::ostream& theStream, const ObjectId& theObject);

// True when thePackageName1 lies below thePackageName2 (begins with it and
// a '.'); with debugPaths set the comparison is traced on standard output.
bool isSubPackage(const zqtc::string& thePackageName1, const zqtc::string& thePackageName2);
// True when theOther lies below thePackage.
bool isSuperPackage(const zqtc::string& thePackage, const zqtc::string& theOther);

}  // namespace objects
