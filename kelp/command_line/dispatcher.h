// The action dispatcher and its command sequences.
//
// dispatchAction runs the command or the command sequence of the action
// parameter (compared without regard to case); any other word, and no
// action at all, runs the help. A sequence chains commands with parameters
// switched on, off or replaced between its steps, statistics printed or
// reset, and later steps chosen by the results of earlier ones. Nothing here
// catches an error: an error of any step ends the whole run (kelp/
// program_entry.h). One thread only.
#pragma once

#include "zqt/base/string.h"

void dispatchAction();

// The sequences; push runs the activate sequence, delete runs the checkOut,
// push and discard sequences.
void runActivateSequence();
void runAssignSequence();
void runPushSequence();
void runDiscardSequence();
void runMergeToolSequence();
void runRevertSequence();
void runTakeOverSequence();
void runUnAssignSequence();
void runCheckOutSequence();
void runDeleteSequence();
void runTransportSequence();

// Writes a step label: with verbose to standard output, with trace to
// traceLog, each followed by a line feed and flushed; never to commandLog.
void writeStepLabel(const zqtc::string& theLabel);
