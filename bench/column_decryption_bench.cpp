// Decryption of 1,000,000 encrypted INTEGER values as the reading code does
// it (a Decrypter per value: isNull, then decrypt), under random encryption
// (NULL travels encrypted: both steps decrypt) and deterministic encryption
// (one decryption), beside AES-256-CBC decryption of the same bytes
// (a 16-byte IV, one 16-byte block) through OpenSSL's EVP in the same
// run. Goal: at most 2x EVP.
//
// The values are encrypted once, on first use, by the column cipher with a
// key of the run's own; the outside library is loaded from beside this
// program.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/testing/loaded_vaultcore.h"
#include "interfaces/orvex/impl/encryption/cipher_factory.h"
#include "interfaces/orvex/impl/encryption/column_value_cipher.h"
#include "interfaces/orvex/impl/encryption/decrypter.h"
#include "interfaces/orvex/impl/encryption/encryption_item.h"

namespace column_decryption_bench {

using namespace ORVEX::ClientEncryption;

constexpr std::size_t VALUES = 1000000;
constexpr std::size_t WIRE = 33;  // the header 32, the IV, one block

const std::uint8_t kKey[32] = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae,
                               0xf0, 0x85, 0x7d, 0x77, 0x81, 0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61,
                               0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};

class BenchItem final : public EncryptionItem {
 public:
  BenchItem() : error_(zqtc::allocator::get_default()) {}
  ORVEX::Error& error() const noexcept override { return error_; }
  const ORVEX::ConnectionItem& connectionItem() const noexcept override { return item_; }
  zqtc::allocator& allocator() const noexcept override { return zqtc::allocator::get_default(); }
  const char* databaseName() const noexcept override { return ""; }

 private:
  class Quiet : public ORVEX::ConnectionItem {
   public:
    ORVEX::ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return nullptr; }
  } item_;
  mutable ORVEX::Error error_;
};

BenchItem& item() {
  static BenchItem made;
  return made;
}

CipherKeyHandle key() {
  zqtc::allocator& a = zqtc::allocator::get_default();
  return CipherKeyHandle::adopt(zqtc::new_object<CipherKey>(a, a, copyBytes(a, kKey, 32), 32));
}

ColumnValueCipher* cipherFor(std::int32_t mode, std::int32_t ivMode) {
  return new ColumnValueCipher(createSymmetricCipher(key(), 1, mode, ivMode, item()));
}

// The wire values of 1,000,000 integers (i, i+1, ...) under `ivMode`.
const std::vector<std::uint8_t>& values(std::int32_t ivMode) {
  static std::vector<std::uint8_t> made[3];
  std::vector<std::uint8_t>& v = made[ivMode];
  if (!v.empty()) return v;
  ColumnValueCipher* encrypting = cipherFor(CIPHER_MODE_ENCRYPT, ivMode);
  v.resize(VALUES * WIRE);
  for (std::size_t i = 0; i < VALUES; ++i) {
    std::uint8_t plain[5] = {1, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                             static_cast<std::uint8_t>(i >> 16), 0};
    // Random encryption carries the indicator byte; deterministic only the value.
    const std::uint8_t* p = ivMode == IV_MODE_RANDOM ? plain : plain + 1;
    const std::size_t n = ivMode == IV_MODE_RANDOM ? 5 : 4;
    const char* failure = nullptr;
    v[i * WIRE] = 32;
    encrypting->encrypt(p, n, &v[i * WIRE + 1], failure);
  }
  delete encrypting;
  return v;
}

void decryptAll(benchmark::State& state, std::int32_t ivMode) {
  if (!ORVEX::testing::loadedVaultcoreLibrary().isLoaded()) {
    state.SkipWithError("the outside library did not load");
    return;
  }
  const std::vector<std::uint8_t>& wire = values(ivMode);
  ColumnValueCipher* decrypting = cipherFor(CIPHER_MODE_DECRYPT, ivMode);
  std::uint64_t sum = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < VALUES; ++i) {
      const std::uint8_t* value = &wire[i * WIRE];
      ORVEX::Conversion::ConversionOptions options;
      ORVEX::Decrypter decrypter(3, &value, WIRE, options, *decrypting, item());
      if (decrypter.isNull()) continue;
      const ORVEX::Decrypter::Plaintext plain = decrypter.decrypt();
      if (plain.data == nullptr) {
        state.SkipWithError("a value did not decrypt");
        break;
      }
      sum += plain.data[1];
    }
  }
  benchmark::DoNotOptimize(sum);
  delete decrypting;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * VALUES));
}

void DecryptIntegers_Random(benchmark::State& state) { decryptAll(state, IV_MODE_RANDOM); }
void DecryptIntegers_Deterministic(benchmark::State& state) { decryptAll(state, IV_MODE_DETERMINISTIC); }

void DecryptIntegers_EVP(benchmark::State& state) {
  if (!ORVEX::testing::loadedVaultcoreLibrary().isLoaded()) {
    state.SkipWithError("the outside library did not load");
    return;
  }
  const std::vector<std::uint8_t>& wire = values(IV_MODE_RANDOM);
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, kKey, nullptr);
  std::uint8_t out[32];
  std::uint64_t sum = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < VALUES; ++i) {
      const std::uint8_t* value = &wire[i * WIRE + 1];
      int first = 0;
      int last = 0;
      EVP_DecryptInit_ex(context, nullptr, nullptr, nullptr, value);
      EVP_DecryptUpdate(context, out, &first, value + 16, 16);
      EVP_DecryptFinal_ex(context, out + first, &last);
      sum += out[1];
    }
  }
  benchmark::DoNotOptimize(sum);
  EVP_CIPHER_CTX_free(context);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * VALUES));
}

}  // namespace column_decryption_bench

using column_decryption_bench::DecryptIntegers_EVP;
using column_decryption_bench::DecryptIntegers_Random;
using column_decryption_bench::DecryptIntegers_Deterministic;

BENCHMARK(DecryptIntegers_EVP)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DecryptIntegers_Random)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DecryptIntegers_Deterministic)->Unit(benchmark::kMillisecond)->Iterations(3);
