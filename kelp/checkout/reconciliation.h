// The checkout's reconciliation: for every workspace file of the scope,
// whether the repository version is written, the local file kept, or a
// conflict recorded; then the content reads the writes need, the writes
// (workspace_writes.h) and the closing summary.
//
// The decision per file, first rule that applies (L the local record of
// the file, from its ".kelpMeta" file; R the repository's; types 3 counted
// as 1; "changed" a local creation, deletion or modification):
//   force                                    -> write R
//   no local record                          -> write R
//   same version and type, not changed        -> nothing
//   L as new as R or newer (an inactive L one
//   below), no remote view option given       -> nothing (local changes stay)
//   not changed, L not inactive               -> write R
//   R never had a version                     -> write R
//   otherwise a conflict: overwrite writes R, skip keeps L, else the
//   conflict is recorded with its base (the version L is based on).
// The repository side of a name is, without a remote view option, the
// user's inactive version where it is exactly one above the active one,
// else the active one; a name missing from the active repository takes
// the metadata of its latest version (a deletion, or nothing at all for
// an object that never had a version, which is then left out).
// One thread only.
//
// The library kelp_checkout (kelp/checkout/) holds the checkout's reconciliation of local and
// repository versions (write, keep or conflict per file) and its writes into the workspace, each
// proven by the status journal before it is made; the tip shown after conflicts (conflict_tip.h).
#pragma once

#include <cstdint>

#include "kelp/checkout/check_out_options.h"
#include "kelp/checkout/workspace_writes.h"
#include "kelp/objects/object_id.h"
#include "kelp/operations/object_reading.h"
#include "kelp/status/status.h"
#include "zqt/base/vector.h"

namespace checkout {

// What the reconciliation asks of the repository; repositoryOfConnection
// asks the open connection, tests answer from tables.
class CheckOutRepository {
 public:
  virtual ~CheckOutRepository();
  // The object's latest version number, -1 when it never had one.
  virtual std::int32_t latestVersionNumber(const objects::ObjectId& theObject) = 0;
  virtual void historicalMetaData(const objects::ObjectId& theObject, std::int32_t theVersionNr,
                                  objects::ObjectMetaData& theMetaData,
                                  objects::ObjectVersion& theVersion) = 0;
  // The metadata and version of the version a local copy is based on.
  virtual void baseMetaData(const objects::ObjectId& theLocal, objects::ObjectMetaData& theMetaData,
                            objects::ObjectVersion& theVersion) = 0;
  // theStaging (may be null) stages the contents of its size and more.
  virtual void readContents(const zqtc::vector<objects::ObjectId>& theObjects,
                            repofun::Contents& theContents,
                            RepositoryAccess::ContentStaging* theStaging) = 0;
};

CheckOutRepository& repositoryOfConnection();

// The repository objects a checkout collected, by workspace file name.
struct ObjectMaps {
  ObjectMap itsActive;
  ObjectMap itsInactive;
  ObjectMap itsBase;
  ObjectMap itsHistorical;
};

// The decisions for a scope.
struct Reconciliation {
  ObjectMap itsLocal;
  zqtc::vector<objects::ObjectId> itsWrites;
  zqtc::vector<objects::ObjectId> itsConflicts;
  zqtc::vector<objects::ObjectId> itsContentList;
  zqtc::vector<objects::ObjectId> itsBaseContentList;
  MetaDataMap itsBaseMetaData;
  VersionMap itsBaseVersions;
};

// The decisions for theStatus and theMaps; prints the reports of the
// conflicts met and, with debug or trace, the listings of the maps.
void reconcile(const Status& theStatus, const ObjectMaps& theMaps,
               const CheckOutOptions& theOptions, CheckOutRepository& theRepository,
               Reconciliation& theResult);

// The whole step: the conflicted-scope check, reconcile, the content reads,
// the writes and the summary ("Nothing to check out." when the writes did
// nothing and theDirectoriesMade, the package directories the step made
// before, is 0; the conflict tip after conflicts). Returns what the writes
// did.
CheckOutCounts checkOutObjects(const Status& theStatus, const ObjectMaps& theMaps,
                               CheckOutRepository& theRepository, std::uint64_t theDirectoriesMade);

}  // namespace checkout
