// The report of one call of the export and import commands, in its three
// copies: the one for standard output (held and printed at the end, so
// that a failure in the middle prints none of it), traceLog (written at
// once, with trace) and the log file's (held, with log). Every piece goes
// into the standard-output copy first, then traceLog, then the log copy.
// One thread only.
#pragma once

#include "zqt/base/ostream.h"
#include "zqt/base/sstream.h"
#include "zqt/base/string.h"

namespace RepositoryAccess {

class TransportReport {
 public:
  enum class Copy { standardOutput, traceLog, logFile };

  // Reads the flags trace and log.
  TransportReport();
  TransportReport(const TransportReport&) = delete;
  TransportReport& operator=(const TransportReport&) = delete;

  // Calls theWriter(stream, copy) for each copy the run keeps, in order.
  template <class Writer>
  void add(const Writer& theWriter) {
    theWriter(static_cast<zqtc::ostream&>(itsStandardOutput), Copy::standardOutput);
    if (itsTrace) theWriter(traceStream(), Copy::traceLog);
    if (itsLog) theWriter(static_cast<zqtc::ostream&>(itsLogFile), Copy::logFile);
  }
  // theText into each copy.
  void add(const zqtc::string& theText);
  void add(const char* theText) { add(zqtc::string(theText)); }

  // With log: writes the log copy whole into the log file of the
  // workspace's logs (outside a workspace the temporary directory) named
  // from theBaseName, "_", the tick count and ".log", then adds
  // theLabel + " log file: \"" + name + "\"" and a line end to the
  // standard-output copy. Without log nothing. A separator or zero byte of
  // theBaseName (it holds names the repository may have given) becomes
  // '_', so that the file stays in that directory.
  void writeLogFile(const zqtc::string& theBaseName, const char* theLabel);
  // Writes the standard-output copy to standard output and flushes it.
  void print();

 private:
  static zqtc::ostream& traceStream();

  bool itsTrace;
  bool itsLog;
  zqtc_adp::stringstream itsStandardOutput;
  zqtc_adp::stringstream itsLogFile;
};

}  // namespace RepositoryAccess
