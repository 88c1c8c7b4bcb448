// The output of the list and show commands: what a listing writes goes to
// standard output and, while the flag parameter trace is set, the same
// into traceLog; nothing else of the command reaches either. A listing
// writes its pieces as it makes them, so a listing of many lines never
// holds its whole text; end flushes standard output, then traceLog.
// Where a listing's two copies differ it writes each with toOutput and
// toTrace. One thread only.
#pragma once

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "zqt/base/iostream.h"
#include "zqt/base/ostream.h"
#include "zqt/base/string.h"

class ListingOutput {
 public:
  ListingOutput() : itsTrace(isParameterSet(parameters::trace())) {}
  ListingOutput(const ListingOutput&) = delete;
  ListingOutput& operator=(const ListingOutput&) = delete;

  template <class Piece>
  ListingOutput& operator<<(const Piece& thePiece) {
    zqtc::cout() << thePiece;
    if (itsTrace) traceLog() << thePiece;
    return *this;
  }

  // theBytes exactly as they are, zero bytes and all: standard output's
  // text stream is flushed and left out of the way.
  void writeBytes(const zqtc::string& theBytes);

  zqtc::ostream& toOutput() { return zqtc::cout(); }
  // Null while trace is not set.
  zqtc::ostream* toTrace() { return itsTrace ? &traceLog() : nullptr; }
  bool tracing() const noexcept { return itsTrace; }

  void end() {
    zqtc::cout().flush();
    if (itsTrace) traceLog().flush();
  }

 private:
  bool itsTrace;
};
