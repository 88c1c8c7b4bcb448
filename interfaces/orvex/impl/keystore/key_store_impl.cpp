#include <cstring>
#include <new>

#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/orvex/impl/keystore/key_pattern.h"
#include "interfaces/orvex/impl/keystore/object_store_impl.h"
#include "interfaces/orvex/keystore/key_store.h"
#include "interfaces/orvex/keystore/store_crypto.h"
#include "interfaces/orvex/keystore/store_hold.h"
#include "zqt/base/bad_alloc.h"

namespace ORVEX {
namespace K = KeyStoreResult;
namespace R = ObjectStoreResult;
namespace {

constexpr std::uint16_t KEY_OBJECT_TYPE = 1;

class KeyStoreImpl final : public KeyStore {
 public:
  KeyStoreImpl() = default;
  ~KeyStoreImpl() override {
    close();
    delete store_;
  }
  KeyStoreImpl(const KeyStoreImpl&) = delete;
  KeyStoreImpl& operator=(const KeyStoreImpl&) = delete;

  std::int32_t open(const char* password, bool create) override {
    if (open_) return K::ALREADY_OPEN;
    if (create && (password == nullptr || *password == '\0')) return K::PASSWORD_REQUIRED;
    try {
      if (store_ == nullptr) store_ = new ObjectStoreImpl();
      zqtc::string path;
      if (!fileName_.empty()) {
        path = fileName_;
      } else {
        // The directory is made only for a store that can be made: under a
        // strong password, with the crypto provider. Otherwise a missing
        // directory holds no store, and the refusal says why.
        std::int32_t refusal = R::OK;
        if (create) refusal = isStrongPassword(password) ? store_->loadProvider() : R::WEAK_PASSWORD;
        if (!store_->getDefaultDirectory(path, create && refusal == R::OK)) {
          return refusal != R::OK ? refusal : K::OPEN_FAILED;
        }
        path.append("/");
        path.append(KEY_STORE_FILE_NAME);
      }
      const std::int32_t result = store_->open(path.c_str(), password, create);
      if (result == R::OPEN_FAILED) return K::OPEN_FAILED;
      if (result != R::OK) return result;
      open_ = true;
      return K::OK;
    } catch (const zqtc::bad_alloc& e) {
      e.set_handled();
      return R::OUT_OF_MEMORY;
    } catch (const std::bad_alloc&) {
      return R::OUT_OF_MEMORY;
    }
  }

  std::int32_t close() override {
    if (open_ && store_ != nullptr) store_->close();
    open_ = false;
    return K::OK;
  }

  std::int32_t storeKey(const std::uint8_t* id, KeyRecordHandle record) override {
    if (!record) return K::BAD_ARGUMENT;
    const KeyRecord& r = *record;
    const Crypto::Buffer& value = r.getPrivateValue();
    const Crypto::Buffer& publicValue = r.getPublicValue();
    return storeKeyValues(id, r.getName().empty() ? nullptr : r.getName().c_str(),
                          r.getDatabaseName().empty() ? nullptr : r.getDatabaseName().c_str(),
                          r.getType(), r.getAlgorithm(), value.data(), value.size(),
                          publicValue.size() == 0 ? nullptr : publicValue.data(), publicValue.size());
  }

  std::int32_t storeKeyValues(const std::uint8_t* id, const char* name, const char* databaseName,
                              std::int32_t type, std::int32_t algorithm, const void* value,
                              std::size_t valueLength, const void* publicValue,
                              std::size_t publicValueLength) override {
    if (!open_) return K::NOT_OPEN;
    if (id == nullptr || value == nullptr || valueLength == 0 || type == 0 || algorithm == 0) {
      return K::BAD_ARGUMENT;
    }
    char text[KEY_ID_TEXT_LENGTH + 1];
    formatKeyId(text, sizeof text, id, KEY_ID_SIZE);
    // The look for the id and the put see the same store.
    const StoreHold<ObjectStoreImpl> held(*store_);
    if (held.result() != R::OK) return held.result();
    std::uint32_t size = 0;
    if (store_->read(text, nullptr, &size) == R::OK) return K::ALREADY_EXISTS;
    try {
      Crypto::DynamicBuffer record;
      encodeKeyRecord(record, name, databaseName, type, algorithm, value, valueLength, publicValue,
                      publicValueLength);
      return store_->put(text, record.data(), static_cast<std::uint32_t>(record.size()),
                         KEY_OBJECT_TYPE, 0);
    } catch (const zqtc::bad_alloc& e) {
      e.set_handled();
      return R::OUT_OF_MEMORY;
    }
  }

  std::int32_t removeKey(const std::uint8_t* id) override {
    if (!open_) return K::NOT_OPEN;
    if (id == nullptr) return K::BAD_ARGUMENT;
    char text[KEY_ID_TEXT_LENGTH + 1];
    formatKeyId(text, sizeof text, id, KEY_ID_SIZE);
    const std::int32_t result = store_->remove(text);
    return result == R::NOT_FOUND ? K::NOT_FOUND : result;
  }

  bool containsKey(const std::uint8_t* id) override {
    if (!open_ || id == nullptr) return false;
    char text[KEY_ID_TEXT_LENGTH + 1];
    formatKeyId(text, sizeof text, id, KEY_ID_SIZE);
    return store_->contains(text);
  }

  std::int32_t findKeyByName(std::uint8_t* id, const char* namePattern,
                             const char* databasePattern) override {
    if (!open_) return K::NOT_OPEN;
    if (id == nullptr) return K::BAD_ARGUMENT;
    const StoreHold<ObjectStoreImpl> held(*store_);
    if (held.result() != R::OK) return held.result();
    for (std::uint32_t i = store_->next(ObjectStore::NO_INDEX, 0, 0); i != ObjectStore::NO_INDEX;
         i = store_->next(i, 0, 0)) {
      if (!matches(i, namePattern, databasePattern)) continue;
      if (idAt(i, id)) return K::OK;
    }
    return K::NOT_FOUND;
  }

  std::int32_t listKeyIDs(std::uint8_t* ids, std::size_t* count, const char* namePattern,
                          const char* databasePattern) override {
    if (!open_) return K::NOT_OPEN;
    if (count == nullptr) return K::BAD_ARGUMENT;
    // The walk sees one state of the store: an index that next gave still
    // names the same key when its name and record are read.
    const StoreHold<ObjectStoreImpl> held(*store_);
    if (held.result() != R::OK) return held.result();
    const std::size_t capacity = *count;
    std::size_t found = 0;
    for (std::uint32_t i = store_->next(ObjectStore::NO_INDEX, 0, 0); i != ObjectStore::NO_INDEX;
         i = store_->next(i, 0, 0)) {
      if (!matches(i, namePattern, databasePattern)) continue;
      if (ids == nullptr) {
        ++found;
      } else if (found < capacity && idAt(i, ids + found * KEY_ID_SIZE)) {
        ++found;
      }
      if (ids != nullptr && found == capacity) break;
    }
    *count = found;
    return K::OK;
  }

  std::int32_t getKeyIDs(std::uint8_t** ids, std::size_t* count, const char* namePattern,
                         const char* databasePattern, zqtc::allocator& allocator) override {
    if (ids == nullptr || count == nullptr) return K::BAD_ARGUMENT;
    if (!open_) return K::NOT_OPEN;
    // The count and the ids come from the same state of the store.
    const StoreHold<ObjectStoreImpl> held(*store_);
    if (held.result() != R::OK) return held.result();
    std::size_t n = 0;
    std::int32_t result = listKeyIDs(nullptr, &n, namePattern, databasePattern);
    if (result != K::OK) return result;
    *count = 0;
    if (n == 0) return K::OK;
    auto* block = static_cast<std::uint8_t*>(zqtc::allocator::allocate_no_throw(allocator, n * KEY_ID_SIZE));
    if (block == nullptr) return R::OUT_OF_MEMORY;
    result = listKeyIDs(block, &n, namePattern, databasePattern);
    if (result != K::OK) {
      zqtc::allocator::deallocate(allocator, block);
      return result;
    }
    *ids = block;
    *count = n;
    return K::OK;
  }

  std::int32_t getKey(const std::uint8_t* id, KeyRecordHandle& record, zqtc::allocator& allocator) override {
    if (!open_) return K::NOT_OPEN;
    if (id == nullptr) return K::BAD_ARGUMENT;
    char text[KEY_ID_TEXT_LENGTH + 1];
    formatKeyId(text, sizeof text, id, KEY_ID_SIZE);
    void* data = nullptr;
    std::uint32_t size = 0;
    const std::int32_t result = store_->read(text, &data, &size, allocator);
    if (result == R::NOT_FOUND) return K::NOT_FOUND;
    if (result != R::OK) return result;
    struct Free {
      zqtc::allocator& a;
      void* data;
      std::uint32_t size;
      ~Free() {
        Crypto::wipeMemory(data, size);
        zqtc::allocator::deallocate(a, data);
      }
    } release{allocator, data, size};
    try {
      KeyRecordHandle made = KeyRecordHandle::adopt(zqtc::new_object<KeyRecord>(allocator, allocator));
      made->setId(id);
      const std::int32_t decoded = decodeKeyRecord(static_cast<const std::uint8_t*>(data), size, *made);
      record = made;
      return decoded;
    } catch (const zqtc::bad_alloc& e) {
      e.set_handled();
      return R::OUT_OF_MEMORY;
    }
  }

  bool setFileName(const char* path) override {
    try {
      fileName_.assign(path == nullptr ? "" : path);
      return true;
    } catch (const zqtc::bad_alloc& e) {
      e.set_handled();
      return false;
    }
  }

  const char* getErrorText() override { return store_ == nullptr ? nullptr : store_->getErrorText(); }

  std::int32_t hold() override { return open_ ? store_->hold() : K::NOT_OPEN; }

  void release() noexcept override {
    if (open_) store_->release();
  }

 private:
  // Whether the key at `index` matches the patterns (a record that cannot
  // be read or split matches none; with no pattern every key matches).
  bool matches(std::uint32_t index, const char* namePattern, const char* databasePattern) {
    if (namePattern == nullptr && databasePattern == nullptr) return true;
    void* data = nullptr;
    std::uint32_t size = 0;
    zqtc::allocator& a = zqtc::allocator::get_default();
    if (store_->readAt(index, &data, &size, a) != R::OK) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    bool result = fieldMatches(bytes, size, "Name", namePattern) &&
                  fieldMatches(bytes, size, "DatabaseName", databasePattern);
    Crypto::wipeMemory(data, size);
    zqtc::allocator::deallocate(a, data);
    return result;
  }

  static bool fieldMatches(const std::uint8_t* data, std::size_t size, const char* field, const char* pattern) {
    if (pattern == nullptr) return true;
    const std::uint8_t* value = nullptr;
    std::size_t length = 0;
    if (!findKeyRecordField(data, size, field, &value, &length)) return false;
    return matchesPattern(pattern, reinterpret_cast<const char*>(value), length);
  }

  bool idAt(std::uint32_t index, std::uint8_t* id) {
    char name[KEY_ID_TEXT_LENGTH + 1];
    std::uint32_t length = sizeof name;
    if (store_->getNameAt(index, name, &length) != R::OK) return false;
    std::size_t size = KEY_ID_SIZE;
    return parseKeyId(id, &size, name, length);
  }

  ObjectStoreImpl* store_ = nullptr;  // owned, made at the first open
  bool open_ = false;
  zqtc::string fileName_;  // empty: the default file
};

}  // namespace

KeyStore* createKeyStore() { return new (std::nothrow) KeyStoreImpl(); }

}  // namespace ORVEX
