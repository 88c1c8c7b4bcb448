// libFuzzer target: a key store file of any bytes, opened without a
// password as the key store opens an unsealed store (a sealed one asks for
// its password and stops there), and every object its index lists read:
// its name, its type and flags and its bytes, and the bytes of a key object
// decoded as a key record. A record that decodes is encoded again from its
// fields and decoded once more: the fields must come back as they were. No
// input may make the store look past what it read (the sanitizers report
// it), write outside its buffers, crash or loop without end; the file may
// be changed by the store's own recovery of an update cut short.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <utility>

#include "crypto/shared/common/buffer.h"
#include "interfaces/orvex/impl/keystore/object_store_impl.h"
#include "interfaces/orvex/keystore/key_record.h"
#include "interfaces/orvex/keystore/object_store.h"
#include "platform/testing/fuzz_scratch_directory.h"
#include "zqt/base/allocator.h"
#include "zqt/base/string.h"

namespace {

zqtc::string& storePath() {
  static zqtc::string thePath;
  return thePath;
}

bool sameBytes(const Crypto::Buffer& a, const Crypto::Buffer& b) {
  return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// A record decoded from `data`, encoded again and decoded: the two alike.
void checkKeyRecord(const std::uint8_t* data, std::size_t size, zqtc::allocator& allocator) {
  const ORVEX::KeyRecordHandle first =
      ORVEX::KeyRecordHandle::adopt(zqtc::new_object<ORVEX::KeyRecord>(allocator, allocator));
  if (ORVEX::decodeKeyRecord(data, size, *first) != 0) return;
  Crypto::DynamicBuffer encoded(allocator);
  ORVEX::encodeKeyRecord(encoded, first->getName().c_str(), first->getDatabaseName().c_str(),
                         first->getType(), first->getAlgorithm(), first->getPrivateValue().data(),
                         first->getPrivateValue().size(), first->getPublicValue().data(),
                         first->getPublicValue().size());
  const ORVEX::KeyRecordHandle second =
      ORVEX::KeyRecordHandle::adopt(zqtc::new_object<ORVEX::KeyRecord>(allocator, allocator));
  if (ORVEX::decodeKeyRecord(std::as_const(encoded).data(), encoded.size(), *second) != 0)
    __builtin_trap();
  if (!(first->getName() == second->getName()) ||
      !(first->getDatabaseName() == second->getDatabaseName()) ||
      first->getType() != second->getType() || first->getAlgorithm() != second->getAlgorithm() ||
      !sameBytes(first->getPrivateValue(), second->getPrivateValue()) ||
      !sameBytes(first->getPublicValue(), second->getPublicValue())) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string directory = std::string(fuzzDirectoryBase()) + "/key_store_file_fuzzer.XXXXXX";
  if (mkdtemp(directory.data()) == nullptr) std::abort();
  storePath() = directory.c_str();
  storePath() += "/store.dat";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FILE* file = std::fopen(storePath().c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  if (std::fclose(file) != 0) std::abort();
  zqtc::allocator& allocator = zqtc::allocator::get_default();
  ORVEX::ObjectStoreImpl store;
  if (store.open(storePath().c_str(), nullptr, false) != ORVEX::ObjectStoreResult::OK) return 0;
  std::uint32_t index = store.next(ORVEX::ObjectStore::NO_INDEX, 0, 0);
  for (int step = 0; step < 1024 && index != ORVEX::ObjectStore::NO_INDEX; ++step) {
    char* name = nullptr;
    std::uint32_t nameLength = 0;
    if (store.getNameAt(index, &name, &nameLength, allocator) == ORVEX::ObjectStoreResult::OK) {
      if (std::strlen(name) != nameLength) __builtin_trap();
      std::uint16_t type = 0;
      std::uint16_t flags = 0;
      (void)store.getType(name, &type);
      (void)store.getFlags(name, &flags);
      (void)store.contains(name);
      zqtc::allocator::deallocate(allocator, name);
    }
    void* object = nullptr;
    std::uint32_t length = 0;
    if (store.readAt(index, &object, &length, allocator) == ORVEX::ObjectStoreResult::OK) {
      checkKeyRecord(static_cast<const std::uint8_t*>(object), length, allocator);
      zqtc::allocator::deallocate(allocator, object);
    }
    const std::uint32_t following = store.next(index, 0, 0);
    if (following != ORVEX::ObjectStore::NO_INDEX && following <= index) __builtin_trap();
    index = following;
  }
  store.close();
  return 0;
}
