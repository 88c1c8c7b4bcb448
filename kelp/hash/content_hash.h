// The content hash of a workspace file: the SHA-1 digest of its bytes
// (crypto/shared/primitive/sha1.h), written as its five 32-bit words, big
// endian, in unsigned decimal joined by '.' (the "sha1value" of the
// workspace status file). "abc" gives
// 2845392438.1191608682.3124634993.2018558572.2630932637.
//
// An engine takes input until its result is taken; input after that marks
// it corrupted. Engines share nothing: any thread may use its own.
#pragma once

#include <cstdint>

#include "crypto/shared/primitive/sha1.h"
#include "zqt/base/string.h"

class hash {
 public:
  hash() noexcept = default;
  hash(const hash&) = delete;
  hash& operator=(const hash&) = delete;

  // The hash text of every byte of theText, zero bytes included.
  static zqtc::string calc(const zqtc::string& theText);

  // Feeds theCount bytes (0: nothing at all happens). Fails with "Invalid
  // state" after the result was taken (the engine is then corrupted) and
  // with "Invalid state: msg too long" at 2^61 bytes.
  void input(const char* theBytes, std::uint32_t theCount);
  // The five words, h0 first; the first call finishes the digest, later
  // calls give the same words. Fails with "The stream is corrupted" on a
  // corrupted engine.
  void result(std::uint32_t (&theWords)[5]);
  // The hash text of the result (result, then the words as calc writes
  // them): an engine fed piece by piece gives calc's text of the whole.
  zqtc::string text();

 private:
  Crypto::Primitive::SHA1 itsDigest;
  std::uint64_t itsBitLength = 0;
  std::uint32_t itsWords[5] = {};
  bool itsComputed = false;
  bool itsCorrupted = false;
};
