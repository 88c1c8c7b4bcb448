// Small questions and copies of object records that the checkout asks and
// makes throughout: whether a record is a deletion of a kind, and a record
// with another version's metadata.
#pragma once

#include <cstdint>

#include "kelp/objects/object_id.h"

namespace checkout {

inline bool isDeletionOfType(const objects::ObjectMetaData& theMetaData, std::int32_t theType) {
  return theMetaData.itsIsDeletion && theMetaData.itsType == theType;
}

// A copy of theObject whose metadata and version (all four fields) are
// replaced.
inline objects::ObjectId withMetaData(const objects::ObjectId& theObject,
                                      const objects::ObjectMetaData& theMetaData,
                                      const objects::ObjectVersion& theVersion) {
  objects::ObjectId aCopy = theObject;
  aCopy.getMetaData() = theMetaData;
  aCopy.getVersion() = theVersion;
  return aCopy;
}

}  // namespace checkout
