// ORVEX::ObjectStore: a small persistent map from names to binary objects
// in one file, optionally sealed under a password, safe against a crash in
// the middle of an update and shared between processes through the file's
// lock. The file layout, the sealing and the journal are in
// docs/key-store-file.md.
//
// Rules every implementation keeps:
// * Operations answer a result code of ObjectStoreResult; nothing raises.
// * Every operation that reads or writes the file holds the file's lock for
//   its duration and first looks whether another process changed the store
//   (the generation counter), re-reading the index when it did. contains,
//   getDefaultDirectory and getErrorText take no lock.
// * Several operations that must see one state of the store (a listing and
//   the reads of what it listed, a check and the write it allows) run
//   inside a hold: the lock stays taken from hold to release, so no other
//   process writes in between, and a reader sees the store as it was
//   before another process's write or after it, never a mix.
// * An update that returned 0 is on the disk: a process killed at any point
//   afterwards, or during a later update, loses none of it.
// * One object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/allocator.h"
#include "zqt/base/string.h"

namespace ORVEX {

namespace ObjectStoreResult {
inline constexpr std::int32_t OK = 0;
inline constexpr std::int32_t BAD_ARGUMENT = 1000;
inline constexpr std::int32_t BUFFER_TOO_SMALL = 1001;
inline constexpr std::int32_t NOT_OPEN = 1002;
inline constexpr std::int32_t NOT_FOUND = 1003;
inline constexpr std::int32_t NAME_IN_USE = 1004;
inline constexpr std::int32_t READ_FAILED = 1005;
inline constexpr std::int32_t WRITE_FAILED = 1006;
inline constexpr std::int32_t OPEN_FAILED = 1007;
inline constexpr std::int32_t INVALID_STORE = 1008;
inline constexpr std::int32_t WRONG_PASSWORD = 1009;
inline constexpr std::int32_t PASSWORD_REQUIRED = 1010;
inline constexpr std::int32_t PASSWORD_NOT_EXPECTED = 1011;
inline constexpr std::int32_t NO_CRYPTO_PROVIDER = 1012;
inline constexpr std::int32_t NOT_AN_OBJECT = 1013;
inline constexpr std::int32_t HMAC_MISMATCH = 1014;
inline constexpr std::int32_t UNSUPPORTED_VERSION = 1015;
inline constexpr std::int32_t OUT_OF_MEMORY = 1016;
inline constexpr std::int32_t ALREADY_OPEN = 1017;
inline constexpr std::int32_t WEAK_PASSWORD = 1018;
inline constexpr std::int32_t NOT_OWNED = 1019;
}  // namespace ObjectStoreResult

class ObjectStore {
 public:
  // Indexes number the entries of all index pages; NO_INDEX is none.
  static constexpr std::uint32_t NO_INDEX = 0xFFFFFFFFu;
  static constexpr std::size_t MAX_NAME_LENGTH = 80;

  virtual ~ObjectStore() = default;

  // Opens the store at `path`; with `create` a missing or empty file becomes
  // a new store (sealed when `password` is given and not empty: it must
  // then be strong). A store whose creation never finished is created
  // again.
  virtual std::int32_t open(const char* path, const char* password, bool create) = 0;
  virtual std::int32_t close() = 0;
  // Stores a new object; its name must not be in use (in any letter case).
  virtual std::int32_t put(const char* name, const void* data, std::uint32_t length,
                           std::uint16_t type, std::uint16_t flags) = 0;
  virtual std::int32_t remove(const char* name) = 0;
  // Whether the index as last loaded has an entry of that name.
  virtual bool contains(const char* name) = 0;
  // The object at `index` into a new block of `allocator` (the caller frees
  // it there).
  virtual std::int32_t readAt(std::uint32_t index, void** data, std::uint32_t* length,
                              zqtc::allocator& allocator) = 0;
  // Without a buffer: its length into `*length`. With one: up to `*length`
  // bytes, `*length` set to what was read.
  virtual std::int32_t readAt(std::uint32_t index, void* buffer, std::uint32_t* length) = 0;
  virtual std::int32_t read(const char* name, void** data, std::uint32_t* length,
                            zqtc::allocator& allocator) = 0;
  virtual std::int32_t read(const char* name, void* buffer, std::uint32_t* length) = 0;
  virtual std::int32_t getType(const char* name, std::uint16_t* type) = 0;
  virtual std::int32_t getFlags(const char* name, std::uint16_t* flags) = 0;
  // The first object after `start` (NO_INDEX: from the beginning) whose type
  // equals `type` (0: any) and whose flags share a bit with `flags` (0:
  // any); NO_INDEX when there is none.
  virtual std::uint32_t next(std::uint32_t start, std::uint16_t type, std::uint16_t flags) = 0;
  // The name at `index` (NUL-terminated) into a new block of `allocator`.
  virtual std::int32_t getNameAt(std::uint32_t index, char** name, std::uint32_t* length,
                                 zqtc::allocator& allocator) = 0;
  // Without a buffer: the name's length. With one of `*length` bytes: the
  // name and its NUL, `*length` set to the name's length.
  virtual std::int32_t getNameAt(std::uint32_t index, char* buffer, std::uint32_t* length) = 0;
  virtual bool getDefaultDirectory(zqtc::string& directory, bool create) = 0;
  // The file's last error text; null when there is no file object.
  virtual const char* getErrorText() = 0;
  // Takes the file's lock until the matching release and refreshes, as an
  // operation does; the operations in between run under it. Holds nest: an
  // inner one only refreshes. 0, or the code of the failed refresh (1005
  // with the error text saying so when another process kept the lock past
  // the file's wait, or the lock could not be had); a failed hold holds
  // nothing and needs no release. 1002 when not open.
  virtual std::int32_t hold() = 0;
  // Ends the innermost hold; the last one releases the lock. Nothing when
  // nothing is held.
  virtual void release() noexcept = 0;
};

}  // namespace ORVEX
