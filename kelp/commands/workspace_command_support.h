// What the workspace commands share: the WHAT value they require, the
// package and object arguments of a selection, the push case that leaves
// conflicts to the resolution, the report lines, and the conflict tip.
//
// Report lines: writeReport puts a line on standard output with verbose and
// into traceLog with trace, each independently, standard output first, each
// followed by a line feed and a flush; writeUnconditional does the same
// whatever verbose says. One thread only.
//
// The library kelp_commands (kelp/commands/) holds the bodies of the other commands, one file each,
// and what several of them share: what the workspace commands share (workspace_command_support.h;
// the selection by WHAT of inactive objects and of the local status, object_selection.h; the
// tracking arguments; the outside merge tool, merge_tool.h: its argument vector, never a shell; the
// report lines), the three copies of the export and import reports, the package directories (never
// outside the workspace), the output of the listings (listing_output.h: line by line, contents byte
// for byte) and the lines of inactive objects that the listings and status share.
#pragma once

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/rcp.h"
#include "kelp/checkout/conflict_tip.h"
#include "kelp/status/status.h"
#include "kelp/workspace/workspace_files.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace workspace_commands {

// The value of what; empty fails with "kelp: Insufficient commandline
// arguments. See \"kelp help\".".
SharedString requiredWhat();
// True when theWhat is the keyword, case ignored.
bool whatIs(const SharedString& theWhat, NameConstant theKeyword);
// A package selection covers sub packages unless noRecursive is set.
bool recursiveSelection();
// The values of package, each normalised (normalizePackage).
zqtc::vector<zqtc::string> packageArguments();
// The tracked packages of the open workspace, ascending.
zqtc::vector<zqtc::string> trackedPackages();
// The values of object split into files and directories; the directories
// normalised as packages.
void objectArguments(zqtc::vector<zqtc::string>& theFiles, zqtc::vector<zqtc::string>& thePackages);
// Fails with "kelp: \"ARGUMENT\" names no file of the workspace" +
// theElsewhere + "." for the first of theArguments (arguments of the command
// line in their order; those that name directories are passed over) that
// theStatus (of the files) neither finds on disk nor finds recorded, and
// that is not in theKnownElsewhere (workspace file names, e.g. of the
// repository's objects): a misspelt name must not pass for a selection with
// nothing to do. For a directory a second line tells how to name its
// package. Only when the user's command (the parameter action) is
// theCommand: as a step of another command (activate, push, revert,
// delete) an argument may name what an earlier step has just removed.
void requireNamedFiles(const zqtc::vector<zqtc::string>& theArguments, const Status& theStatus,
                       const NameSet& theKnownElsewhere, const char* theElsewhere,
                       NameConstant theCommand);
// True when the action is push and a resolution mode is given (with not
// empty, or local, base, remote or mergeTool set): a selection with
// conflicts is then left for the resolution that follows.
bool pushResolvesConflicts();

void writeReport(const zqtc::string& theLine);
void writeUnconditional(const zqtc::string& theLine);

// theAbsolute relative to the open workspace.
zqtc::string relativeName(const zqtc::string& theAbsolute);
// The open workspace's status file; none fails with "Failed to open
// workspace status file." (RepositoryAccess::failWithoutStatusFile).
RCP<RepositoryAccess::WorkSpaceStatusFile> requiredStatusFile();
// The open workspace's config file; none fails with "Failed to open
// workspace config file." (RepositoryAccess::failWithoutConfigFile).
RCP<RepositoryAccess::WorkSpaceConfigFile> requiredConfigFile();

// The tip after a conflict, from "Call:" to its last line feed.
using checkout::conflictTip;

}  // namespace workspace_commands
