// The ignore rules of a workspace: ".kelpignore" files in any directory
// name, by regular expressions, the files that the local status leaves
// out. A rule file is a JSON object with the optional lists "exclude" and
// "include"; each entry becomes an expression anchored at the rule file's
// directory (that directory, escaped so that it matches only itself, then
// "/", then the entry) that must match a whole path. A path is ignored
// when an exclude expression of its directory or of a directory above it
// (up to the workspace directory) matches and no include expression of any
// of those levels does: an include of any level outranks an exclude of any
// level.
//
// Rule files are read once per run, when their directory is first asked
// about; rules per directory and answers per path are cached for the rest
// of the run. A path in a directory that no rule reaches is not ignored
// without a cached answer of its own: the answer is the directory's, and
// the last directory asked about is remembered, so that a run through the
// files of one directory looks its rules up once. With the flag parameter debugKelpignore every
// expression tried is shown on standard output (and in traceLog with trace), the first time a path
// is asked about. One thread only.
#pragma once

#include "kelp/base/perf_trace.h"
#include "kelp/regexp/reg_exp.h"
#include "zqt/base/map.h"
#include "zqt/base/set.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

class Ignore {
 public:
  using Expressions = zqtc::vector<RegExp>;

  // The process's rules; they need an open workspace.
  static Ignore& get();

  // True when thePath (an absolute '/' file name below the workspace
  // directory) is ignored. Fails with "Could not parse \".kelpignore\"
  // file \"<relative name>\":\n<text>" for a rule file that is not a JSON
  // object, with the JSON reader's messages for lists of another type, and
  // with "RCP nullpointer exception" without an open workspace.
  bool isIgnored(const zqtc::string& thePath);
  // Appends the expressions that apply to the files directly in
  // theDirectory: its own, then those of each directory above it.
  void collect(const zqtc::string& theDirectory, Expressions& theExcludes,
               Expressions& theIncludes);
  // Inserts the entries of the rule file theFile (when there is one).
  static void readIgnoreFile(const zqtc::string& theFile, zqtc::set<zqtc::string>& theExcludes,
                             zqtc::set<zqtc::string>& theIncludes);

 private:
  // True when thePath lies right in the last directory asked about and no
  // rule reaches that directory.
  bool inLastDirectoryWithoutRules(const zqtc::string& thePath) const;

  zqtc::map<zqtc::string, Expressions> itsExcludeCache;
  zqtc::map<zqtc::string, Expressions> itsIncludeCache;
  zqtc::set<zqtc::string> itsIgnoredPaths;
  zqtc::set<zqtc::string> itsNotIgnoredPaths;
  zqtc::string itsLastDirectory;  // the directory of the last path asked about
  bool itsLastDirectoryWithoutRules = false;
};

namespace ignore {

// The status calculation's filter: true for an ignored path.
struct is_path_ignored {
  // No timed scope of its own: the status asks about one file after
  // another and times the whole run.
  bool operator()(const zqtc::string& thePath) const { return Ignore::get().isIgnored(thePath); }
};

}  // namespace ignore
