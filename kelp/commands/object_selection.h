// What the workspace commands act on, chosen by the WHAT keyword (compared
// without regard to case) and the parameters object, package and
// noRecursive:
//
//   what              objects (of an inactive workspace)      local status
//   inactiveObjects   every inactive object listed            of their files
//   object            each value of object as a file          of these files
//   package(s)        the inactive objects of each package    of the packages
//   trackedPackages   the same for the tracked packages       of the packages
//   objects           those of the directories' packages,     of the files,
//                     then the files, appended                merged with the
//                                                             packages'
//
// Any other keyword (or none) selects nothing. The inactive objects of a
// package P are those listed in P and, unless noRecursive is set, in the
// pattern P + ".*" of its sub-packages: one per workspace file name, in
// byte order of those names. Activate, revert and takeOver act on the
// objects (takeOver on those of another user's workspace), discard and
// resolve on the local status. Package arguments are normalised against
// the open workspace (kelp/workspace/package_names.h); failures of the
// listings and of the status calculation are raised. One thread only.
#pragma once

#include "kelp/objects/object_id.h"
#include "kelp/repository/repository_request.h"
#include "kelp/status/status.h"
#include "zqt/base/vector.h"

struct ObjectSelection {
  zqtc::vector<objects::ObjectId> itsObjects;
  Status itsStatus;  // recorded files only; empty unless asked for
};

// The objects of theSession's workspace that the WHAT keyword selects and,
// with theWithStatus, the recorded-only status of their files.
ObjectSelection selectInactiveObjects(const RepositoryAccess::Session& theSession,
                                      bool theWithStatus);
// The local status that the WHAT keyword selects, recorded-only with
// theRecordedOnly. For inactiveObjects the repository connection is opened
// and the connected user's inactive workspace listed.
Status selectLocalStatus(bool theRecordedOnly);
