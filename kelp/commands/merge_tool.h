// The outside three-way merge tool of resolve: its command built from a
// template, started and waited for, and the question whether its result
// is taken.
//
// The template (mergeToolConfig, which KELP_MERGETOOL fills; else
// "p4merge %b %r %l %l") names the base copy "%b", the remote copy "%r" and
// the local file "%l". The command shown is the template with each of them
// replaced by the path in double quotes. The command run is never given to
// a shell: the template's words (split at blanks outside double quotes, the
// quotes then dropped) are the program and its arguments, and a path takes
// the place of its placeholder inside its word as it is, whatever bytes it
// holds. A path that would begin an argument with '-' is given as "./" and
// the path, so that no file name becomes an option of the tool. Every
// placeholder of the template is replaced in one pass: a path that itself
// holds "%r" stays as it is. One thread only.
#pragma once

#include "zqt/base/string.h"
#include "zqt/base/vector.h"

struct MergeToolCommand {
  zqtc::string itsShown;                    // the line "Invoking merge tool: " announces
  zqtc::vector<zqtc::string> itsArguments;  // the program and its arguments
};

// The command of theTemplate (the default when empty) for the local file
// theLocal, the remote copy theRemote and the base copy theBase. A template
// that ends inside double quotes fails with "Unclosed quote: ...".
MergeToolCommand makeMergeToolCommand(const zqtc::string& theTemplate, const zqtc::string& theLocal,
                                      const zqtc::string& theRemote, const zqtc::string& theBase);

// Announces and runs the merge tool of mergeToolConfig for the three files
// and waits for it (its exit status is not looked at; a tool that cannot
// be started is reported on standard error). The local file counts as
// updated when its last-write time text changed. With noConfirm the result
// is whether it was updated; otherwise the user is asked.
bool runMergeTool(const zqtc::string& theLocal, const zqtc::string& theRemote,
                  const zqtc::string& theBase);
