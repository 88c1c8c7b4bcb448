// Directory relations of the system layer: a directory or file name
// relative to a base directory, and whether a directory lies in another
// or a file in a directory, worked out from the names alone (the disk is
// not asked).
//
// Names are '/' paths; before comparing, both directory names get the form
// of withTrailingSlash (kelp/base/sys_paths.h). Comparisons are
// byte-wise and case-sensitive. The two questions that the status
// calculation and the ignore rules ask again and again are answered from
// process-wide caches that are never emptied: since no answer depends on
// the disk, a cached one stays right for the whole run. One thread only.
#pragma once

#include "zqt/base/string.h"

namespace sys {

// The name that leads from theBase to theAbsolute: empty for the same
// directory; "../" steps and then the components leading down, each
// followed by '/' (/ws/pkg/sub against /ws gives pkg/sub/, the reverse
// ../../). An empty absolute name gives the empty name, an empty base the
// absolute name as passed. Names whose first characters differ fail with
// "The absolute directory name and the base directory name are on
// different drives."
void absoluteToRelativeDirName(const zqtc::string& theAbsolute, const zqtc::string& theBase,
                               zqtc::string& theRelative);
// The file name relative to theBase: the relative name of its directory
// part joined with its file part (/ws/pkg/a.txt against /ws gives
// pkg/a.txt).
void absoluteToRelativeFileName(const zqtc::string& theAbsolute, const zqtc::string& theBase,
                                zqtc::string& theRelative);
// True when theSubDir is theDir or lies anywhere below it.
bool isSubDir(const zqtc::string& theSubDir, const zqtc::string& theDir);
// True when the file lies directly in theDir (its directory part equals
// theDir byte for byte, so pass '/' names without a final '/'), or with
// theRecursive anywhere below it.
bool isFileInDir(const zqtc::string& theFileName, const zqtc::string& theDir, bool theRecursive);

}  // namespace sys
