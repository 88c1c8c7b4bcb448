// What a checkout did to the workspace, counted as it went: the files it
// created, updated and deleted, and the conflicts it recorded and resolved.
// The checkout hands them back to its command, which adds them to the run
// statistics that the command line prints; nothing below the command keeps
// process-wide counters.
#pragma once

#include <cstdint>

namespace checkout {

struct CheckOutCounts {
  std::uint64_t itsCreatedFiles = 0;
  std::uint64_t itsUpdatedFiles = 0;
  std::uint64_t itsDeletedFiles = 0;
  std::uint64_t itsConflictedFiles = 0;
  std::uint64_t itsResolvedFiles = 0;
};

}  // namespace checkout
