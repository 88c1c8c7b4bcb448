// libFuzzer target: a received ITAB chunk part of any bytes, unpacked into
// shared memory of a capacity the input chooses (its first two bytes), and
// the same bytes given to both fill decoders directly. No input may make
// them read past the received bytes or write past the capacity (the
// destinations are allocated to the byte, so the sanitizers report it).
// Whatever decodes also round-trips: the bytes a decoder produced, encoded
// again and decoded, come back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "interfaces/orvex/impl/itab/fill_compress.h"
#include "interfaces/orvex/impl/itab/itab_chunk.h"

namespace {

namespace F = ORVEX::FillCompress;

void roundTrip(bool words, const std::vector<std::uint8_t>& decoded) {
  std::vector<std::uint8_t> encoded(words ? F::maxWordsEncodedSize(decoded.size())
                                          : F::maxShortsEncodedSize(decoded.size()));
  const std::uint64_t n = words ? F::compressWords(decoded.data(), decoded.size(), encoded.data())
                                : F::compressShorts(decoded.data(), decoded.size(), encoded.data());
  if (n > encoded.size()) std::abort();
  // An address also for no bytes; the capacity is exact.
  std::vector<std::uint8_t> again(decoded.size() + (decoded.empty() ? 1 : 0));
  std::uint64_t m = 0;
  if (words) {
    std::int32_t failure = -1;
    m = F::safelyDecompress(encoded.data(), n, again.data(), decoded.size(), failure);
    if (failure != 0) std::abort();
  } else {
    bool ok = false;
    m = F::decompressShorts(encoded.data(), n, again.data(), decoded.size(), ok);
    if (!ok) std::abort();
  }
  const std::uint64_t expected = words ? decoded.size() : decoded.size() & ~std::uint64_t{1};
  if (m != expected) std::abort();
  again.resize(m);
  std::vector<std::uint8_t> kept(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(m));
  if (again != kept) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t capacity = data[0] | (std::size_t{data[1]} << 8);
  const std::uint8_t* part = data + 2;
  const std::size_t length = size - 2;
  // The part's bytes in a block of their own, so that a read past them is seen.
  const std::vector<std::uint8_t> received(part, part + length);

  std::vector<std::uint8_t> shm(capacity);
  ORVEX::Itab::unpackChunk(received.data(), received.size(), shm.data(), shm.size());

  std::vector<std::uint8_t> out(capacity);
  std::int32_t failure = 0;
  const std::uint64_t words = F::safelyDecompress(received.empty() ? nullptr : received.data(),
                                                  received.size(), out.data(), out.size(), failure);
  if (words > capacity) std::abort();
  if (failure == 0) roundTrip(true, std::vector<std::uint8_t>(out.begin(), out.begin() + words));
  bool ok = false;
  const std::uint64_t shorts =
      F::decompressShorts(received.data(), received.size(), out.data(), out.size(), ok);
  if (shorts > capacity) std::abort();
  if (ok) roundTrip(false, std::vector<std::uint8_t>(out.begin(), out.begin() + shorts));
  // Any bytes encode and decode back.
  roundTrip(true, received);
  roundTrip(false, received);
  return 0;
}
