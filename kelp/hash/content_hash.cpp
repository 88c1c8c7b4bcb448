#include "kelp/hash/content_hash.h"

#include <charconv>

#include "kelp/base/perf_trace.h"
#include "kelp/base/utils.h"

zqtc::string hash::calc(const zqtc::string& theText) {
  const PerfTrace::Scope aTraceScope("hash::calc()");
  hash anEngine;
  anEngine.input(theText.data(), static_cast<std::uint32_t>(theText.size()));
  return anEngine.text();
}

zqtc::string hash::text() {
  std::uint32_t aWords[5];
  result(aWords);
  // Five words of at most ten digits and four points: no stream, no heap
  // but the result's own.
  char aText[5 * 10 + 4];
  char* anEnd = aText;
  for (int i = 0; i < 5; ++i) {
    if (i != 0) *anEnd++ = '.';
    anEnd = std::to_chars(anEnd, aText + sizeof aText, aWords[i]).ptr;
  }
  return zqtc::string(aText, static_cast<std::size_t>(anEnd - aText));
}

void hash::input(const char* theBytes, std::uint32_t theCount) {
  if (theCount == 0) return;
  if (itsComputed) itsCorrupted = true;
  if (itsCorrupted) KELP_FAIL("!itsCorrupted", "Invalid state");
  const std::uint64_t aBits = std::uint64_t{theCount} * 8;
  if (itsBitLength > ~std::uint64_t{0} - aBits) {
    itsCorrupted = true;
    KELP_FAIL("false", "Invalid state: msg too long");
  }
  itsBitLength += aBits;
  itsDigest.update(theBytes, theCount);
}

void hash::result(std::uint32_t (&theWords)[5]) {
  if (itsCorrupted) KELP_FAIL("!itsCorrupted", "The stream is corrupted");
  if (!itsComputed) {
    unsigned char aDigest[Crypto::Primitive::SHA1::digestLength];
    itsDigest.final(aDigest, sizeof aDigest);
    for (int i = 0; i < 5; ++i) {
      const unsigned char* p = aDigest + 4 * i;
      itsWords[i] = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                    (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
    }
    itsComputed = true;
  }
  for (int i = 0; i < 5; ++i) theWords[i] = itsWords[i];
}
