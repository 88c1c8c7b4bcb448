// Rewriting the metadata files of activated objects.
#include "kelp/operations/activated_metadata.h"

#include "kelp/base/progress.h"
#include "kelp/base/sys.h"
#include "kelp/operations/object_reading.h"
#include "kelp/workspace/workspace.h"

std::uint64_t updateMetaDataFiles(const zqtc::vector<objects::ObjectId>& theObjects) {
  // One request per object; a stop signal ends the refresh between two
  // objects, the activation standing (Progress::step).
  Progress aProgress("Retrieving meta data", theObjects.size());
  std::uint64_t anUpdated = 0;
  for (const objects::ObjectId& anObject : theObjects) {
    aProgress.step();
    RCP<RepositoryAccess::WorkSpaceStatusFile> aStatus =
        RepositoryAccess::WorkSpace::getWorkSpace()->getStatusFile();
    const zqtc::string& aFile = anObject.getWorkSpaceFileName();
    objects::ObjectMetaData aMetaData;
    objects::ObjectVersion aVersion;
    if (aStatus.isNull() || aStatus->getRecords().find(aFile) == aStatus->getRecords().end()) {
      sys::deleteFile(anObject.getMetaDataFileName());
    } else if (repofun::readObjectMetadataIfExists(anObject, aMetaData, aVersion)) {
      sys::overwriteFile(anObject.getMetaDataFileName(),
                         *objects::toString(objects::ObjectInfo(aMetaData, aVersion)));
      aStatus->setBaseVersion(aFile, aMetaData.itsVersionId);
    } else {
      sys::deleteFile(anObject.getMetaDataFileName());
    }
    ++anUpdated;
  }
  return anUpdated;
}
