// The repository operations that read objects: contents one by one or in
// bulk (from schema version 38 on, unless noBulkRead), metadata of the
// active, a historical or the meant version, existence and the latest
// version number. All requests are read requests (sent in simulation mode
// too). Failures raise the operation's message (operation_support.h);
// outputs are assigned only on success.
//
// Contents are shared, not copied; the text of an object whose suffix is
// exactly "properties" is Latin-1 in the workspace and UTF-8 in the
// repository, and is converted on the way in. Maps are keyed by workspace
// file name; an entry already present stays (the first insertion wins).
// Given a ContentStaging, the reads stage every content of its size or
// more as the reply comes in (object_content.h), so that a long content is
// never held in memory here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kelp/base/rcp.h"
#include "kelp/objects/object_id.h"
#include "kelp/operations/object_content.h"
#include "kelp/repository/repository_request.h"
#include "kelp/workspace/staged_contents.h"
#include "zqt/base/map.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace repofun {

using Contents = zqtc::map<zqtc::string, Content>;
using MetaDataMap = zqtc::map<zqtc::string, objects::ObjectMetaData>;

// The error objects a failed bulk read names in its message at most; a
// line after them tells where the others are.
inline constexpr std::size_t shownErrorObjects = 10;

// The content of theObject's version theVersion (active session) and its
// metadata; fails with "Failed to read object \"name.suffix\" (" and the
// reply's error.
RCP<zqtc::string> readObject(const objects::ObjectId& theObject,
                             const objects::ObjectVersion& theVersion,
                             objects::ObjectMetaData& theMetaData);
RCP<zqtc::string> readObject(const objects::ObjectId& theObject,
                             const objects::ObjectVersion& theVersion);
// The content of an object from its attachments: the text one when it
// holds a byte (converted from UTF-8 to Latin-1 for a properties file),
// else the binary one. A text that is no such UTF-8 fails with "Could not
// convert CDATA of object ", the object's JSON and " from UTF-8 to
// Latin-1".
RCP<zqtc::string> contentFromAttachments(const RCP<zqtc::string>& theText,
                                         const RCP<zqtc::string>& theBinary,
                                         bool theIsPropertiesFile,
                                         const objects::ObjectId& theObject);
// The contents and metadata of theObjects: in bulk one request in
// theSession, else one read of each object's own version. A bulk read that
// reads not every object fails with "Failed to read objects (", the reply's
// error, the count read and the first shownErrorObjects error objects.
void readObjects(const RepositoryAccess::Session& theSession,
                 const zqtc::vector<objects::ObjectId>& theObjects, bool theBulk,
                 Contents& theContents, MetaDataMap& theMetaData);
// theObjects read by the kind of their metadata: active and inactive ones
// (bulk when the schema version is 38 or later and noBulkRead is not set),
// historical ones one by one; objects of another kind are not read. The
// maps change only when every read succeeded.
void readContentsByVersionType(const zqtc::vector<objects::ObjectId>& theObjects,
                               Contents& theContents, MetaDataMap& theMetaData);
// readContentsByVersionType without the metadata (none is kept); with
// theStaging, the contents of its size and more are staged.
void readContents(const zqtc::vector<objects::ObjectId>& theObjects, Contents& theContents,
                  RepositoryAccess::ContentStaging* theStaging = nullptr);

// The active version's metadata and version; false (outputs untouched) for
// any code other than "0".
bool readObjectMetadataIfExists(const objects::ObjectId& theObject,
                                objects::ObjectMetaData& theMetaData,
                                objects::ObjectVersion& theVersion);
void readActiveObjectMetadata(const objects::ObjectId& theObject,
                              objects::ObjectMetaData& theMetaData);
// The metadata of version theVersionNr; the code "40132" (that version
// deletes the object) gives its deletion record.
void readHistoricalObjectMetadata(const objects::ObjectId& theObject, std::int32_t theVersionNr,
                                  objects::ObjectMetaData& theMetaData,
                                  objects::ObjectVersion& theVersion);
void readHistoricalObjectMetadata(const objects::ObjectId& theObject, std::int32_t theVersionNr,
                                  objects::ObjectMetaData& theMetaData);
// The metadata of the version active at theTimestamp; the code "40112" (no
// version then) gives the record of no version, id 0.
void readHistoricalObjectMetadataAt(const objects::ObjectId& theObject,
                                    const zqtc::string& theTimestamp,
                                    objects::ObjectMetaData& theMetaData,
                                    objects::ObjectVersion& theVersion);
// True when the reply says "exists" is "true"; never fails on the code.
bool existsObject(const objects::ObjectId& theObject);
std::int32_t getNumberOfLatestVersion(const objects::ObjectId& theObject);

}  // namespace repofun

namespace objects {

// The metadata and version of the version theObject's metadata refers to:
// from the latest version number and whether the object exists, the
// active version, a historical one, or a deletion record (no request).
void readMetadata(const ObjectId& theObject, ObjectMetaData& theMetaData,
                  ObjectVersion& theVersion);

}  // namespace objects
