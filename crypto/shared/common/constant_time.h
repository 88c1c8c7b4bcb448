// Comparison of secret bytes (proofs, MACs, keys) in time independent of
// their content.
//
// Crypto::isEqualInConstantTime reads every byte of the first range, and
// every byte of the second when the lengths are equal, whatever the bytes
// are and wherever they first differ: no branch, no memory address and no
// loop count depends on the content, only on the two lengths (which are
// not secret). Crypto::Buffer::isEqualConstantTime is this comparison.
// Its test (testing/constant_time_memcheck.cpp) runs it under valgrind's
// memcheck with the bytes marked undefined, which reports any branch on
// them.
#pragma once

#include <cstddef>

namespace Crypto {

// True when the two ranges hold the same bytes. A second range of another
// length is never read (nor then is its pointer used; it may be null).
bool isEqualInConstantTime(const void* own, std::size_t ownLength, const void* given,
                           std::size_t givenLength) noexcept;

}  // namespace Crypto
