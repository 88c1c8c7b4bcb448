// File operations and temporary files of the system layer.
#include <cerrno>

#include "kelp/command_line/names.h"
#include "kelp/command_line/parameter_store.h"
#include "kelp/command_line/run_logs.h"
#include "kelp/command_line/sys.h"
#include "kelp/command_line/utils.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/process_identity.h"
#include "zqt/base/iostream.h"

namespace sys {

namespace {

const char* boolText(bool theValue) { return theValue ? "true" : "false"; }

bool isSimulation() { return isParameterSet(parameters::simulate()); }

// The simulation line for an operation that is announced instead of done.
void announce(const zqtc::string& theOperation) {
  zqtc::cout() << "Simulation: File system write operation: " << theOperation << zqtc::endl;
  if (isParameterSet(parameters::trace()))
    traceLog() << "Simulation: File system write operation: " << theOperation << "\n";
}

// A numbered debugging line of the path functions (flag debugPaths).
void debugLine(const char* theLabel, const zqtc::string& theValue) {
  if (isParameterSet(parameters::debugPaths())) zqtc::cout() << theLabel << theValue << zqtc::endl;
}

}  // namespace

bool fileExists(const zqtc::string& thePath) { return platform::file_exists(thePath.c_str()); }

bool dirExists(const zqtc::string& thePath) { return platform::directory_exists(thePath.c_str()); }

bool createDir(const zqtc::string& thePath) {
  if (dirExists(thePath)) return false;
  if (isSimulation()) {
    announce("Create directory \"" + thePath + "\"");
    return false;
  }
  const int anError = platform::create_directory(thePath.c_str());
  if (anError != 0) {
    KELP_FAIL("aCreated",
              "Failed to create directory: \"" << thePath << "\". System error code: " << anError);
  }
  return true;
}

void writeFile(const zqtc::string& thePath, const zqtc::string& theContent, bool theAppend) {
  if (isSimulation()) {
    announce(zqtc::string("Write file (append: ") + boolText(theAppend) + ") \"" + thePath + "\"");
    return;
  }
  bool anOpened = false;
  // Owner-only: kelp writes its performance trace and exports of the
  // user's repository content through here.
  const int anError = platform::write_whole_file(
      thePath.c_str(), theContent.data(), theContent.size(),
      theAppend ? platform::whole_file_write::append : platform::whole_file_write::replace,
      platform::owner_only_file_mode, &anOpened);
  if (anError == 0) return;
  if (!anOpened) {
    KELP_FAIL("aFileHandle != INVALID_HANDLE_VALUE",
              "Failed to open file for writing (append: " << boolText(theAppend) << "): \""
                                                          << thePath
                                                          << "\". System error code: " << anError);
  }
  KELP_FAIL("aSuccess", "Cannot write to file (append: " << boolText(theAppend)
                                                         << ") (no success): \"" << thePath
                                                         << "\". System error code: " << anError);
}

void overwriteFile(const zqtc::string& thePath, const zqtc::string& theContent) {
  writeFile(thePath, theContent, false);
}

void appendFile(const zqtc::string& thePath, const zqtc::string& theContent) {
  writeFile(thePath, theContent, true);
}

void deleteFile(const zqtc::string& thePath) {
  if (!fileExists(thePath)) return;
  if (isSimulation()) {
    announce("Delete file \"" + thePath + "\"");
    return;
  }
  const int anError = platform::delete_file(thePath.c_str());
  if (anError != 0) {
    KELP_FAIL("aSuccess",
              "Failed to delete file: \"" << thePath << "\". System error code: " << anError);
  }
}

void getTempDir(zqtc::string& theDirectory) {
  zqtc::string aBase = getEnv("TMPDIR");
  if (aBase.empty() || aBase[0] != '/') aBase = "/tmp";
  while (aBase.size() > 1 && aBase[aBase.size() - 1] == '/') aBase.erase(aBase.size() - 1, 1);
  debugLine("getTempDir 1 (theTempDir): ", aBase);
  zqtc_adp::stringstream aName;
  aName << "kelptmp-" << platform::effective_user_id();
  concatPath(aBase, aName.str(), theDirectory);
  debugLine("getTempDir 2 (theTempDir): ", theDirectory);
  if (isSimulation()) {
    if (!dirExists(theDirectory)) announce("Create directory \"" + theDirectory + "\"");
    return;
  }
  bool aCreated = false;
  const int anError = platform::ensure_private_directory(theDirectory.c_str(), &aCreated);
  if (anError == platform::not_private_directory) {
    KELP_FAIL("aPrivate",
              "Temporary directory is not private to the user: \"" << theDirectory << "\"");
  }
  if (anError != 0) {
    KELP_FAIL("aCreated", "Failed to create directory: \"" << theDirectory
                                                           << "\". System error code: " << anError);
  }
}

void makeTempFileName(const zqtc::string& theBaseName, const zqtc::string& theExtension,
                      bool theAddTickCount, zqtc::string& theFileName) {
  zqtc::string aDirectory;
  getTempDir(aDirectory);
  makeStampedFileName(aDirectory, theBaseName, theExtension, theAddTickCount, theFileName);
  if (!theAddTickCount || isSimulation()) return;
  // Two names made within one tick are equal: the exclusive creation claims
  // the name, and a taken one gets a counter.
  const zqtc::string aStem(theFileName.data(), theFileName.size() - theExtension.size() - 1);
  for (std::uint32_t aCounter = 1;; ++aCounter) {
    platform::file_descriptor aFile;
    const int anError = platform::create_private_file(theFileName.c_str(), &aFile);
    if (anError == 0) return;
    if (anError != EEXIST || aCounter > 1000) {
      KELP_FAIL("aCreated", "Failed to create temporary file: \""
                                << theFileName << "\". System error code: " << anError);
    }
    zqtc_adp::stringstream aName;
    aName << aStem << "_" << aCounter << "." << theExtension;
    theFileName = aName.str();
  }
}

}  // namespace sys
