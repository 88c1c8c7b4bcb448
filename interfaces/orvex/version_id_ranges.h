// VersionIdRanges: the ranges of transaction-protocol versions the library
// supports, as ORVEX_Environment::getSupportedKtxVersions reports them.
#pragma once

#include <cstdint>

struct VersionIdRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

struct VersionIdRanges {
  const VersionIdRange* ranges = nullptr;
  std::uint64_t count = 0;
};
