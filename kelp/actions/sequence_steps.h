// What the runners of the action table are made of: a command run once, a
// step of a command sequence with its label, and the parameter switches and
// statistics prints between steps.
//
// A sequence chains commands with parameters switched on, off or replaced
// between its steps, statistics printed or reset, and later steps chosen by
// the results of earlier ones. Nothing here catches an error: an error of
// any step ends the whole run (kelp/command_line/program_entry.h). One
// thread only.
#pragma once

#include "kelp/base/names.h"
#include "zqt/base/string.h"

// Creates the command on the stack for one call of execute; the runner of a
// row that runs one command.
template <class TheCommand>
void runCommand() {
  TheCommand aCommand;
  aCommand.execute();
}

// Writes a step label: with verbose to standard output, with trace to
// traceLog, each followed by a line feed and flushed; never to commandLog.
void writeStepLabel(const zqtc::string& theLabel);

// A step of a sequence: its label, then the command.
template <class TheCommand>
void runStep(const char* theLabel) {
  writeStepLabel(zqtc::string(theLabel));
  runCommand<TheCommand>();
}

// Whether the WHAT value is one of the two keywords, case ignored.
bool whatIs(NameConstant theFirst, NameConstant theSecond);

// Erases every entry of theName and adds one holding theValue.
void replaceParameter(const RCP<zqtc::string>& theName, const zqtc::string& theValue);

// Prints the statistics to standard output, commandLog and traceLog, then
// resets them.
void printAndResetStatistics();
