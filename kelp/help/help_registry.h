// The registry of the tool's built-in manual: every topic and every command
// entry, in catalogue order.
//
// The entries are built from the tables of kelp/help/help_catalogue.h on
// the first registration of the process and live until it ends; the lists
// hold pointers to them. A command entry carries its action's entry of the
// command syntax table as it is at registration (advanced mode included).
// Registering again changes nothing. One thread only.
#pragma once

#include "kelp/command_line/command_syntax.h"
#include "kelp/help/help_entries.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace help {

// The topics (21), the main page first.
const zqtc::vector<const RepositoryAccess::Help*>& additionalHelps();
// The command entries (63), in the order of the manual.
const zqtc::vector<const RepositoryAccess::CommandHelp*>& commandHelps();

// Builds the topics unless they exist already.
void registerAdditionalHelps();
// Builds the command entries and their related lists unless they exist
// already. Fails ("Internal error: Failed to get command syntax for "
// action " " WHAT) when the syntax table lacks a command of the catalogue,
// and ("Internal error: No help entry " anchor) when the catalogue names an
// entry it lacks; nothing is registered then.
void registerCommandHelps();

// A copy of the first entry of theTable whose action and WHAT word equal
// theAction and theWhat without regard to case; fails as above when there
// is none.
ActionSyntax getActionSyntax(const CommandSyntaxTable& theTable, const zqtc::string& theAction,
                             const zqtc::string& theWhat);

}  // namespace help
