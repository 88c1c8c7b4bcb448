// The checks the workspace commands make before they act, each raising the
// tool's failure (kelp/base/utils.h) with the text users know.
#pragma once

#include "kelp/base/rcp.h"
#include "kelp/workspace/workspace_files.h"

// Fails with "kelp: Insufficient commandline arguments. See \"kelp help\"."
// when the parameter what is empty.
void requireWhat();
// The open workspace's status file; fails with "Failed to open workspace
// status file." without one.
RCP<RepositoryAccess::WorkSpaceStatusFile> requireStatusFile();
// The open workspace's config file; fails with "Failed to open workspace
// config file." without one.
RCP<RepositoryAccess::WorkSpaceConfigFile> requireConfigFile();
