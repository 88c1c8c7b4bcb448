// The progress of a long operation (objects done of the total), shown on
// standard error while it runs, and the operation's points of answer to a
// stop signal (kelp/base/interruption.h).
//
// The line is shown only when standard error is a terminal and verbose (whose
// lines would break into it) is not set: it is
// rewritten in place (carriage return, then the text, the rest of the line
// erased) at the first step, at most ten times a second after it and at the
// last step, and erased when the operation ends, whichever way it ends.
// Where standard error is a file or a pipe nothing is written, so every
// output of the commands stays as it is. One operation at a time; one
// thread only.
#pragma once

#include <chrono>
#include <cstdint>

class Progress {
 public:
  // theWhat heads the line: theWhat + ": N of TOTAL objects".
  Progress(const char* theWhat, std::uint64_t theTotal);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // One more object done: stops the operation with "Interrupted." or
  // "Terminated." when a stop signal was caught, else shows the count when
  // it is time to.
  void step();

 private:
  void show();

  const char* itsWhat;
  std::uint64_t itsTotal;
  std::uint64_t itsDone = 0;
  bool itsShown = false;
  bool itsOnTerminal;
  std::chrono::steady_clock::time_point itsLastShown;
};
