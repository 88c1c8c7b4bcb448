// The metadata files of activated objects, rewritten after the repository
// accepted an activation: for a file the status file records, the active
// version's metadata as the repository now reports it (and its version id
// as the file's base version); otherwise, or when the repository no longer
// reports the object, the metadata file is deleted. Writes and deletions
// go through the file layer (only reported in simulation mode); the first
// failure ends the loop. Returns how many objects it went through: each
// counts as activated in the run statistics.
#pragma once

#include <cstdint>

#include "kelp/objects/object_id.h"
#include "zqt/base/vector.h"

std::uint64_t updateMetaDataFiles(const zqtc::vector<objects::ObjectId>& theObjects);
