// The repository tool's system layer: environment, time, path joining, the
// file operations of the command line and the tool's temporary files.
//
// Paths are UTF-8 texts; joining normalises '\' to '/'. Every operation
// that would change the disk honours the simulation mode (flag parameter
// simulate): it prints "Simulation: File system write operation: ..." on
// standard output (and, with trace, into traceLog) and changes nothing.
// Failures are the tool's logic errors (kelp/command_line/utils.h) naming
// the operation, the path and the system error number. One thread only.
#pragma once

#include <cstdint>

#include "zqt/base/string.h"

namespace sys {

// The value of the environment variable, or the empty string when it is
// not set.
zqtc::string getEnv(const char* theName);
// Removes the variable from the environment of this process and so of
// every process it starts.
void removeEnv(const char* theName);

// The local time of now in the layout "Thu Jun 01 10:00:00 2020" and a line
// end.
void getCurrentTimeText(zqtc::string& theText);
// Milliseconds of the monotonic clock, as a 32-bit value that wraps.
std::uint32_t getTickCount();

// The path with every '\' replaced by '/'.
void normalizePath(const zqtc::string& thePath, zqtc::string& theResult);
// Directory and name joined by one '/' (see the tool's path rules): an empty
// directory gives the name; a one-character directory always gets a '/'; a
// longer one gets it unless it ends with '/'.
void concatPath(const zqtc::string& theDirectory, const zqtc::string& theName,
                zqtc::string& theResult);
// theDirectory joined with theBaseName, with theAddTickCount "_" and the
// tick count, then "." and theExtension.
void makeStampedFileName(const zqtc::string& theDirectory, const zqtc::string& theBaseName,
                         const zqtc::string& theExtension, bool theAddTickCount,
                         zqtc::string& theResult);

// True for an existing file that is not a directory.
bool fileExists(const zqtc::string& thePath);
bool dirExists(const zqtc::string& thePath);
// Creates the directory (its parent must exist); false when it exists
// already or in simulation mode.
bool createDir(const zqtc::string& thePath);
// Writes the whole content: appended, or into the created or truncated file.
void writeFile(const zqtc::string& thePath, const zqtc::string& theContent, bool theAppend);
void overwriteFile(const zqtc::string& thePath, const zqtc::string& theContent);
void appendFile(const zqtc::string& thePath, const zqtc::string& theContent);
// Deletes the file; nothing happens when there is none.
void deleteFile(const zqtc::string& thePath);

// The tool's temporary directory: "kelptmp-" and the user id under TMPDIR
// (when that is an absolute path) or /tmp. It is created with mode 0700 when
// missing; an existing one must be a directory of the user that grants
// nothing to others.
void getTempDir(zqtc::string& theDirectory);
// A file name in the temporary directory: the base name, with
// theAddTickCount "_" and the tick count, then "." and the extension. With
// theAddTickCount the file is also created, empty and of mode 0600, by an
// exclusive open that follows no link; when the name is taken, "_" and a
// counter are added to the stem until a new file can be made.
void makeTempFileName(const zqtc::string& theBaseName, const zqtc::string& theExtension,
                      bool theAddTickCount, zqtc::string& theFileName);

}  // namespace sys
