// A LOB's surroundings for tests: a connection item without trace, its
// error list, an allocator that can be told to fail, the bytes of LOB
// descriptors and READLOB replies, and an owner whose hosts the test gives.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/error/connection_item.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/lob/lob.h"
#include "interfaces/orvex/impl/lob/lob_descriptor.h"
#include "interfaces/orvex/impl/lob/lob_hosts.h"
#include "interfaces/orvex/impl/lob/lob_item.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX::testing {

using LOBBytes = std::vector<std::uint8_t>;

class QuietLOBItem : public ConnectionItem {
 public:
  ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return nullptr; }
};

inline void appendLE(LOBBytes& out, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A descriptor as the wire carries it; `n` -1: the chunk's own length.
inline LOBBytes lobDescriptorBytes(std::uint8_t source, std::uint8_t options,
                                   std::int64_t characters, std::int64_t bytes,
                                   const std::string& chunk, std::uint8_t locator = 7,
                                   std::int64_t n = -1) {
  LOBBytes out{source, options, 0, 0};
  appendLE(out, static_cast<std::uint64_t>(characters), 8);
  appendLE(out, static_cast<std::uint64_t>(bytes), 8);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(locator + i));
  appendLE(out, static_cast<std::uint64_t>(n < 0 ? static_cast<std::int64_t>(chunk.size()) : n), 4);
  out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

struct LOBFixture {
  LOBFixture() : error(errorAllocator), item(connectionItem, error) {}

  // The last error's code (0: none) and text.
  std::int32_t lastCode() const {
    const std::uint64_t n = error.getErrorCount();
    return n == 0 ? 0 : error.getErrorCode(static_cast<std::int64_t>(n) - 1);
  }
  std::string lastText() const {
    const std::uint64_t n = error.getErrorCount();
    return n == 0 ? std::string() : error.getErrorText(static_cast<std::int64_t>(n) - 1);
  }
  LOBDescriptor parse(const LOBBytes& bytes) {
    kept = bytes;
    LOBDescriptor d;
    if (!readLOBDescriptor(kept.data(), kept.size(), d)) d = LOBDescriptor();
    return d;
  }

  zqtc::testing::counting_allocator allocator;
  zqtc::testing::counting_allocator errorAllocator;
  QuietLOBItem connectionItem;
  Error error;
  LOBItem item;
  LOBBytes kept;
};

// A LOB owner whose hosts and connection the test sets.
class LOBOwnerDouble : public LOBOwner {
 public:
  LOBOwnerDouble(LOBFixture& f) : f_(f) {}
  ReadLOBHost* lobReadHost() noexcept override { return read; }
  WriteLOBHost* lobWriteHost() noexcept override { return write; }
  Error& lobErrors() noexcept override { return f_.error; }
  const ConnectionItem& lobErrorItem() const noexcept override { return f_.connectionItem; }
  zqtc::allocator& lobAllocator() noexcept override { return f_.allocator; }
  Session::ItemHome* lobConnection() noexcept override { return nullptr; }

  ReadLOBHost* read = nullptr;
  WriteLOBHost* write = nullptr;

 private:
  LOBFixture& f_;
};

}  // namespace ORVEX::testing
