// The action dispatcher: runs the row of the run's action table
// (kelp/command_line/action.h) that the action parameter names.
//
// dispatchAction compares the value of action with the rows' names without
// regard to case; the row of the first equal name that has a runner runs.
// Any other word, and no action at all, runs the row of the help. Running a
// row first makes the setup its flags ask for and then calls its runner
// once. Nothing here catches an error: an error of the setup or of the
// runner ends the whole run (kelp/command_line/program_entry.h). One thread
// only.
//
// The library kelp_command_line (kelp/command_line/) holds its command line: the parser with the
// option spellings, the syntax model, environment defaults, dispatcher mechanics, run statistics,
// program entry.
#pragma once

#include "kelp/command_line/action.h"

void dispatchAction();
