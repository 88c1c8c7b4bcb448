// The metadata files of activated objects, rewritten after the repository
// accepted an activation: for a file the status file records, the active
// version's metadata as the repository now reports it (and its version id
// as the file's base version); otherwise, or when the repository no longer
// reports the object, the metadata file is deleted. Every object counts as
// activated. Writes and deletions go through the file layer (only
// reported in simulation mode); the first failure ends the loop.
#pragma once

#include "kelp/objects/object_id.h"
#include "zqt/base/vector.h"

void updateMetaDataFiles(const zqtc::vector<objects::ObjectId>& theObjects);
