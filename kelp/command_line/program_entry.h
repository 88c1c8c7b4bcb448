// The program entry of kelp: one command per process.
//
// kelpMain records the start time and the command line in commandLog and
// traceLog, echoes them when KELP_ARGS is "1" or "2", parses the arguments
// into the process-wide parameter store (and stops there for "2"), applies
// the environment defaults and the implications of debug, dispatches the
// action, writes the performance trace when asked, prints the statistics,
// closes the workspace and the repository connection, and returns the exit
// code. An error raised anywhere in the run is reported here: its messages
// on standard error, exit code 1. Passwords show as "***" wherever the
// command line or the parameters are written.
#pragma once

#include "kelp/base/parameter_store.h"
#include "kelp/command_line/action.h"
#include "zqt/base/ostream.h"

// The run of the program's action table theActions (installed for the run
// before the command line is parsed; it must live until the process ends);
// the arguments are UTF-8 texts, the program path first. Returns exitCode.
int kelpMain(int theArgumentCount, const char* const* theArguments, ActionTable theActions);

// Writes every entry as "\"name\":value", separated by ",\n"; the values of
// passWord, sourcePassWord and targetPassWord as "***".
void printParameters(zqtc::ostream& theStream, const ParameterStore& theStore);
