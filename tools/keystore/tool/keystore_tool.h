// wydkeystore's one class: the command line parsed into options and a
// command, the command run against the user's key store, and the exit code
// (0 success, also after the usage text; -1 after a reported error; the key
// store's result code where listing the keys of a name pattern fails in
// Export or Remove). Messages go to standard output, one line each. One
// object per run; single-threaded.
//
// The library keystore_tool (tools/keystore/tool/) holds wydkeystore: its command line and
// commands, the key text of export and import with the password-encrypted private values, key
// lists, usage text and program entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/keystore/key_record.h"
#include "tools/keystore/tool/key_text.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace ORVEX {
class KeyStore;
}

// The text of an import file (not owned), read from `at` on, with the
// session its keys are read in. Into a store that is missing, the first key
// is read before the store is made (readFirstKey: false, after its message,
// when it does not read; a text of blanks alone has none).
struct ImportText {
  ImportText(const char* importText, std::size_t importLength) noexcept
      : text(importText), length(importLength) {}

  const char* text;
  std::size_t length;
  std::size_t at = 0;
  KeyTextSession session;
  ORVEX::KeyRecordHandle firstKey;

  bool readFirstKey();
};

class KeyStoreTool {
 public:
  enum class Command { NONE, ADD, EXPORT, HELP, IMPORT, LIST, REMOVE };

  // `arguments` excludes the program name.
  explicit KeyStoreTool(const zqtc::vector<zqtc::string>& arguments);
  KeyStoreTool(const KeyStoreTool&) = delete;
  KeyStoreTool& operator=(const KeyStoreTool&) = delete;
  ~KeyStoreTool();

  std::int32_t run();

  // The longest password taken from the command line: what one read from
  // the console holds.
  static constexpr std::size_t MAX_PASSWORD_LENGTH = 1024;

 private:
  // 1: go on with the command; 0 or -1: end with that code.
  std::int32_t parseArguments();
  // False, after the error line, when a password given on the command line
  // (`where`: the option or argument) is empty or longer than
  // MAX_PASSWORD_LENGTH.
  static bool checkGivenPassword(const zqtc::string& password, const char* where);
  // With `beforeCreating`, a store that is missing is made only when its
  // first key reads.
  std::int32_t openKeyStore(bool mayCreate, ImportText* beforeCreating = nullptr);
  bool readNewPassword(const char* text, bool allowEmpty, zqtc::string& password);
  // Whether every key of the open store can be read; Add and Import write
  // nothing into a store with keys that cannot (refuseDamagedStore, which
  // reads them all under one hold: 1 go on, else -1 after the error line).
  bool allKeysReadable();
  std::int32_t refuseDamagedStore();
  // A line with the key store file's last error text, when there is one.
  void sayFileError();
  // The error line of a hold of the store (KeyStore::hold) that failed with
  // `result`: an invalid store, else the file's error text (another process
  // kept the lock too long) or the code. Returns -1.
  std::int32_t sayNotHeld(std::int32_t result);
  // The lines of a key (`idText` its ID) the store did not take with
  // `result`: one whose ID the store holds already, or the store's error
  // code and the file's error.
  void sayNotStored(std::int32_t result, const zqtc::string& idText);
  std::int32_t list();
  std::int32_t remove();
  std::int32_t exportKeys();
  std::int32_t importKeys();
  std::int32_t add();
  // The ids the items of a key list select, appended to `ids` (16 bytes
  // each, every key once, in the order first selected): 1 go on, else the
  // exit code.
  std::int32_t selectKeys(const zqtc::string& names, bool byId, zqtc::string& ids);
  // Stores the keys of `import` one after the other (its first key, when
  // read, first).
  std::int32_t storeImported(ImportText& import, const char* fileName);

  const zqtc::vector<zqtc::string>& arguments_;
  Command command_ = Command::NONE;
  bool verbose_ = false;
  bool havePassword_ = false;
  zqtc::string password_;  // -p
  bool haveFileName_ = false;
  zqtc::string fileName_;  // --filename
  bool skipValidation_ = false;
  std::size_t commandIndex_ = 0;
  ORVEX::KeyStore* store_ = nullptr;  // owned
};
