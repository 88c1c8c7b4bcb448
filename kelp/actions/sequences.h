// The command sequences: the runners of the action words that run more than
// one command, each in a file of its own named after it.
//
// Sequences call each other: push runs the activate sequence, delete runs
// the checkOut, push and discard sequences. The delete sequence expects the
// workspace opened without its lock and the repository connected, the
// transport sequence the workspace opened without its lock: the setup
// flags of their rows (kelp/actions/action_table.cpp) make that first.
#pragma once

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
