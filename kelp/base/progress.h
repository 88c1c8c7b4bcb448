// The progress of a long operation (objects done of the total), shown on
// standard error while it runs, and the operation's points of answer to a
// stop signal (kelp/base/interruption.h).
//
// The line is shown only when standard error is a terminal and verbose (whose
// lines would break into it) is not set: it is
// rewritten in place (carriage return, then the text, the rest of the line
// erased) at the first step (or at start), at most ten times a second after
// it and at the last step, and erased when the operation ends, whichever way
// it ends. An operation that writes to the terminal as it goes (a report
// per file, the lines of a listing) hides the line before it writes; the
// next step shows it again. Where standard error is a file or a pipe nothing
// is written, so every output of the commands stays as it is. One operation
// at a time; one thread only.
#pragma once

#include <chrono>
#include <cstdint>

class Progress {
 public:
  // theWhat heads the line: theWhat + ": N of TOTAL " + theUnit.
  Progress(const char* theWhat, std::uint64_t theTotal, const char* theUnit = "objects");
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // One more object done: stops the operation with "Interrupted." or
  // "Terminated." when a stop signal was caught, else shows the count when
  // it is time to.
  void step();
  // Shows the line at once with nothing done yet, for an operation whose
  // first object takes long (one request for all of them, say).
  void start();
  // Erases a line that is shown, so that other output to the terminal
  // starts on a line of its own.
  void hide();

 private:
  void show();

  const char* itsWhat;
  std::uint64_t itsTotal;
  const char* itsUnit;
  std::uint64_t itsDone = 0;
  bool itsShown = false;
  bool itsOnTerminal;
  std::chrono::steady_clock::time_point itsLastShown;
};
