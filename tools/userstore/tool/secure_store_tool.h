// wyduserstore's one class: the command line parsed into a command, its
// arguments and options, the command run against the secure store, and the
// exit code. Output goes to standard output; the final error line (written
// by the program entry) to standard error.
//
// Exit codes: 0 success; 100 a listed profile was not found or the store
// holds none (LIST, LISTFROMDIR, ADDFROMDIR), or DELETE found no profile;
// 1 any error, LIST and LISTFROMDIR of a store with records that cannot be
// read (after a warning for each), and ADDFROMDIR when a profile of the
// other store was not readable; REMOVEREMNANT the code of
// StashBoxRemoveRemnants.
//
// Every update (SET, ADD, ADDFROMDIR, DELETE, CHANGEKEY) moves the data
// file's modification time forward by at least one second unless -x is
// given, because processes that cache a resolved profile notice changes
// only through that time. One object per run; single-threaded.
#pragma once

#include <cstdint>

#include "interfaces/securestore/files/stash_box_maintenance.h"
#include "zqt/base/exception.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace ORVEX {
class EncodedString;
}

class SecureStoreTool {
 public:
  enum Command : std::int32_t {
    NONE = 0,
    HELP = 1,
    LIST = 2,
    LISTFROMDIR = 3,
    COMPACT = 4,
    SET = 5,
    ADD = 6,
    ADDFROMDIR = 7,
    DELETE = 8,
    CHANGEKEY = 9,
    REMOVEREMNANT = 10,
    FORCEDUNLOCK = 11,
  };

  // Parses argv[1..argc); errors are kept for run.
  SecureStoreTool(int argc, char** argv);
  SecureStoreTool(const SecureStoreTool&) = delete;
  SecureStoreTool& operator=(const SecureStoreTool&) = delete;
  ~SecureStoreTool();

  // Raises a pending parse error, else runs the command: its exit code
  // (which may lie outside 0-255: the program entry maps it).
  std::int32_t run();

 private:
  void parseArguments(int argc, char** argv);
  void parseCommand(int at, int argc, char** argv);
  // SET and ADD: a key no record name can hold (empty, too long) and values
  // that are not UTF-8 text are errors kept for run.
  void checkSetValuesStorable();
  void setError(const zqtc::exception& e) noexcept;
  void setError(const zqtc::error_definition& definition, const char* command);
  [[noreturn]] void raisePending();

  void configureStore(const char* directory = nullptr);
  void printStoreError(const StashBoxResult* result);
  bool checkKeyFile();
  // The key file check, and CHANGEKEY when the store has no key file.
  void ensureKeyFile();
  // The status of the configured store (owned by the caller); a failure is
  // printed and raised.
  StashBoxStatusRequest* requestStatus();
  // A warning line for each record the status lists as unreadable and for
  // an incomplete record the data file ends in: whether there was one.
  bool warnOfDamage(const StashBoxStatusRequest& status);

  std::int32_t list();
  // The checks of SET and ADD made before the store is touched: the key,
  // and a password given or to be asked for.
  void checkSetArguments();
  std::int32_t setCommand();
  std::int32_t setProfile(const zqtc::string& key, const char* environment, const char* database,
                          const char* user, const char* password, bool add);
  std::int32_t deleteProfile();
  std::int32_t addFromDirectory();
  std::int32_t changeKey();
  // A compaction whose result is not looked at (the modification-time
  // wait retries it), and one that reports a failure (COMPACT, DELETE);
  // with `repair` (COMPACT) it removes an incomplete record the data file
  // ends in.
  void compact();
  void compactReporting(bool repair);
  // Prints the header lines of the configured store and its warnings:
  // whether it holds records that cannot be read.
  bool collectKeys(zqtc::vector<zqtc::string>& keys);
  bool printProfile(const zqtc::string& key, bool fromDirectory);
  void waitForModificationTime(std::int64_t before);
  void giveStoreBack();

  Command command_ = NONE;
  zqtc::string commandWord_;
  zqtc::vector<zqtc::string> arguments_;
  zqtc::exception_holder pending_;
  bool verbose_ = false;
  bool interactive_ = false;
  bool skipTime_ = false;
  zqtc::string otherUser_;
  zqtc::string directory_;  // DIR of LISTFROMDIR and ADDFROMDIR
};
