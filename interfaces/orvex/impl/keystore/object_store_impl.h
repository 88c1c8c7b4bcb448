// ORVEX::ObjectStoreImpl: the object store on the file layout of
// docs/key-store-file.md (two headers, sealed slots, chained index pages of
// 32 entries, the index-page journal).
//
// The whole index is kept in memory and read again only when the file's
// generation counter shows another writer. Object data is read on request.
// Names are found by a linear search, without regard to ASCII case. The
// file never shrinks; space comes back through free entries and through the
// end of data moving back.
//
// Whether slots are sealed (HMAC and AES-256-CBC under the store key) is
// the store's own encryption flag; the crypto provider, fetched at the
// first open with a password, stays with the object until it is destroyed.
// The store key is wiped at close.
#pragma once

#include <cstdint>

#include "crypto/shared/common/buffer.h"
#include "interfaces/orvex/keystore/object_store.h"
#include "interfaces/orvex/keystore/object_store_file.h"

namespace Crypto::Provider {
class Provider;
}

namespace ORVEX {

class ObjectStoreImpl final : public ObjectStore {
 public:
  ObjectStoreImpl() noexcept;
  // Uses `file` (not owned) in place of a file of its own.
  explicit ObjectStoreImpl(ObjectStoreFile& file) noexcept;
  ~ObjectStoreImpl() override;
  ObjectStoreImpl(const ObjectStoreImpl&) = delete;
  ObjectStoreImpl& operator=(const ObjectStoreImpl&) = delete;

  std::int32_t open(const char* path, const char* password, bool create) override;
  std::int32_t close() override;
  std::int32_t put(const char* name, const void* data, std::uint32_t length, std::uint16_t type,
                   std::uint16_t flags) override;
  std::int32_t remove(const char* name) override;
  bool contains(const char* name) override;
  std::int32_t readAt(std::uint32_t index, void** data, std::uint32_t* length,
                      zqtc::allocator& allocator) override;
  std::int32_t readAt(std::uint32_t index, void* buffer, std::uint32_t* length) override;
  std::int32_t read(const char* name, void** data, std::uint32_t* length,
                    zqtc::allocator& allocator) override;
  std::int32_t read(const char* name, void* buffer, std::uint32_t* length) override;
  std::int32_t getType(const char* name, std::uint16_t* type) override;
  std::int32_t getFlags(const char* name, std::uint16_t* flags) override;
  std::uint32_t next(std::uint32_t start, std::uint16_t type, std::uint16_t flags) override;
  std::int32_t getNameAt(std::uint32_t index, char** name, std::uint32_t* length,
                         zqtc::allocator& allocator) override;
  std::int32_t getNameAt(std::uint32_t index, char* buffer, std::uint32_t* length) override;
  bool getDefaultDirectory(zqtc::string& directory, bool create) override;
  const char* getErrorText() override;
  std::int32_t hold() override;
  void release() noexcept override;

  // Fetches the crypto provider once (open does so for a password):
  // NO_CRYPTO_PROVIDER when there is none.
  std::int32_t loadProvider();

  // For tests: the file offset where the next slot would be appended, and
  // the number of entries in use (link entries included).
  std::uint64_t endOfData() const noexcept { return endOfData_; }
  std::uint32_t entryCount() const noexcept { return entryCount_; }

 private:
  class Operation;

  ObjectStoreFile& file();
  void resetState() noexcept;
  bool encrypted() const noexcept;
  std::uint32_t sealedSize(std::uint32_t n) const noexcept;
  std::uint32_t sealedPageSize() const noexcept { return sealedSize(PAGE_SIZE); }

  std::int32_t create(const char* password);
  std::int32_t openExisting(const char* password);
  std::int32_t deriveKey(const char* password);
  std::int32_t refresh();
  std::int32_t readHeader2(std::uint8_t* out);
  std::int32_t writeHeader2();
  std::int32_t recoverJournal();
  std::int32_t loadIndex();
  std::int32_t seal(const std::uint8_t* data, std::uint32_t n, std::uint64_t offset,
                    std::uint32_t slot, const std::uint8_t* iv, bool sealed);
  std::int32_t unseal(std::uint8_t* out, std::uint32_t n, std::uint64_t offset, std::uint32_t slot,
                      const std::uint8_t* iv, bool sealed);
  std::int32_t writePageJournalled(std::uint32_t page);
  std::int32_t addIndexPage();
  bool growPages(std::uint32_t pages);
  std::uint8_t* entry(std::uint32_t index) noexcept;
  std::uint32_t find(const char* name) noexcept;
  std::int32_t objectAt(std::uint32_t index, std::uint8_t*& found);
  // The 16-bit entry field at `field` of the entry named `name`.
  std::int32_t attribute(const char* name, std::size_t field, std::uint16_t* out);
  std::int32_t readEntry(std::uint32_t index, void* buffer, std::uint32_t* length, void** allocated,
                         zqtc::allocator* allocator);
  std::int32_t readLocked(const char* name, std::uint32_t index, void* buffer, std::uint32_t* length,
                          void** allocated, zqtc::allocator* allocator);
  void pageLocation(std::uint32_t page, std::uint64_t& offset, const std::uint8_t*& iv) noexcept;

  static constexpr std::uint32_t PAGE_SIZE = 4096;
  static constexpr std::uint32_t ENTRY_SIZE = 128;

  bool open_ = false;
  std::uint32_t holds_ = 0;  // nested holds; the file is locked while above 0
  ObjectStoreFile* file_ = nullptr;
  bool ownsFile_ = false;
  std::uint64_t endOfData_ = 0;
  std::uint8_t header1_[64] = {};
  std::uint8_t header2_[128] = {};
  Crypto::DynamicBuffer pages_;  // the index pages, PAGE_SIZE bytes each
  std::uint32_t pageCount_ = 0;
  std::uint32_t entryCount_ = 0;
  std::uint32_t entriesPerPage_ = 32;
  std::uint32_t generation_ = 0;
  Crypto::Provider::Provider* provider_ = nullptr;
  std::uint8_t key_[32] = {};
};

}  // namespace ORVEX
