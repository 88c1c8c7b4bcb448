// What the command line and the commands call of their neighbours: the
// tool's one repository connection, the open workspace and the performance
// trace, as small interfaces.
//
// The program installs one implementation of each before the run; until
// then (and in a build that has none yet) each answers with a clear "not
// available" error wherever it would have to do real work, while the
// queries that only ask for state (isClosed, isInWorkSpace) report that
// nothing is open. The installed objects must live until the process ends.
// One thread only.
//
// The library kelp_base (kelp/base/) holds what every layer of the repository tool rests on: the
// reference pointer, the tool utilities, the parameter, action and WHAT names, the process-wide
// parameter store, the neighbour services (neighbour_services.h: the repository connection, the
// workspace and the performance trace as small interfaces), the run logs and exit code, and the
// system layer (path names, the file layer, directory relations, console and process utilities).
#pragma once

#include <cstdint>

#include "kelp/base/rcp.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace RepositoryAccess {

// The tool's one repository connection.
class ConnectionAccess {
 public:
  virtual ~ConnectionAccess();
  // True when no repository connection is held.
  virtual bool isClosed() = 0;
  // Opens the connection once per process (later calls do nothing) with the
  // connection parameters then in the store; raises when it cannot be made.
  virtual void connect() = 0;
  // Closes and releases the held connection; isClosed is true afterwards. A
  // failure is written to standard error as "Error exiting connection: "
  // and its text and sets exitCode to 1; nothing is raised.
  virtual void disconnect() = 0;
  // The repository API feature version read right after connecting; 0 when
  // it could not be read. Only while a connection is held.
  virtual std::int64_t apiVersion() = 0;
};

// The fields of the workspace configuration that the transport reads.
struct WorkSpaceConnectionFields {
  zqtc::string itsKey;
  zqtc::string itsHostName;
  zqtc::string itsUser;
};

// The process's one workspace.
class WorkSpaceAccess {
 public:
  virtual ~WorkSpaceAccess();
  // True when a workspace has been opened and has a name.
  virtual bool isInWorkSpace() = 0;
  // Opens the workspace once per process, with its lock file when theLock;
  // outside a workspace nothing is opened and nothing raised.
  virtual void openWorkSpace(bool theLock) = 0;
  // Takes the workspace lock (unless ignoreLockFile is set); raises when
  // another process holds it.
  virtual void lock() = 0;
  // True when this run created the workspace.
  virtual bool createdByThisRun() = 0;
  // Unlocks and saves (appending commandLog, and traceLog with trace, to
  // the workspace's logs). Failures go to standard error as "Error exiting
  // workspace: " and their text and set exitCode to 1; nothing is raised.
  virtual void exit() = 0;
  // Removes what this run's creation of the workspace made; the logs are not
  // appended.
  virtual void remove() = 0;
  // The configuration's connection fields, empty without a configuration.
  virtual RCP<WorkSpaceConnectionFields> getConfigFile() = 0;
  // The status of thePackages as the status calculation takes them (with
  // theRecursive unless theNoRecursive, the files of their sub packages
  // too; with theConflictsOnly no disk scan): appends the files found on
  // disk under those packages to theFiles, in the order of the status's
  // file set.
  virtual void collectFilesOnDisk(const zqtc::vector<zqtc::string>& thePackages, bool theRecursive,
                                  bool theConflictsOnly, bool theNoRecursive,
                                  zqtc::vector<zqtc::string>& theFiles) = 0;
};

// The performance trace of the run.
class PerfTraceAccess {
 public:
  virtual ~PerfTraceAccess();
  // Replaces theXml by the XML text of the whole trace.
  virtual void writeXml(zqtc::string& theXml) = 0;
};

// Installs the implementations the run uses; each stays the caller's.
void installNeighbours(ConnectionAccess& theConnection, WorkSpaceAccess& theWorkSpace,
                       PerfTraceAccess& thePerfTrace);
// Installs theWorkSpace (theConnection, thePerfTrace) alone, keeping the
// others.
void installWorkSpace(WorkSpaceAccess& theWorkSpace);
void installConnection(ConnectionAccess& theConnection);
void installPerfTrace(PerfTraceAccess& thePerfTrace);
ConnectionAccess& repositoryConnection();
WorkSpaceAccess& workSpace();
PerfTraceAccess& perfTrace();

// Raises "kelp: " + theWhat + " is not available in this build."
[[noreturn]] void notAvailable(const char* theWhat);

}  // namespace RepositoryAccess
