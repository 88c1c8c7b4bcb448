#include "tools/keystore/tool/keystore_tool.h"

#include <cstdio>
#include <cstring>

#include "basisclient/text.h"
#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/orvex/keystore/key_id.h"
#include "interfaces/orvex/keystore/key_store.h"
#include "interfaces/orvex/keystore/object_store.h"
#include "interfaces/orvex/keystore/object_store_file.h"
#include "interfaces/orvex/keystore/store_crypto.h"
#include "interfaces/orvex/keystore/store_hold.h"
#include "tools/console_password/console_password.h"
#include "tools/keystore/tool/key_list.h"
#include "tools/keystore/tool/key_text.h"
#include "tools/keystore/tool/missing_store_hint.h"
#include "tools/keystore/tool/provider_hint.h"
#include "tools/keystore/tool/usage_text.h"
#include "zqt/base/iostream.h"

#ifndef WYDKEYSTORE_VERSION
#define WYDKEYSTORE_VERSION "unknown"
#endif

#include "tools/keystore/tool/tool_output.h"

using namespace KeyStoreToolOutput;

namespace {

namespace K = ORVEX::KeyStoreResult;
namespace R = ORVEX::ObjectStoreResult;

constexpr std::int32_t FAILED = -1;
constexpr std::int32_t GO_ON = 1;

constexpr const char* DAMAGED_STORE = "Error: The key store file is damaged: keys in it cannot be read.";
constexpr const char* REPAIR_SENTENCE =
    "Restore the file from a copy, or give those keys up with \"Remove --uuid <ID>\" (each ID that "
    "List names as failed).";

// Appends the 16-byte `id` to `ids` unless an earlier item selected it.
void select(zqtc::string& ids, const std::uint8_t* id) {
  for (std::size_t at = 0; at < ids.size(); at += 16) {
    if (std::memcmp(ids.data() + at, id, 16) == 0) return;
  }
  ids.append(reinterpret_cast<const char*>(id), 16);
}

bool is(const zqtc::string& word, const char* name) {
  return word.size() == std::strlen(name) && Basis::strncasecmp(word.c_str(), name, word.size()) == 0;
}

void wipe(zqtc::string& secret) {
  if (!secret.empty()) Crypto::wipeMemory(secret.begin(), secret.size());
  secret.clear();
}

// A secret read from the console, wiped when it goes.
struct Secret {
  zqtc::string text;
  ~Secret() { wipe(text); }
};

}  // namespace

bool KeyStoreTool::checkGivenPassword(const zqtc::string& password, const char* where) {
  if (password.empty()) {
    say("Error: The password given with ", where, " is empty.");
    return false;
  }
  if (password.size() > MAX_PASSWORD_LENGTH) {
    char limit[16];
    std::snprintf(limit, sizeof limit, "%zu", MAX_PASSWORD_LENGTH);
    say("Error: The password given with ", where, " is longer than ", limit, " bytes.");
    return false;
  }
  return true;
}

namespace {

// The usage text asked for (-h, Help, no command): success.
std::int32_t usage() {
  printKeyStoreUsage();
  return 0;
}

// The usage text after a command line that names no valid command, option
// or argument count: the text is shown as asked for, but the run did not do
// what it was told, so a script sees the failure.
std::int32_t usageAfterError() {
  printKeyStoreUsage();
  return FAILED;
}

}  // namespace

KeyStoreTool::KeyStoreTool(const zqtc::vector<zqtc::string>& arguments) : arguments_(arguments) {}

KeyStoreTool::~KeyStoreTool() {
  if (store_ != nullptr) {
    store_->close();
    delete store_;
  }
  wipe(password_);
}

std::int32_t KeyStoreTool::run() {
  store_ = ORVEX::createKeyStore();
  if (store_ == nullptr) {
    say("Out of memory");
    return FAILED;
  }
  const std::int32_t parsed = parseArguments();
  if (parsed != GO_ON) return parsed;
  switch (command_) {
    case Command::LIST:
      return list();
    case Command::REMOVE:
      return remove();
    case Command::EXPORT:
      return exportKeys();
    case Command::IMPORT:
      return importKeys();
    case Command::ADD:
      return add();
    default:
      return usage();
  }
}

std::int32_t KeyStoreTool::parseArguments() {
  const std::size_t count = arguments_.size();
  std::size_t i = 0;
  for (; i < count; ++i) {
    const zqtc::string& a = arguments_[i];
    if (a.empty() || a[0] != '-') break;
    if (a == "-h") return usage();
    if (a == "-v") {
      verbose_ = true;
    } else if (a == "-p") {
      if (i + 1 >= count) {
        say("Missing password value for -p option.");
        return usageAfterError();
      }
      wipe(password_);
      password_ = arguments_[++i];
      havePassword_ = true;
      // An empty -p would mean "no password" and send the tool to the
      // console; a very long one would cost the key derivation seconds.
      if (!checkGivenPassword(password_, "-p")) return FAILED;
    } else if (a == "--version") {
      say("wydkeystore ", WYDKEYSTORE_VERSION);
      return 0;
    } else if (a == "--filename") {
      if (i + 1 >= count) {
        say("Missing value for --filename option.");
        return usageAfterError();
      }
      fileName_ = arguments_[++i];
      haveFileName_ = true;
    } else if (a == "--skip-validation") {
      skipValidation_ = true;
    } else {
      say("Invalid option: ", a.c_str());
      return usageAfterError();
    }
  }
  if (i == count) return usage();
  commandIndex_ = i;
  const zqtc::string& word = arguments_[i];
  std::size_t rest = count - i - 1;
  const bool uuid = rest > 0 && is(arguments_[i + 1], "--uuid");
  const char* name = nullptr;
  bool good = true;
  if (is(word, "Add")) {
    command_ = Command::ADD;
    name = "Add";
    good = rest == 1;
  } else if (is(word, "Export")) {
    command_ = Command::EXPORT;
    name = "Export";
    if (uuid) --rest;
    good = rest == 2 || rest == 3;
  } else if (is(word, "Help")) {
    return usage();
  } else if (is(word, "Import")) {
    command_ = Command::IMPORT;
    name = "Import";
    good = rest == 1 || rest == 2;
  } else if (is(word, "List")) {
    command_ = Command::LIST;
  } else if (is(word, "Remove")) {
    command_ = Command::REMOVE;
    name = "Remove";
    if (uuid) --rest;
    good = rest == 1;
  } else {
    say("Invalid command: ", word.c_str());
    return usageAfterError();
  }
  if (!good) {
    say("Error: Invalid number of arguments for ", name, " command.");
    say("");
    return usageAfterError();
  }
  return GO_ON;
}

bool KeyStoreTool::readNewPassword(const char* text, bool allowEmpty, zqtc::string& password) {
  for (;;) {
    zqtc::string prompt("Enter password");
    prompt.append(text);
    readPasswordFromConsole(password, prompt.c_str(), platform::standard_handle::output);
    if (!password.empty() && !ORVEX::isStrongPassword(password.c_str())) {
      say("Error: Weak password. ", WEAK_SENTENCE);
      wipe(password);
      continue;
    }
    if (password.empty() && !allowEmpty) {
      say("Error: No password. ", WEAK_SENTENCE);
      continue;
    }
    Secret again;
    zqtc::string second("Reenter password");
    second.append(text);
    readPasswordFromConsole(again.text, second.c_str(), platform::standard_handle::output);
    if (again.text == password) return true;
    say("Supplied passwords don't match.");
    wipe(password);
  }
}

std::int32_t KeyStoreTool::openKeyStore(bool mayCreate, ImportText* beforeCreating) {
  if (haveFileName_) store_->setFileName(fileName_.c_str());
  Secret entered;
  const char* password = havePassword_ ? password_.c_str() : nullptr;
  std::int32_t result = store_->open(password, false);
  if (result == R::PASSWORD_REQUIRED || result == K::PASSWORD_REQUIRED) {
    readPasswordFromConsole(entered.text, "KeyStore password:", platform::standard_handle::output);
    password = entered.text.c_str();
    result = store_->open(password, false);
  }
  const bool missing = result == K::OPEN_FAILED || result == R::READ_FAILED;
  if (missing && mayCreate) {
    if (beforeCreating != nullptr && !beforeCreating->readFirstKey()) return FAILED;
    result = store_->open(password, true);
    if (result == R::PASSWORD_REQUIRED || result == K::PASSWORD_REQUIRED) {
      readNewPassword(" for key store:", false, entered.text);
      result = store_->open(entered.text.c_str(), true);
    }
  }
  switch (result) {
    case K::OK:
      return GO_ON;
    case R::INVALID_STORE:
      say("Error: Invalid key store file.");
      return FAILED;
    case R::WRONG_PASSWORD:
    case R::PASSWORD_NOT_EXPECTED:
      say("Error: Password is incorrect.");
      return FAILED;
    case R::NO_CRYPTO_PROVIDER: {
      say("Error: Failed to load the crypto provider.");
      zqtc::string hint;
      if (kryforDirectoryProblem(hint)) say(hint.c_str());
      return FAILED;
    }
    case R::UNSUPPORTED_VERSION:
      say("Error: Key store version is too new.");
      return FAILED;
    case R::WEAK_PASSWORD:
      say("Error: Weak password. ", WEAK_SENTENCE);
      return FAILED;
    case R::NOT_OWNED: {
      // The reason the file was refused: another user's, or a file or
      // directory that others may write, or a link.
      const char* reason = store_->getErrorText();
      if (reason == nullptr || *reason == '\0') reason = "File is not owned by the current user";
      say("Error: Could not open key store. ", reason, ".");
      return FAILED;
    }
    default:
      break;
  }
  if (result == R::READ_FAILED && !mayCreate) {
    say("Error: Invalid key store file.");
    return FAILED;
  }
  if (const char* text = store_->getErrorText(); text != nullptr) {
    say("Error: Could not open key store (", text, ").");
  } else {
    say("Error: Could not open key store.");
  }
  if (zqtc::string hint; missingStoreHint(haveFileName_ ? fileName_ : zqtc::string(), mayCreate, hint)) {
    say(hint.c_str());
  }
  return FAILED;
}

std::int32_t KeyStoreTool::sayNotHeld(std::int32_t result) {
  if (result == R::INVALID_STORE) {
    say("Error: Invalid key store file.");
    return FAILED;
  }
  const char* text = store_->getErrorText();
  if (text != nullptr && *text != '\0') {
    say("Error: Could not read key store (", text, ").");
  } else {
    char code[16];
    std::snprintf(code, sizeof code, "%d", static_cast<int>(result));
    say("Error: Could not read key store (error code ", code, ").");
  }
  return FAILED;
}

std::int32_t KeyStoreTool::list() {
  if (openKeyStore(false) != GO_ON) return FAILED;
  // The ids and the keys read by them come from one state of the store: a
  // key that another process removes meanwhile is either listed or gone,
  // never a key that cannot be read.
  const ORVEX::StoreHold<ORVEX::KeyStore> held(*store_);
  if (held.result() != K::OK) return sayNotHeld(held.result());
  std::uint8_t* ids = nullptr;
  std::size_t count = 0;
  zqtc::allocator& a = zqtc::allocator::get_default();
  if (store_->getKeyIDs(&ids, &count, nullptr, nullptr, a) != K::OK) return FAILED;
  if (count == 0) {
    say("Key store is empty.");
    store_->close();
    return 0;
  }
  // A key that cannot be read is named and the listing goes on: every key
  // that can be read is shown, and the damage ends the command with -1.
  std::size_t unreadable = 0;
  for (std::size_t i = 0; i < count; ++i) {
    char text[ORVEX::KEY_ID_TEXT_LENGTH + 1];
    ORVEX::formatKeyId(text, sizeof text, ids + 16 * i, 16);
    ORVEX::KeyRecordHandle key;
    if (store_->getKey(ids + 16 * i, key, a) != K::OK) {
      zqtc::cout().flush();
      say("Failed to read key with ID '", text, "'");
      ++unreadable;
      continue;
    }
    zqtc::cout() << text << "  " << key->getName();
    if (!key->getDatabaseName().empty()) zqtc::cout() << "  " << key->getDatabaseName();
    zqtc::cout() << "\n";
  }
  zqtc::cout().flush();
  zqtc::allocator::deallocate(a, ids);
  store_->close();
  if (unreadable == 0) return 0;
  say(DAMAGED_STORE, " ", REPAIR_SENTENCE);
  return FAILED;
}

bool KeyStoreTool::allKeysReadable() {
  std::uint8_t* ids = nullptr;
  std::size_t count = 0;
  zqtc::allocator& a = zqtc::allocator::get_default();
  if (store_->getKeyIDs(&ids, &count, nullptr, nullptr, a) != K::OK) return false;
  bool readable = true;
  for (std::size_t i = 0; i < count && readable; ++i) {
    ORVEX::KeyRecordHandle key;
    readable = store_->getKey(ids + 16 * i, key, a) == K::OK;
  }
  if (ids != nullptr) zqtc::allocator::deallocate(a, ids);
  return readable;
}

std::int32_t KeyStoreTool::refuseDamagedStore() {
  const ORVEX::StoreHold<ORVEX::KeyStore> held(*store_);
  if (held.result() != K::OK) return sayNotHeld(held.result());
  if (allKeysReadable()) return GO_ON;
  say(DAMAGED_STORE, " No key is added until it is repaired. ", REPAIR_SENTENCE);
  return FAILED;
}

std::int32_t KeyStoreTool::selectKeys(const zqtc::string& names, bool byId, zqtc::string& ids) {
  zqtc::vector<zqtc::string> items;
  if (!splitKeyList(names.c_str(), items)) {
    say("Error: Unmatched quote in key list.");
    return FAILED;
  }
  for (const zqtc::string& item : items) {
    if (byId) {
      std::uint8_t id[16];
      std::size_t size = sizeof id;
      if (!ORVEX::parseKeyId(id, &size, item.c_str(), item.size())) {
        say("Error: Invalid UUID: '", item.c_str(), "'.");
        return FAILED;
      }
      if (!store_->containsKey(id)) {
        say("Could not find key with ID '", item.c_str(), "'.");
        continue;
      }
      select(ids, id);
      continue;
    }
    std::uint8_t* found = nullptr;
    std::size_t count = 0;
    zqtc::allocator& a = zqtc::allocator::get_default();
    const std::int32_t result = store_->getKeyIDs(&found, &count, item.c_str(), nullptr, a);
    if (result != K::OK) return result;
    if (count == 0) {
      say("Found no keys matching '", item.c_str(), "'.");
      continue;
    }
    for (std::size_t k = 0; k < count; ++k) select(ids, found + 16 * k);
    zqtc::allocator::deallocate(a, found);
  }
  return GO_ON;
}

std::int32_t KeyStoreTool::remove() {
  if (openKeyStore(false) != GO_ON) return FAILED;
  const bool byId = is(arguments_[commandIndex_ + 1], "--uuid");
  const zqtc::string& names = arguments_[commandIndex_ + (byId ? 2 : 1)];
  // The keys are selected, read and removed in one state of the store.
  const ORVEX::StoreHold<ORVEX::KeyStore> held(*store_);
  if (held.result() != K::OK) return sayNotHeld(held.result());
  zqtc::string ids;
  const std::int32_t selected = selectKeys(names, byId, ids);
  if (selected != GO_ON) return selected;
  zqtc::allocator& a = zqtc::allocator::get_default();
  for (std::size_t at = 0; at < ids.size(); at += 16) {
    const auto* id = reinterpret_cast<const std::uint8_t*>(ids.data() + at);
    ORVEX::KeyRecordHandle key;
    // A key whose record cannot be read (a damaged file) is removed by its
    // id alone: that is how the user gives it up.
    const bool readable = store_->getKey(id, key, a) == K::OK;
    if (!readable && !byId) return FAILED;
    const zqtc::string name = readable ? key->getName() : zqtc::string();
    char text[ORVEX::KEY_ID_TEXT_LENGTH + 1];
    ORVEX::formatKeyId(text, sizeof text, id, 16);
    const std::int32_t result = store_->removeKey(id);
    if (result != K::OK) {
      char code[16];
      std::snprintf(code, sizeof code, "%d", static_cast<int>(result));
      say("Error: could not remove key '", name.c_str(), "' from key store (error code ", code, ").");
      sayFileError();
      return FAILED;
    }
    if (readable) {
      say("Removed key '", name.c_str(), "' with ID '", text, "'.");
    } else {
      say("Removed the key with ID '", text, "', whose record could not be read.");
    }
  }
  store_->close();
  return 0;
}

std::int32_t KeyStoreTool::exportKeys() {
  if (openKeyStore(false) != GO_ON) return FAILED;
  const bool byId = is(arguments_[commandIndex_ + 1], "--uuid");
  const std::size_t first = commandIndex_ + (byId ? 2 : 1);
  const zqtc::string& names = arguments_[first];
  const zqtc::string& fileName = arguments_[first + 1];
  ORVEX::ObjectStoreFile file;
  if (!file.open(fileName.c_str(), ORVEX::ObjectStoreFile::MODE_CREATE | ORVEX::ObjectStoreFile::MODE_TRUNCATE)) {
    say("Error: Failed to create export file '", fileName.c_str(), "'.");
    return FAILED;
  }
  // An exported private key is always encrypted: the password may not be
  // empty.
  KeyTextSession session;
  if (first + 2 < arguments_.size()) {
    session.password = arguments_[first + 2];
    if (session.password.empty()) {
      say("Error: No password. ", WEAK_SENTENCE);
      return FAILED;
    }
    if (!checkGivenPassword(session.password, "the command")) return FAILED;
  } else {
    readNewPassword(" to encrypt private key(s):", false, session.password);
  }
  if (!ORVEX::isStrongPassword(session.password.c_str())) {
    say("Error: Weak password. ", WEAK_SENTENCE);
    return FAILED;
  }
  if (!session.loadProvider()) return FAILED;
  // The keys are selected and read in one state of the store.
  const ORVEX::StoreHold<ORVEX::KeyStore> held(*store_);
  if (held.result() != K::OK) return sayNotHeld(held.result());
  zqtc::string ids;
  const std::int32_t selected = selectKeys(names, byId, ids);
  if (selected != GO_ON) return selected;
  for (std::size_t at = 0; at < ids.size(); at += 16) {
    const auto* id = reinterpret_cast<const std::uint8_t*>(ids.data() + at);
    if (!writeKeyText(*store_, id, file, fileName.c_str(), session)) return FAILED;
  }
  if (!file.flush()) {
    say("Error: Failed to write export file '", fileName.c_str(), "'.");
    return FAILED;
  }
  file.close();
  store_->close();
  return 0;
}

namespace {

std::size_t skipSpace(const char* text, std::size_t length, std::size_t at) {
  while (at < length && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  return at;
}

}  // namespace

bool ImportText::readFirstKey() {
  at = skipSpace(text, length, at);
  return at >= length || readKeyText(text, length, &at, firstKey, session);
}

std::int32_t KeyStoreTool::storeImported(ImportText& import, const char* fileName) {
  const char* text = import.text;
  const std::size_t length = import.length;
  std::size_t at = import.at;
  ORVEX::KeyRecordHandle key = import.firstKey;
  for (;;) {
    if (!key) {
      at = skipSpace(text, length, at);
      if (at >= length) return 0;
      if (!readKeyText(text, length, &at, key, import.session)) return FAILED;
    }
    if (at < length && text[at] == ';') ++at;
    const zqtc::string name = key->getName();
    const zqtc::string idText(key->getIdText());
    const std::int32_t result = store_->storeKey(key->getId(), key);
    if (result == K::OK) {
      say("Successfully imported key '", name.c_str(), "' with ID '", idText.c_str(),
          (zqtc::string("' from file '") + fileName + "'.").c_str());
    } else {
      sayNotStored(result, idText);
      if (result != K::ALREADY_EXISTS) return FAILED;
    }
    key.reset();
  }
}

std::int32_t KeyStoreTool::importKeys() {
  const zqtc::string& fileName = arguments_[commandIndex_ + 1];
  ORVEX::ObjectStoreFile file;
  if (!file.open(fileName.c_str(), ORVEX::ObjectStoreFile::MODE_READONLY)) {
    say("Error: Failed to open import file '", fileName.c_str(), "'.");
    return FAILED;
  }
  const std::uint64_t size = file.getSize();
  Crypto::DynamicBuffer content;
  if (size > 0) {
    content.resize(static_cast<std::size_t>(size), false, true);
    content.setSizeUsed(static_cast<std::size_t>(size));
  }
  if (size == 0 || !file.read(content.data(), static_cast<std::size_t>(size))) {
    say("Error: Failed to read import file '", fileName.c_str(), "'.");
    return FAILED;
  }
  file.close();
  ImportText import(reinterpret_cast<const char*>(content.data()), content.size());
  KeyTextSession& session = import.session;
  session.skipValidation = skipValidation_;
  if (commandIndex_ + 2 < arguments_.size()) {
    session.password = arguments_[commandIndex_ + 2];
    session.passwordKnown = true;
    if (session.password.size() > MAX_PASSWORD_LENGTH && !checkGivenPassword(session.password, "the command")) {
      return FAILED;
    }
  }
  // A missing store is made only for a file whose first key reads: an
  // import refused at its first key makes nothing.
  if (openKeyStore(true, &import) != GO_ON) return FAILED;
  if (refuseDamagedStore() != GO_ON) return FAILED;
  const std::int32_t result = storeImported(import, fileName.c_str());
  store_->close();
  return result;
}

std::int32_t KeyStoreTool::add() {
  const zqtc::string& text = arguments_[commandIndex_ + 1];
  KeyTextSession session;
  session.skipValidation = skipValidation_;
  std::size_t at = 0;
  ORVEX::KeyRecordHandle key;
  if (!readKeyText(text.c_str(), text.size(), &at, key, session)) return FAILED;
  if (openKeyStore(true) != GO_ON) return FAILED;
  // The key goes into the store that was checked.
  const ORVEX::StoreHold<ORVEX::KeyStore> held(*store_);
  if (held.result() != K::OK) return sayNotHeld(held.result());
  if (refuseDamagedStore() != GO_ON) return FAILED;
  const zqtc::string name = key->getName();
  const zqtc::string idText(key->getIdText());
  const std::int32_t result = store_->storeKey(key->getId(), key);
  if (result == K::OK) {
    say("Added key '", name.c_str(), "' with ID '", idText.c_str(), "'.");
    store_->close();
    return 0;
  }
  sayNotStored(result, idText);
  return FAILED;
}

void KeyStoreTool::sayNotStored(std::int32_t result, const zqtc::string& idText) {
  if (result == K::ALREADY_EXISTS) {
    say("Error: A key with ID '", idText.c_str(), "' already exists in store.");
    return;
  }
  char code[16];
  std::snprintf(code, sizeof code, "%d", static_cast<int>(result));
  say("Error: Could not add key to key store (error code ", code, ").");
  sayFileError();
}

void KeyStoreTool::sayFileError() {
  const char* text = store_->getErrorText();
  if (text != nullptr && *text != '\0') say("The key store file: ", text, ".");
}
