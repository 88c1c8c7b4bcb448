// The action table of kelp: one row per action word, with its runner, its
// setup flags and its usages (the row type is kelp/command_line/action.h).
//
// A reader who knows an action's name finds its row in
// kelp/actions/action_table.cpp and from the row's runner its file: a
// command's body in kelp/commands/ (the help's in kelp/help/), a sequence in
// kelp/actions/<name>_sequence.cpp. Adding a command is one row here and one
// body file there, besides its class line in kelp/commands/command.h and
// its double in kelp/fake/fake_commands.cpp, which kelp_fake links instead
// of the bodies. The rows are in the order of the command syntax table,
// which the parser and the help follow; the dispatcher finds a row by its
// name, and no two rows share one (compared without regard to case), so
// their order does not matter to it.
#pragma once

#include "kelp/command_line/action.h"

// The 31 rows, static data for the whole process.
ActionTable actionTable();
