#include "interfaces/orvex/impl/keystore/object_store_impl.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "basisclient/text.h"
#include "crypto/shared/common/constant_time.h"
#include "crypto/shared/common/wipe_memory.h"
#include "crypto/shared/provider/provider.h"
#include "interfaces/orvex/keystore/client_encryption_utils.h"
#include "interfaces/orvex/keystore/little_endian.h"
#include "interfaces/orvex/keystore/store_crypto.h"
#include "interfaces/orvex/keystore/store_hold.h"
#include "platform/owned_file.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/exception.h"

namespace ORVEX {
namespace R = ObjectStoreResult;
using namespace LittleEndian;
namespace {

constexpr char MAGIC[15] = "WYDObjectStore";  // 14 characters and the NUL compared
constexpr std::uint32_t HEADER1_SIZE = 64;
constexpr std::uint32_t HEADER2_OFFSET = 64;
constexpr std::uint32_t HEADER2_SIZE = 128;
constexpr std::uint32_t BLOCK_UNIT = 16;
constexpr std::uint32_t HMAC_SIZE = 32;
constexpr std::uint32_t ITERATIONS = 25000;
constexpr std::uint32_t H1_COMPLETE = 1;
constexpr std::uint32_t H1_ENCRYPTED = 2;
constexpr std::uint32_t H2_JOURNAL = 1;

// Header 1 fields.
constexpr std::size_t H1_VERSION = 16;
constexpr std::size_t H1_FLAGS = 20;
constexpr std::size_t H1_HEADER2_OFFSET = 24;
constexpr std::size_t H1_SALT = 32;
// Header 2 fields.
constexpr std::size_t H2_FLAGS = 16;
constexpr std::size_t H2_LENGTH = 20;
constexpr std::size_t H2_BLOCK_UNIT = 24;
constexpr std::size_t H2_GENERATION = 28;
constexpr std::size_t H2_PAGE0_IV = 32;
constexpr std::size_t H2_PAGE_SIZE = 48;
constexpr std::size_t H2_JOURNAL_LENGTH = 52;
constexpr std::size_t H2_JOURNAL_COPY = 56;
constexpr std::size_t H2_JOURNAL_TARGET = 64;
constexpr std::size_t H2_RESERVED = 72;  // zero to the end of header 2
// Index entry fields.
constexpr std::size_t E_NAME = 0;
constexpr std::size_t E_NAME_SPACE = 84;
constexpr std::size_t E_LENGTH = 84;
constexpr std::size_t E_OFFSET = 88;
constexpr std::size_t E_SLOT = 96;
constexpr std::size_t E_STATE = 100;
constexpr std::size_t E_TYPE = 104;
constexpr std::size_t E_FLAGS = 106;
constexpr std::size_t E_SEALED = 108;
constexpr std::size_t E_IV = 110;
constexpr std::uint16_t STATE_FREE = 0;
constexpr std::uint16_t STATE_LINK = 1;
constexpr std::uint16_t STATE_OBJECT = 2;

bool magicMatches(const std::uint8_t* header) noexcept {
  return std::memcmp(header, MAGIC, sizeof MAGIC) == 0;
}

std::uint32_t roundUp(std::uint64_t n) noexcept {
  return static_cast<std::uint32_t>((n + BLOCK_UNIT - 1) / BLOCK_UNIT * BLOCK_UNIT);
}

bool nameMatches(const std::uint8_t* entry, const char* name) noexcept {
  return Basis::strncasecmp(reinterpret_cast<const char*>(entry + E_NAME), name, E_NAME_SPACE) == 0;
}

// A buffer of `n` bytes that is wiped when it goes.
class Scratch {
 public:
  explicit Scratch(std::size_t n) : buffer_(n) { buffer_.setSizeUsed(n); }
  std::uint8_t* data() noexcept { return buffer_.data(); }

 private:
  Crypto::DynamicBuffer buffer_;
};

// Whether the file, shorter than header 1, is empty or holds the start of
// the header 1 that a creation writes first (magic, version 0, the
// creation not complete, header 2 at 64, any salt).
bool isCutOffCreation(ObjectStoreFile& f) {
  const std::uint64_t size = f.getSize();
  if (size == 0) return f.isOk();
  if (size >= HEADER1_SIZE) return false;
  std::uint8_t start[HEADER1_SIZE];
  const bool read = f.seek(0) && f.read(start, static_cast<std::size_t>(size));
  f.clearError();
  if (!read) return false;
  for (std::size_t i = 0; i < size; ++i) {
    bool fits = start[i] == 0;
    if (i < sizeof MAGIC) {
      fits = start[i] == static_cast<std::uint8_t>(MAGIC[i]);
    } else if (i == H1_FLAGS) {
      fits = start[i] == 0 || start[i] == H1_ENCRYPTED;
    } else if (i == H1_HEADER2_OFFSET) {
      fits = start[i] == HEADER2_OFFSET;
    } else if (i >= H1_SALT && i < H1_SALT + 16) {
      fits = true;
    }
    if (!fits) return false;
  }
  return true;
}

}  // namespace

// The frame of an operation on an open store: a hold for its duration (the
// lock, unless a caller's hold has it already, and the refresh that reads
// again what another process changed).
class ObjectStoreImpl::Operation {
 public:
  explicit Operation(ObjectStoreImpl& store) : hold_(store) {}
  std::int32_t result() const noexcept { return hold_.result(); }

 private:
  StoreHold<ObjectStoreImpl> hold_;
};

ObjectStoreImpl::ObjectStoreImpl() noexcept = default;

ObjectStoreImpl::ObjectStoreImpl(ObjectStoreFile& file) noexcept : file_(&file) {}

ObjectStoreImpl::~ObjectStoreImpl() {
  close();
  if (ownsFile_) delete file_;
}

ObjectStoreFile& ObjectStoreImpl::file() {
  if (file_ == nullptr) {
    file_ = new ObjectStoreFile();
    ownsFile_ = true;
  }
  return *file_;
}

bool ObjectStoreImpl::encrypted() const noexcept { return (get32(header1_ + H1_FLAGS) & H1_ENCRYPTED) != 0; }

std::uint32_t ObjectStoreImpl::sealedSize(std::uint32_t n) const noexcept {
  return encrypted() ? roundUp(static_cast<std::uint64_t>(n) + HMAC_SIZE) : roundUp(n);
}

void ObjectStoreImpl::resetState() noexcept {
  if (file_ != nullptr) file_->close();
  pages_.clear(true);
  pageCount_ = 0;
  entryCount_ = 0;
  entriesPerPage_ = PAGE_SIZE / ENTRY_SIZE;
  endOfData_ = 0;
  generation_ = 0;
  Crypto::wipeMemory(header1_, sizeof header1_);
  Crypto::wipeMemory(header2_, sizeof header2_);
  Crypto::wipeMemory(key_, sizeof key_);
  holds_ = 0;  // the file's close let the lock go
  open_ = false;
}

std::int32_t ObjectStoreImpl::close() {
  resetState();
  return R::OK;
}

std::int32_t ObjectStoreImpl::open(const char* path, const char* password, bool create) {
  if (open_) return R::ALREADY_OPEN;
  resetState();
  if (password != nullptr && *password == '\0') password = nullptr;
  try {
    if (password != nullptr) {
      const std::int32_t loaded = loadProvider();
      if (loaded != R::OK) return loaded;
    }
    ObjectStoreFile& f = file();
    if (!f.checkDirectoryOf(path)) return R::NOT_OWNED;
    // A password that no new store takes makes no file: an existing one
    // still opens under it, a missing one is the weak password's refusal.
    const bool mayMakeFile = create && (password == nullptr || isStrongPassword(password));
    if (!f.open(path, mayMakeFile ? ObjectStoreFile::MODE_CREATE : 0)) {
      if (!f.isOwnedByCurrentUser()) return R::NOT_OWNED;
      platform::file_facts facts;
      if (create && !mayMakeFile && platform::path_facts(path, &facts) == ENOENT) return R::WEAK_PASSWORD;
      return R::OPEN_FAILED;
    }
    std::int32_t result = R::OK;
    {
      ObjectStoreFileLock lock(f);
      if (!f.lock()) {
        // Nothing is read or written without the lock: a store that another
        // process is writing, or creating, is neither judged nor created
        // here. The file's error text says why (another process kept the
        // lock past the wait).
        result = R::OPEN_FAILED;
      } else if (!f.isOwnedByCurrentUser()) {
        result = R::NOT_OWNED;
      } else if (!f.seek(0) || !f.read(header1_, HEADER1_SIZE)) {
        result = R::READ_FAILED;
        // Only an empty file, or the start of a header 1 whose first write
        // was cut off, becomes a new store: a short file that holds
        // anything else is not ours to overwrite.
        f.clearError();
        if (create && f.isOk() && isCutOffCreation(f)) result = this->create(password);
      } else if (!magicMatches(header1_)) {
        result = R::INVALID_STORE;
      } else if ((get32(header1_ + H1_FLAGS) & H1_COMPLETE) == 0) {
        // A creation that never finished starts again; without `create`
        // nothing is made (a store made here would be sealed by no password).
        result = create ? this->create(password) : R::READ_FAILED;
      } else {
        result = openExisting(password);
      }
    }
    if (result != R::OK) {
      resetState();
      return result;
    }
    open_ = true;
    return R::OK;
  } catch (const zqtc::bad_alloc& e) {
    e.set_handled();
    resetState();
    return R::OUT_OF_MEMORY;
  } catch (const zqtc::exception& e) {
    e.set_handled();
    resetState();
    return R::NO_CRYPTO_PROVIDER;
  }
}

std::int32_t ObjectStoreImpl::loadProvider() {
  if (provider_ != nullptr) return R::OK;
  try {
    provider_ = ClientEncryptionUtils::getCryptoProvider(zqtc::allocator::get_default());
  } catch (const zqtc::exception& e) {
    e.set_handled();
    provider_ = nullptr;
  }
  return provider_ != nullptr ? R::OK : R::NO_CRYPTO_PROVIDER;
}

std::int32_t ObjectStoreImpl::deriveKey(const char* password) {
  pbkdf2HmacSha256(key_, sizeof key_, password, header1_ + H1_SALT, 16, ITERATIONS, *provider_);
  return R::OK;
}

std::int32_t ObjectStoreImpl::create(const char* password) {
  ObjectStoreFile& f = file();
  std::memset(header1_, 0, sizeof header1_);
  std::memcpy(header1_, MAGIC, sizeof MAGIC);
  put32(header1_ + H1_HEADER2_OFFSET, HEADER2_OFFSET);
  std::uint8_t salt[16];
  generateUniqueId(salt);
  std::memcpy(header1_ + H1_SALT, salt, 16);
  if (password != nullptr) {
    if (!isStrongPassword(password)) return R::WEAK_PASSWORD;
    put32(header1_ + H1_FLAGS, H1_ENCRYPTED);
    deriveKey(password);
  }
  std::memset(header2_, 0, sizeof header2_);
  std::memcpy(header2_, MAGIC, sizeof MAGIC);
  put32(header2_ + H2_LENGTH, HEADER2_SIZE);
  put32(header2_ + H2_BLOCK_UNIT, BLOCK_UNIT);
  if (encrypted()) provider_->getRandomBytes(header2_ + H2_PAGE0_IV, 16);
  put32(header2_ + H2_PAGE_SIZE, PAGE_SIZE);
  entriesPerPage_ = PAGE_SIZE / ENTRY_SIZE;
  const std::uint64_t page0 = roundUp(HEADER2_OFFSET + HEADER2_SIZE);
  endOfData_ = page0 + sealedPageSize();
  if (!f.seek(0) || !f.write(header1_, HEADER1_SIZE)) return R::WRITE_FAILED;
  if (writeHeader2() != R::OK) return R::WRITE_FAILED;
  if (!growPages(1)) return R::OUT_OF_MEMORY;
  pageCount_ = 1;
  entryCount_ = 0;
  std::int32_t result = seal(pages_.data(), PAGE_SIZE, page0, sealedPageSize(),
                             header2_ + H2_PAGE0_IV, encrypted());
  if (result != R::OK) return result;
  if (!f.flush()) return R::WRITE_FAILED;
  put32(header1_ + H1_FLAGS, get32(header1_ + H1_FLAGS) | H1_COMPLETE);
  if (!f.seek(0) || !f.write(header1_, HEADER1_SIZE) || !f.flush()) return R::WRITE_FAILED;
  generation_ = 0;
  return R::OK;
}

std::int32_t ObjectStoreImpl::openExisting(const char* password) {
  if (get32(header1_ + H1_VERSION) != 0) return R::UNSUPPORTED_VERSION;
  if (encrypted()) {
    if (password == nullptr) return R::PASSWORD_REQUIRED;
    deriveKey(password);
  } else if (password != nullptr) {
    return R::PASSWORD_NOT_EXPECTED;
  }
  if (readHeader2(header2_) != R::OK) return R::READ_FAILED;
  if (!magicMatches(header2_)) return encrypted() ? R::WRONG_PASSWORD : R::INVALID_STORE;
  const std::uint32_t pageSize = get32(header2_ + H2_PAGE_SIZE);
  if (pageSize != PAGE_SIZE || get32(header2_ + H2_LENGTH) != HEADER2_SIZE) return R::INVALID_STORE;
  if ((get32(header2_ + H2_FLAGS) & H2_JOURNAL) != 0) {
    const std::int32_t result = recoverJournal();
    if (result != R::OK) return result;
  }
  entriesPerPage_ = pageSize / ENTRY_SIZE;
  return loadIndex();
}

std::int32_t ObjectStoreImpl::readHeader2(std::uint8_t* out) {
  ObjectStoreFile& f = file();
  if (!f.seek(get32(header1_ + H1_HEADER2_OFFSET)) || !f.read(out, HEADER2_SIZE)) return R::READ_FAILED;
  if (encrypted()) aesCbcNoPadding(false, key_, header1_ + H1_SALT, out, out, HEADER2_SIZE, *provider_);
  return R::OK;
}

std::int32_t ObjectStoreImpl::writeHeader2() {
  ObjectStoreFile& f = file();
  std::memset(header2_ + H2_RESERVED, 0, HEADER2_SIZE - H2_RESERVED);
  std::uint8_t sealed[HEADER2_SIZE];
  std::memcpy(sealed, header2_, HEADER2_SIZE);
  if (encrypted()) aesCbcNoPadding(true, key_, header1_ + H1_SALT, sealed, sealed, HEADER2_SIZE, *provider_);
  const bool ok = f.seek(get32(header1_ + H1_HEADER2_OFFSET)) && f.write(sealed, HEADER2_SIZE);
  return ok ? R::OK : R::WRITE_FAILED;
}

std::int32_t ObjectStoreImpl::hold() {
  if (!open_) return R::NOT_OPEN;
  ObjectStoreFile& f = file();
  // A failed read of an earlier operation is not this one's: the file's
  // error state starts clear (the lock is no part of it).
  f.clearError();
  if (holds_ == 0) f.lock();  // a lock that failed shows in the refresh's read
  ++holds_;
  // Given back unless the refresh succeeds, also when the refresh raises.
  struct Undo {
    ObjectStoreImpl& store;
    bool armed = true;
    ~Undo() {
      if (armed) store.release();
    }
  } undo{*this};
  std::int32_t result = R::OUT_OF_MEMORY;
  try {
    result = refresh();
  } catch (const zqtc::bad_alloc& e) {
    e.set_handled();
  }
  undo.armed = result != R::OK;
  return result;
}

void ObjectStoreImpl::release() noexcept {
  if (holds_ == 0) return;
  if (--holds_ == 0 && file_ != nullptr) file_->unlock();
}

std::int32_t ObjectStoreImpl::refresh() {
  std::uint8_t current[HEADER2_SIZE];
  if (readHeader2(current) != R::OK) return R::READ_FAILED;
  if (!magicMatches(current)) return R::INVALID_STORE;
  if (get32(current + H2_GENERATION) == generation_ && (get32(current + H2_FLAGS) & H2_JOURNAL) == 0) {
    return R::OK;
  }
  std::memcpy(header2_, current, HEADER2_SIZE);
  if ((get32(header2_ + H2_FLAGS) & H2_JOURNAL) != 0) {
    const std::int32_t result = recoverJournal();
    if (result != R::OK) return result;
  }
  return loadIndex();
}

std::int32_t ObjectStoreImpl::recoverJournal() {
  ObjectStoreFile& f = file();
  const std::uint32_t length = get32(header2_ + H2_JOURNAL_LENGTH);
  const std::uint64_t copy = get64(header2_ + H2_JOURNAL_COPY);
  const std::uint64_t target = get64(header2_ + H2_JOURNAL_TARGET);
  // The journal bit and the fields go out in the one header-2 write that
  // starts a page write, and the page is written only after that write is
  // on the disk. A journal whose fields cannot describe a page write of
  // this store (the saved image is one page, behind the page it belongs
  // to, inside the file; the bytes after the fields zero) was cut off in
  // that write: every page is still as it was, and the journal is dropped
  // unused. Its target is never written to.
  bool reservedZero = true;
  for (std::size_t i = H2_RESERVED; i < HEADER2_SIZE; ++i) reservedZero = reservedZero && header2_[i] == 0;
  const std::uint64_t page0 = roundUp(HEADER2_OFFSET + HEADER2_SIZE);
  const bool whole = reservedZero && length == sealedPageSize() && copy % BLOCK_UNIT == 0 &&
                     target % BLOCK_UNIT == 0 && target >= page0 && copy >= length && target <= copy - length &&
                     copy + length <= f.getSize();
  if (!f.isOk()) return R::READ_FAILED;
  if (whole) {
    Scratch image(length);
    if (!f.seek(copy) || !f.read(image.data(), length)) return R::READ_FAILED;
    if (!f.seek(target) || !f.write(image.data(), length) || !f.flush()) return R::WRITE_FAILED;
  }
  put32(header2_ + H2_FLAGS, get32(header2_ + H2_FLAGS) & ~H2_JOURNAL);
  std::memset(header2_ + H2_JOURNAL_LENGTH, 0, HEADER2_SIZE - H2_JOURNAL_LENGTH);
  if (writeHeader2() != R::OK || !f.flush()) return R::WRITE_FAILED;
  return R::OK;
}

bool ObjectStoreImpl::growPages(std::uint32_t pages) {
  const std::size_t needed = static_cast<std::size_t>(pages) * PAGE_SIZE;
  if (pages_.capacity() < needed) {
    std::size_t capacity = pages_.capacity() == 0 ? 32 * std::size_t{PAGE_SIZE} : pages_.capacity();
    while (capacity < needed) capacity *= 2;
    const std::size_t used = pages_.size();
    pages_.resize(capacity, true, true);
    pages_.setSizeUsed(used);
  }
  const std::size_t used = pages_.size();
  if (used < needed) {
    pages_.setSizeUsed(needed);
    std::memset(pages_.data() + used, 0, needed - used);
  }
  return true;
}

std::uint8_t* ObjectStoreImpl::entry(std::uint32_t index) noexcept {
  return pages_.data() + static_cast<std::size_t>(index) * ENTRY_SIZE;
}

void ObjectStoreImpl::pageLocation(std::uint32_t page, std::uint64_t& offset,
                                   const std::uint8_t*& iv) noexcept {
  if (page == 0) {
    offset = roundUp(get32(header1_ + H1_HEADER2_OFFSET) + HEADER2_SIZE);
    iv = header2_ + H2_PAGE0_IV;
  } else {
    const std::uint8_t* link = entry(page * entriesPerPage_ - 1);
    offset = get64(link + E_OFFSET);
    iv = link + E_IV;
  }
}

std::int32_t ObjectStoreImpl::loadIndex() {
  ObjectStoreFile& f = file();
  const std::uint64_t fileSize = f.getSize();
  pages_.clear(true);
  pageCount_ = 0;
  std::uint64_t offset = roundUp(get32(header1_ + H1_HEADER2_OFFSET) + HEADER2_SIZE);
  std::uint8_t iv[16];
  std::memcpy(iv, header2_ + H2_PAGE0_IV, 16);
  bool sealed = encrypted();
  for (;;) {
    // Every page holds its own slot in the file: a chain longer than the
    // file could hold is damage, not a store.
    if (static_cast<std::uint64_t>(pageCount_) * PAGE_SIZE > fileSize) return R::INVALID_STORE;
    if (sealed && !encrypted()) return R::INVALID_STORE;
    if (!growPages(pageCount_ + 1)) return R::OUT_OF_MEMORY;
    std::uint8_t* page = pages_.data() + static_cast<std::size_t>(pageCount_) * PAGE_SIZE;
    const std::int32_t result = unseal(page, PAGE_SIZE, offset, sealedSize(PAGE_SIZE), iv, sealed);
    if (result != R::OK) return result == R::HMAC_MISMATCH ? R::INVALID_STORE : result;
    ++pageCount_;
    const std::uint8_t* link = page + PAGE_SIZE - ENTRY_SIZE;
    const std::uint16_t state = get16(link + E_STATE);
    if (state == STATE_FREE) break;
    if (state != STATE_LINK || get32(link + E_LENGTH) != PAGE_SIZE) return R::INVALID_STORE;
    offset = get64(link + E_OFFSET);
    std::memcpy(iv, link + E_IV, 16);
    sealed = get16(link + E_SEALED) != 0;
  }
  const std::uint32_t first = (pageCount_ - 1) * entriesPerPage_;
  entryCount_ = first;
  for (std::uint32_t i = entriesPerPage_; i-- > 0;) {
    if (get16(entry(first + i) + E_STATE) != STATE_FREE) {
      entryCount_ = first + i + 1;
      break;
    }
  }
  if (entryCount_ > first) {
    const std::uint8_t* last = entry(entryCount_ - 1);
    endOfData_ = get64(last + E_OFFSET) + get32(last + E_SLOT);
  } else {
    std::uint64_t pageOffset = 0;
    const std::uint8_t* pageIV = nullptr;
    pageLocation(pageCount_ - 1, pageOffset, pageIV);
    endOfData_ = pageOffset + sealedPageSize();
  }
  generation_ = get32(header2_ + H2_GENERATION);
  return R::OK;
}

std::int32_t ObjectStoreImpl::seal(const std::uint8_t* data, std::uint32_t n, std::uint64_t offset,
                                   std::uint32_t slot, const std::uint8_t* iv, bool sealed) {
  ObjectStoreFile& f = file();
  if (!sealed) {
    return f.seek(offset) && f.write(data, n) ? R::OK : R::WRITE_FAILED;
  }
  if (slot < HMAC_SIZE + roundUp(n)) return R::INVALID_STORE;
  Scratch block(slot);
  hmacSha256(block.data(), key_, sizeof key_, data, n, *provider_);
  std::memcpy(block.data() + HMAC_SIZE, data, n);
  std::memset(block.data() + HMAC_SIZE + n, 0, slot - HMAC_SIZE - n);
  aesCbcNoPadding(true, key_, iv, block.data() + HMAC_SIZE, block.data() + HMAC_SIZE,
                  slot - HMAC_SIZE, *provider_);
  return f.seek(offset) && f.write(block.data(), slot) ? R::OK : R::WRITE_FAILED;
}

std::int32_t ObjectStoreImpl::unseal(std::uint8_t* out, std::uint32_t n, std::uint64_t offset,
                                     std::uint32_t slot, const std::uint8_t* iv, bool sealed) {
  ObjectStoreFile& f = file();
  if (!sealed) {
    return f.seek(offset) && f.read(out, n) ? R::OK : R::READ_FAILED;
  }
  if (slot <= HMAC_SIZE || slot % BLOCK_UNIT != 0 || slot - HMAC_SIZE < n) return R::INVALID_STORE;
  Scratch block(slot);
  if (!f.seek(offset) || !f.read(block.data(), slot)) return R::READ_FAILED;
  aesCbcNoPadding(false, key_, iv, block.data() + HMAC_SIZE, block.data() + HMAC_SIZE,
                  slot - HMAC_SIZE, *provider_);
  std::uint8_t mac[HMAC_SIZE];
  hmacSha256(mac, key_, sizeof key_, block.data() + HMAC_SIZE, n, *provider_);
  if (!Crypto::isEqualInConstantTime(block.data(), HMAC_SIZE, mac, HMAC_SIZE)) return R::HMAC_MISMATCH;
  std::memcpy(out, block.data() + HMAC_SIZE, n);
  return R::OK;
}

std::int32_t ObjectStoreImpl::writePageJournalled(std::uint32_t page) {
  ObjectStoreFile& f = file();
  std::uint64_t offset = 0;
  const std::uint8_t* iv = nullptr;
  pageLocation(page, offset, iv);
  const std::uint32_t size = sealedPageSize();
  const std::uint64_t copy = endOfData_;
  {
    Scratch image(size);
    if (!f.seek(offset) || !f.read(image.data(), size)) return R::READ_FAILED;
    if (!f.seek(copy) || !f.write(image.data(), size) || !f.flush()) return R::WRITE_FAILED;
  }
  generation_ += 1;
  put32(header2_ + H2_GENERATION, generation_);
  put32(header2_ + H2_FLAGS, get32(header2_ + H2_FLAGS) | H2_JOURNAL);
  put64(header2_ + H2_JOURNAL_TARGET, offset);
  put64(header2_ + H2_JOURNAL_COPY, copy);
  put32(header2_ + H2_JOURNAL_LENGTH, size);
  if (writeHeader2() != R::OK || !f.flush()) return R::WRITE_FAILED;
  const bool sealed = page == 0 ? encrypted() : get16(entry(page * entriesPerPage_ - 1) + E_SEALED) != 0;
  std::int32_t result = seal(pages_.data() + static_cast<std::size_t>(page) * PAGE_SIZE, PAGE_SIZE,
                             offset, size, iv, sealed);
  if (result != R::OK) return result;
  if (!f.flush()) return R::WRITE_FAILED;
  // The fields go with the bit, so that a later journal write cut off
  // before its target shows no target of an earlier one.
  put32(header2_ + H2_FLAGS, get32(header2_ + H2_FLAGS) & ~H2_JOURNAL);
  std::memset(header2_ + H2_JOURNAL_LENGTH, 0, HEADER2_SIZE - H2_JOURNAL_LENGTH);
  if (writeHeader2() != R::OK || !f.flush()) return R::WRITE_FAILED;
  return R::OK;
}

std::int32_t ObjectStoreImpl::addIndexPage() {
  const std::uint32_t page = (entryCount_ + 1) / entriesPerPage_;
  if (page >= 0xFFFFFFFFu / entriesPerPage_) return R::OUT_OF_MEMORY;
  if (!growPages(page + 1)) return R::OUT_OF_MEMORY;
  std::uint8_t* link = entry(page * entriesPerPage_ - 1);
  std::memset(link, 0, ENTRY_SIZE);
  std::snprintf(reinterpret_cast<char*>(link + E_NAME), E_NAME_SPACE, "__indexpage%u", page);
  put32(link + E_LENGTH, PAGE_SIZE);
  put64(link + E_OFFSET, endOfData_);
  put32(link + E_SLOT, sealedPageSize());
  put16(link + E_SEALED, encrypted() ? 1 : 0);
  put16(link + E_STATE, STATE_LINK);
  endOfData_ += sealedPageSize();
  pageCount_ = page + 1;
  std::memset(pages_.data() + static_cast<std::size_t>(page) * PAGE_SIZE, 0, PAGE_SIZE);
  std::int32_t result = seal(pages_.data() + static_cast<std::size_t>(page) * PAGE_SIZE, PAGE_SIZE,
                             get64(link + E_OFFSET), sealedPageSize(), link + E_IV, encrypted());
  if (result != R::OK) return R::OUT_OF_MEMORY;
  result = writePageJournalled(page - 1);
  if (result != R::OK) return R::OUT_OF_MEMORY;
  entryCount_ += 1;
  return R::OK;
}

std::uint32_t ObjectStoreImpl::find(const char* name) noexcept {
  for (std::uint32_t i = 0; i < entryCount_; ++i) {
    const std::uint8_t* e = entry(i);
    if (get16(e + E_STATE) != STATE_FREE && nameMatches(e, name)) return i;
  }
  return NO_INDEX;
}

std::int32_t ObjectStoreImpl::put(const char* name, const void* data, std::uint32_t length,
                                  std::uint16_t type, std::uint16_t flags) {
  if (name == nullptr || data == nullptr || length == 0) return R::BAD_ARGUMENT;
  const std::size_t nameLength = std::strlen(name);
  if (nameLength == 0 || nameLength > MAX_NAME_LENGTH) return R::BAD_ARGUMENT;
  if (!open_) return R::NOT_OPEN;
  try {
    Operation operation(*this);
    if (operation.result() != R::OK) return operation.result();
    if (find(name) != NO_INDEX) return R::NAME_IN_USE;
    const std::uint32_t needed = sealedSize(length);
    std::uint32_t index = NO_INDEX;
    for (std::uint32_t i = 0; i < entryCount_; ++i) {
      const std::uint8_t* e = entry(i);
      if (get16(e + E_STATE) == STATE_FREE && get64(e + E_OFFSET) != 0 && get32(e + E_SLOT) >= needed) {
        index = i;
        break;
      }
    }
    std::uint64_t offset = 0;
    std::uint32_t slot = 0;
    if (index != NO_INDEX) {
      offset = get64(entry(index) + E_OFFSET);
      slot = get32(entry(index) + E_SLOT);
    } else {
      if (entryCount_ % entriesPerPage_ == entriesPerPage_ - 1) {
        const std::int32_t result = addIndexPage();
        if (result != R::OK) return result;
      }
      index = entryCount_;
      if (!growPages(index / entriesPerPage_ + 1)) return R::OUT_OF_MEMORY;
      offset = endOfData_;
      slot = needed;
    }
    std::uint8_t* e = entry(index);
    std::memset(e, 0, ENTRY_SIZE);
    std::memcpy(e + E_NAME, name, nameLength);
    put32(e + E_LENGTH, length);
    put64(e + E_OFFSET, offset);
    put32(e + E_SLOT, slot);
    put16(e + E_STATE, STATE_OBJECT);
    put16(e + E_TYPE, type);
    put16(e + E_FLAGS, flags);
    put16(e + E_SEALED, encrypted() ? 1 : 0);
    if (encrypted()) provider_->getRandomBytes(e + E_IV, 16);
    if (index == entryCount_) {
      endOfData_ += slot;
      entryCount_ += 1;
    }
    std::int32_t result = seal(static_cast<const std::uint8_t*>(data), length, offset, slot, e + E_IV,
                               encrypted());
    if (result != R::OK) return result;
    return writePageJournalled(index / entriesPerPage_);
  } catch (const zqtc::bad_alloc& x) {
    x.set_handled();
    return R::OUT_OF_MEMORY;
  }
}

std::int32_t ObjectStoreImpl::remove(const char* name) {
  if (name == nullptr) return R::BAD_ARGUMENT;
  if (!open_) return R::NOT_OPEN;
  try {
    Operation operation(*this);
    if (operation.result() != R::OK) return operation.result();
    const std::uint32_t index = find(name);
    if (index == NO_INDEX || get16(entry(index) + E_STATE) != STATE_OBJECT) return R::NOT_FOUND;
    std::uint8_t* e = entry(index);
    std::uint64_t newEnd = endOfData_;
    const bool last = index + 1 == entryCount_;
    if (last) {
      // The slot's space is given back only once the index no longer names
      // it: until then the journal's copy must not land on it.
      newEnd = get64(e + E_OFFSET);
      std::memset(e, 0, ENTRY_SIZE);
    } else {
      std::memset(e + E_NAME, 0, E_NAME_SPACE);
      put32(e + E_LENGTH, 0);
      put16(e + E_STATE, 0);
      put16(e + E_TYPE, 0);
      put16(e + E_FLAGS, 0);
      put16(e + E_SEALED, 0);
    }
    const std::int32_t result = writePageJournalled(index / entriesPerPage_);
    if (result != R::OK) return result;
    if (last) {
      entryCount_ -= 1;
      endOfData_ = newEnd;
    }
    return R::OK;
  } catch (const zqtc::bad_alloc& x) {
    x.set_handled();
    return R::OUT_OF_MEMORY;
  }
}

bool ObjectStoreImpl::contains(const char* name) {
  return open_ && name != nullptr && find(name) != NO_INDEX;
}

std::int32_t ObjectStoreImpl::objectAt(std::uint32_t index, std::uint8_t*& found) {
  if (index >= pageCount_ * entriesPerPage_) return R::NOT_AN_OBJECT;
  found = entry(index);
  const std::uint16_t state = get16(found + E_STATE);
  if (state == STATE_FREE) return R::NOT_FOUND;
  if (state != STATE_OBJECT) return R::NOT_AN_OBJECT;
  return R::OK;
}

// Reads the object entry `index` of the index in memory (the caller holds
// the lock): with no buffer its length, else up to *length bytes; with
// `allocator` a new block of the whole object into *allocated.
std::int32_t ObjectStoreImpl::readEntry(std::uint32_t index, void* buffer, std::uint32_t* length,
                                        void** allocated, zqtc::allocator* allocator) {
  std::uint8_t* e = nullptr;
  const std::int32_t result = objectAt(index, e);
  if (result != R::OK) return result;
  const std::uint32_t size = get32(e + E_LENGTH);
  // An entry whose object does not fit its slot, or whose slot does not lie
  // in the file, is damage: nothing is allocated for a length the file
  // cannot hold (up to 4 GB, then wiped). A file whose size cannot be had
  // fails in its read as before.
  const std::uint64_t slot = get32(e + E_SLOT);
  const std::uint64_t offset = get64(e + E_OFFSET);
  const std::uint64_t fileSize = file().getSize();
  if (size > slot) return R::INVALID_STORE;
  if (fileSize != 0 && (offset > fileSize || slot > fileSize - offset)) return R::INVALID_STORE;
  if (allocator != nullptr) {
    buffer = zqtc::allocator::allocate_no_throw(*allocator, size == 0 ? 1 : size);
    if (buffer == nullptr) return R::OUT_OF_MEMORY;
    *length = size;
  } else if (buffer == nullptr) {
    *length = size;
    return R::OK;
  }
  const std::uint32_t n = *length < size ? *length : size;
  const bool sealed = get16(e + E_SEALED) != 0;
  std::int32_t read = sealed && !encrypted() ? R::INVALID_STORE : R::OK;
  if (read == R::OK) {
    read = unseal(static_cast<std::uint8_t*>(buffer), n, offset, static_cast<std::uint32_t>(slot),
                  e + E_IV, sealed);
  }
  if (read != R::OK) {
    if (allocator != nullptr) {
      Crypto::wipeMemory(buffer, size);
      zqtc::allocator::deallocate(*allocator, buffer);
    }
    return read;
  }
  if (allocator != nullptr) *allocated = buffer;
  *length = n;
  return R::OK;
}

std::int32_t ObjectStoreImpl::readLocked(const char* name, std::uint32_t index, void* buffer,
                                         std::uint32_t* length, void** allocated,
                                         zqtc::allocator* allocator) {
  if (!open_) return R::NOT_OPEN;
  if (name == nullptr && index == NO_INDEX) return R::NOT_AN_OBJECT;
  try {
    Operation operation(*this);
    if (operation.result() != R::OK) return operation.result();
    if (name != nullptr) {
      index = find(name);
      if (index == NO_INDEX) return R::NOT_FOUND;
      if (get16(entry(index) + E_STATE) != STATE_OBJECT) return R::NOT_AN_OBJECT;
    }
    return readEntry(index, buffer, length, allocated, allocator);
  } catch (const zqtc::bad_alloc& x) {
    x.set_handled();
    return R::OUT_OF_MEMORY;
  }
}

std::int32_t ObjectStoreImpl::readAt(std::uint32_t index, void* buffer, std::uint32_t* length) {
  if (length == nullptr) return R::BAD_ARGUMENT;
  return readLocked(nullptr, index, buffer, length, nullptr, nullptr);
}

std::int32_t ObjectStoreImpl::readAt(std::uint32_t index, void** data, std::uint32_t* length,
                                     zqtc::allocator& allocator) {
  if (data == nullptr || length == nullptr) return R::BAD_ARGUMENT;
  return readLocked(nullptr, index, nullptr, length, data, &allocator);
}

std::int32_t ObjectStoreImpl::read(const char* name, void* buffer, std::uint32_t* length) {
  if (name == nullptr || length == nullptr) return R::BAD_ARGUMENT;
  return readLocked(name, NO_INDEX, buffer, length, nullptr, nullptr);
}

std::int32_t ObjectStoreImpl::read(const char* name, void** data, std::uint32_t* length,
                                   zqtc::allocator& allocator) {
  if (name == nullptr || data == nullptr || length == nullptr) return R::BAD_ARGUMENT;
  return readLocked(name, NO_INDEX, nullptr, length, data, &allocator);
}

std::int32_t ObjectStoreImpl::attribute(const char* name, std::size_t field, std::uint16_t* out) {
  if (name == nullptr || out == nullptr) return R::BAD_ARGUMENT;
  if (!open_) return R::NOT_OPEN;
  Operation operation(*this);
  if (operation.result() != R::OK) return operation.result();
  const std::uint32_t index = find(name);
  if (index == NO_INDEX) return R::NOT_FOUND;
  *out = get16(entry(index) + field);
  return R::OK;
}

std::int32_t ObjectStoreImpl::getType(const char* name, std::uint16_t* type) {
  return attribute(name, E_TYPE, type);
}

std::int32_t ObjectStoreImpl::getFlags(const char* name, std::uint16_t* flags) {
  return attribute(name, E_FLAGS, flags);
}

std::uint32_t ObjectStoreImpl::next(std::uint32_t start, std::uint16_t type, std::uint16_t flags) {
  if (static_cast<std::int32_t>(start) < -1) return NO_INDEX;
  if (!open_) return NO_INDEX;
  Operation operation(*this);
  if (operation.result() != R::OK) return NO_INDEX;
  for (std::uint32_t i = start == NO_INDEX ? 0 : start + 1; i < entryCount_; ++i) {
    const std::uint8_t* e = entry(i);
    if (get16(e + E_STATE) != STATE_OBJECT) continue;
    if (type != 0 && get16(e + E_TYPE) != type) continue;
    if (flags != 0 && (get16(e + E_FLAGS) & flags) == 0) continue;
    return i;
  }
  return NO_INDEX;
}

std::int32_t ObjectStoreImpl::getNameAt(std::uint32_t index, char* buffer, std::uint32_t* length) {
  if (length == nullptr || index == NO_INDEX) return R::BAD_ARGUMENT;
  if (!open_) return R::NOT_OPEN;
  Operation operation(*this);
  if (operation.result() != R::OK) return operation.result();
  std::uint8_t* e = nullptr;
  if (index >= pageCount_ * entriesPerPage_) return R::NOT_AN_OBJECT;
  e = entry(index);
  if (get16(e + E_STATE) != STATE_OBJECT) return R::NOT_AN_OBJECT;
  const char* name = reinterpret_cast<const char*>(e + E_NAME);
  const std::uint32_t nameLength = static_cast<std::uint32_t>(strnlen(name, E_NAME_SPACE - 1));
  if (buffer == nullptr) {
    *length = nameLength;
    return R::OK;
  }
  if (*length < nameLength + 1) return R::BUFFER_TOO_SMALL;
  std::memcpy(buffer, name, nameLength);
  buffer[nameLength] = '\0';
  *length = nameLength;
  return R::OK;
}

std::int32_t ObjectStoreImpl::getNameAt(std::uint32_t index, char** name, std::uint32_t* length,
                                        zqtc::allocator& allocator) {
  if (name == nullptr || length == nullptr) return R::BAD_ARGUMENT;
  std::uint32_t size = 0;
  std::int32_t result = getNameAt(index, nullptr, &size);
  if (result != R::OK) return result;
  auto* block = static_cast<char*>(zqtc::allocator::allocate_no_throw(allocator, size + 1));
  if (block == nullptr) return R::OUT_OF_MEMORY;
  std::uint32_t capacity = size + 1;
  result = getNameAt(index, block, &capacity);
  if (result != R::OK) {
    zqtc::allocator::deallocate(allocator, block);
    return result;
  }
  *name = block;
  *length = capacity;
  return R::OK;
}

bool ObjectStoreImpl::getDefaultDirectory(zqtc::string& directory, bool create) {
  return file().getDefaultDirectory(directory, create);
}

const char* ObjectStoreImpl::getErrorText() { return file_ == nullptr ? nullptr : file_->getErrorText(); }

}  // namespace ORVEX
