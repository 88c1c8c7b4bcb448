// The repository operations that search objects, list inactive objects,
// read the connected user's inactive version, list histories and object
// types. All are read requests. Name and suffix are the repository's
// patterns ("*" any); the suffix "*" alone selects no suffix at all.
// Repositories before API version 2 take the suffix list as "types" and
// cannot select a suffix of digits only, which is then filtered here.
// Failures raise the operation's message (operation_support.h); outputs
// are assigned only on success. The visiting forms hand the objects of the
// reply to the caller one at a time, each made from its element of the
// reply when its turn comes and dropped after the call, so that a listing
// of many objects never holds them all at once; they visit only when the
// reply is accepted.
#pragma once

#include <cstdint>

#include "kelp/objects/object_id.h"
#include "kelp/repository/history_records.h"
#include "kelp/repository/repository_records.h"
#include "kelp/repository/repository_request.h"
#include "zqt/base/set.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace repofun {

// Takes the objects of a listing one at a time, in the order of the reply.
class ObjectVisitor {
 public:
  virtual ~ObjectVisitor() = default;
  virtual void visit(const objects::ObjectId& theObject) = 0;
};

// theObjects: the active objects of thePackage (empty: every package)
// named theName with theSuffix.
void findObjects(const RepositoryAccess::Session& theSession, const zqtc::string& thePackage,
                 const zqtc::string& theName, const zqtc::string& theSuffix,
                 zqtc::vector<objects::ObjectId>& theObjects);
void findObjects(const RepositoryAccess::Session& theSession, const zqtc::string& thePackage,
                 const zqtc::string& theName, const zqtc::string& theSuffix,
                 ObjectVisitor& theVisitor);
void findObjectsInPackage(const RepositoryAccess::Session& theSession,
                          const zqtc::string& thePackage,
                          zqtc::vector<objects::ObjectId>& theObjects);
// The inactive objects of theSession's workspace; the code "40132" (none
// found) is accepted as well.
void listInactiveObjects(const RepositoryAccess::Session& theSession,
                         const zqtc::string& thePackage, const zqtc::string& theName,
                         const zqtc::string& theSuffix,
                         zqtc::vector<objects::ObjectId>& theObjects);
void listInactiveObjects(const RepositoryAccess::Session& theSession,
                         const zqtc::string& thePackage, const zqtc::string& theName,
                         const zqtc::string& theSuffix, ObjectVisitor& theVisitor);
void listInactiveObjectsInPackage(const RepositoryAccess::Session& theSession,
                                  const zqtc::string& thePackage,
                                  zqtc::vector<objects::ObjectId>& theObjects);
void listAllInactiveObjects(const RepositoryAccess::Session& theSession,
                            zqtc::vector<objects::ObjectId>& theObjects);
// The metadata and version of theObject's one inactive version in the
// connected user's workspace; not exactly one fails with "Failed to read
// inactive object meta data. Exactly one inactive object ...".
void readInactiveObjectMetadata(const objects::ObjectId& theObject,
                                objects::ObjectMetaData& theMetaData,
                                objects::ObjectVersion& theVersion);
// theObject's activations, ascending by version number.
void listHistory(const objects::ObjectId& theObject,
                 zqtc::vector<RepositoryAccess::HistoryEntry>& theEntries);
// The first entry of version theVersionNr; theEntry unchanged without one.
void findHistoryEntry(const objects::ObjectId& theObject, std::int32_t theVersionNr,
                      RepositoryAccess::HistoryEntry& theEntry);
void listAllObjectTypes(zqtc::vector<RepositoryAccess::ObjectType>& theTypes);
// Inserts the file extensions of the types whose content travels as text.
void listObjectTypeSuffixes(zqtc::set<zqtc::string>& theSuffixes);

}  // namespace repofun

namespace objects {

// True when the connected user's workspace holds exactly one inactive
// version of theObject.
bool hasInactiveVersion(const ObjectId& theObject);

}  // namespace objects
