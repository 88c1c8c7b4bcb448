// AES-256-CBC encryption of 1 KiB and 1 MiB messages (PKCS #7 padding, a
// new IV per message) through each crypto provider, beside OpenSSL's EVP
// called directly in the same run: the Vaultcore provider on the outside
// library's direct block calls, and the Windows-style provider on the
// CryptoAPI-like layer. Goal: within 1.1x of EVP at 1 MiB, 1.5x at 1 KiB.
//
// The outside library is loaded from beside this program (the build places
// it there) with a key-file directory of the run's own.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "bench/testing/loaded_vaultcore.h"
#include "crypto/shared/common/crypto_allocator.h"
#include "crypto/shared/provider/mscrypto/mscrypto_provider.h"
#include "crypto/shared/provider/vaultcore/vaultcore_provider.h"

namespace {

const std::uint8_t kKey[32] = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae,
                               0xf0, 0x85, 0x7d, 0x77, 0x81, 0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61,
                               0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};
const std::uint8_t kIV[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

struct Buffers {
  explicit Buffers(std::size_t n) : in(n, 0x5A), out(n + 16) {}
  std::vector<std::uint8_t> in;
  std::vector<std::uint8_t> out;
};

void AES256CBC_EVP(benchmark::State& state) {
  Buffers b(static_cast<std::size_t>(state.range(0)));
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, kKey, kIV);
  for (auto _ : state) {
    int first = 0;
    int last = 0;
    EVP_EncryptInit_ex(context, nullptr, nullptr, nullptr, kIV);
    EVP_EncryptUpdate(context, b.out.data(), &first, b.in.data(), static_cast<int>(b.in.size()));
    EVP_EncryptFinal_ex(context, b.out.data() + first, &last);
    benchmark::DoNotOptimize(b.out.data());
  }
  EVP_CIPHER_CTX_free(context);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.in.size()));
}

void runProvider(benchmark::State& state, Crypto::Provider::Provider& provider) {
  Buffers b(static_cast<std::size_t>(state.range(0)));
  Crypto::Provider::AESContext context = nullptr;
  provider.createAESContext(context);
  provider.aesEncryptInit(context, "aes-256-cbc", kKey, kIV, true);
  for (auto _ : state) {
    provider.setAESEncryptIV(context, kIV);
    std::uint32_t length = static_cast<std::uint32_t>(b.out.size());
    provider.aesEncrypt(context, b.in.data(), static_cast<std::uint32_t>(b.in.size()), b.out.data(),
                        length);
    benchmark::DoNotOptimize(b.out.data());
  }
  provider.releaseAESContext(context);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.in.size()));
}

void AES256CBC_VaultcoreProvider(benchmark::State& state) {
  if (!ORVEX::testing::loadedVaultcoreLibrary().isLoaded()) {
    state.SkipWithError("the outside library did not load");
    return;
  }
  static Crypto::Provider::VaultcoreProvider provider(Crypto::getAllocator(),
                                                      ORVEX::testing::loadedVaultcoreLibrary());
  runProvider(state, provider);
}

void AES256CBC_MSCryptoProvider(benchmark::State& state) {
  static Crypto::Provider::MSCryptoProvider provider(Crypto::getAllocator());
  runProvider(state, provider);
}

}  // namespace

BENCHMARK(AES256CBC_EVP)->Arg(1024)->Arg(1 << 20);
BENCHMARK(AES256CBC_VaultcoreProvider)->Arg(1024)->Arg(1 << 20);
BENCHMARK(AES256CBC_MSCryptoProvider)->Arg(1024)->Arg(1 << 20);
