// Finding the entries of the manual that answer the user's words.
//
// findHelp looks entries up by name: a topic name, an action name, or an
// action name with a WHAT word (or one of its aliases); searchHelp finds
// the entries whose text, as the console shows it, holds the words. Both
// register the catalogue first (kelp/help/help_registry.h), fill theBody
// with the HTML of the answering entries (each behind the separator
// "\n<p>---\n" when theAll asks for every one of them, else the short list
// of their "kelp help" lines when several answer), and set theAnchor to
// the anchor of the first answering entry that has one. Words compare
// without regard to ASCII case. Both fail with "No help found." when
// nothing answers, before anything is written.
#pragma once

#include "zqt/base/string.h"

namespace help {

// With theBrowse every topic and every command entry makes the body; the
// words then only choose the anchor.
void findHelp(const zqtc::string& theWhat, const zqtc::string& theHelpWhat, bool theBrowse,
              bool theAll, zqtc::string& theBody, zqtc::string& theAnchor);
// An entry answers when each word that is not empty occurs in its text.
void searchHelp(const zqtc::string& theWhat, const zqtc::string& theHelpWhat, bool theAll,
                zqtc::string& theBody, zqtc::string& theAnchor);

}  // namespace help
