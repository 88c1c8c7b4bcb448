// Test helpers of the object store's tests: the store fixture with a
// password for sealed stores, text as bytes, the whole value of an object
// and the little-endian words of the raw file.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "interfaces/orvex/impl/keystore/testing/store_fixture.h"
#include "interfaces/orvex/keystore/object_store.h"

namespace ORVEX::testing {

class ObjectStoreFixture : public StoreFixture {
 protected:
  static constexpr const char* PASSWORD = "Sommer2026x";

  static Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
  // The value of object `name`; empty when the store does not hold it.
  static Bytes read(ObjectStore& store, const char* name) {
    std::uint32_t length = 0;
    if (store.read(name, nullptr, &length) != ObjectStoreResult::OK) return {};
    Bytes out(length);
    EXPECT_EQ(store.read(name, out.data(), &length), ObjectStoreResult::OK);
    return out;
  }
  static std::uint32_t le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
  }
};

}  // namespace ORVEX::testing
