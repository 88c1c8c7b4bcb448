// The report lines of the workspace commands: a line shown with verbose on
// standard output and kept with trace in traceLog, each copy independent of
// the other and the standard-output copy first; and the lines shown
// whatever verbose says ("Nothing to ..."), also kept in traceLog with
// trace. Every line gets its line end and is flushed. One thread only.
#pragma once

#include "zqt/base/string.h"

// With verbose on standard output, with trace in traceLog.
void reportLine(const zqtc::string& theLine);
// On standard output always, with trace in traceLog.
void reportLineAlways(const zqtc::string& theLine);
// With trace in traceLog only.
void traceLine(const zqtc::string& theLine);
