// Throughput of the in-house SHA-256, HMAC-SHA256 and PBKDF2-HMAC-SHA256,
// each beside OpenSSL's implementation of the same in the same run. SHA-256
// over 64 bytes, 1 KiB and 64 KiB (plus the portable compression alone);
// HMAC over 64 bytes and 1 KiB with a 32-byte key; PBKDF2 at the logon's
// 15,000 rounds, 32 bytes from a 16-byte salt, also through the Vaultcore
// provider on the outside library (loaded from beside this program).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/testing/loaded_vaultcore.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/crypto_allocator.h"
#include "crypto/shared/primitive/hmac.h"
#include "crypto/shared/primitive/impl/sha256_compress.h"
#include "crypto/shared/primitive/pbkdf2.h"
#include "crypto/shared/primitive/sha256.h"
#include "crypto/shared/provider/vaultcore/vaultcore_provider.h"
#include "zqt/base/string.h"

namespace {

const std::vector<std::uint8_t>& randomBytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b(std::size_t{1} << 16);
    std::mt19937_64 rng(256);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
  }();
  return bytes;
}

void SHA256_Calder(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::uint8_t* data = randomBytes().data();
  std::uint8_t digest[32];
  Crypto::Primitive::SHA256 hash;
  for (auto _ : state) {
    hash.init();
    hash.update(data, n);
    hash.final(digest, sizeof digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void SHA256_OpenSSL(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::uint8_t* data = randomBytes().data();
  std::uint8_t digest[32];
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  const EVP_MD* md = EVP_sha256();
  for (auto _ : state) {
    EVP_DigestInit_ex(context, md, nullptr);
    EVP_DigestUpdate(context, data, n);
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_CTX_free(context);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// The portable compression alone, whole blocks (what a processor without
// SHA instructions runs).
void SHA256Compress_CalderPortable(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::uint32_t words[8] = {};
  for (auto _ : state) {
    Crypto::Primitive::impl::sha256CompressPortable(words, randomBytes().data(), n / 64);
    benchmark::DoNotOptimize(words);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void HMACSHA256_Calder(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::uint8_t* data = randomBytes().data();
  std::uint8_t mac[32];
  Crypto::Primitive::HMACSHA256 hmac;
  for (auto _ : state) {
    hmac.init(data + 1000, 32);
    hmac.update(data, n);
    hmac.final(mac, sizeof mac);
    benchmark::DoNotOptimize(mac);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void HMACSHA256_OpenSSL(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::uint8_t* data = randomBytes().data();
  std::uint8_t mac[32];
  for (auto _ : state) {
    unsigned int length = 0;
    HMAC(EVP_sha256(), data + 1000, 32, data, n, mac, &length);
    benchmark::DoNotOptimize(mac);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

constexpr int kRounds = 15000;

void PBKDF2HMACSHA256_15000_Calder(benchmark::State& state) {
  const zqtc::string password("a password of the user");
  const Crypto::ReferenceBuffer salt(randomBytes().data(), 16);
  Crypto::FixedSizeBuffer<32, true> out;
  for (auto _ : state) {
    Crypto::Primitive::PBKDF2HMACSHA256::derive(password, salt, 32, kRounds, out);
    benchmark::DoNotOptimize(std::as_const(out).data());
  }
}

void PBKDF2HMACSHA256_15000_OpenSSL(benchmark::State& state) {
  const char password[] = "a password of the user";
  std::uint8_t out[32];
  for (auto _ : state) {
    PKCS5_PBKDF2_HMAC(password, sizeof password - 1, randomBytes().data(), 16, kRounds,
                      EVP_sha256(), sizeof out, out);
    benchmark::DoNotOptimize(out);
  }
}

void PBKDF2HMACSHA256_15000_VaultcoreProvider(benchmark::State& state) {
  if (!ORVEX::testing::loadedVaultcoreLibrary().isLoaded()) {
    state.SkipWithError("the outside library did not load");
    return;
  }
  static Crypto::Provider::VaultcoreProvider provider(Crypto::getAllocator(),
                                                      ORVEX::testing::loadedVaultcoreLibrary());
  const zqtc::string password("a password of the user");
  const Crypto::ReferenceBuffer salt(randomBytes().data(), 16);
  Crypto::FixedSizeBuffer<32, true> out;
  for (auto _ : state) {
    provider.deriveKeyPBKDF2(password, salt, 32, kRounds, out);
    benchmark::DoNotOptimize(std::as_const(out).data());
  }
}

}  // namespace

BENCHMARK(SHA256_Calder)->Arg(64)->Arg(1024)->Arg(65536);
BENCHMARK(SHA256_OpenSSL)->Arg(64)->Arg(1024)->Arg(65536);
BENCHMARK(SHA256Compress_CalderPortable)->Arg(65536);
BENCHMARK(HMACSHA256_Calder)->Arg(64)->Arg(1024);
BENCHMARK(HMACSHA256_OpenSSL)->Arg(64)->Arg(1024);
BENCHMARK(PBKDF2HMACSHA256_15000_Calder)->Unit(benchmark::kMillisecond);
BENCHMARK(PBKDF2HMACSHA256_15000_OpenSSL)->Unit(benchmark::kMillisecond);
BENCHMARK(PBKDF2HMACSHA256_15000_VaultcoreProvider)->Unit(benchmark::kMillisecond);
