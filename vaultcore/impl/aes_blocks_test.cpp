// The direct AES-256-CBC entries against OpenSSL's EVP in the test process:
// block calls in place and apart over lengths around the decryption's
// chunks of cipher text kept aside, one area set up again for the other
// direction, clearing; and every refusal with the thread's last error.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "vaultcore/impl/testing/entries.h"

namespace vaultcore {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pattern(std::size_t length, std::uint8_t seed) {
  Bytes out(length);
  for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 31 + (i >> 7));
  return out;
}

// AES-256-CBC without padding by EVP.
Bytes evpCbc(bool encrypt, const Bytes& key, const Bytes& iv, const Bytes& input) {
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  Bytes out(input.size() + 16);
  int n = 0;
  int last = 0;
  const bool ok = EVP_CipherInit_ex(context, EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                                    encrypt ? 1 : 0) == 1 &&
                  EVP_CIPHER_CTX_set_padding(context, 0) == 1 &&
                  EVP_CipherUpdate(context, out.data(), &n, input.data(),
                                   static_cast<int>(input.size())) == 1 &&
                  EVP_CipherFinal_ex(context, out.data() + n, &last) == 1;
  EVP_CIPHER_CTX_free(context);
  EXPECT_TRUE(ok);
  out.resize(static_cast<std::size_t>(n + last));
  return out;
}

class AesBlocks : public ::testing::Test {
 protected:
  ~AesBlocks() override {
    tessancr_aes_init(area_.data(), VC_AES_STATE_SIZE, nullptr, 0, VC_AES_CLEAR, nullptr);
  }
  void* setUp(std::int32_t mode) {
    void* handle = nullptr;
    EXPECT_EQ(tessancr_aes_init(area_.data(), VC_AES_STATE_SIZE, key_.data(), 256, mode, &handle),
              VC_OK);
    return handle;
  }
  std::int32_t call(std::int32_t mode, void* handle, const Bytes& iv, const std::uint8_t* in,
                    std::uint32_t length, std::uint8_t* out, std::uint32_t& space) {
    const VcConstData ivData{static_cast<std::uint32_t>(iv.size()), iv.data()};
    const VcConstData input{length, in};
    VcData output{space, out};
    const std::int32_t result =
        (mode == VC_AES_CBC_ENCRYPT ? tessancr_aes_encrypt : tessancr_aes_decrypt)(
            handle, &ivData, &input, &output);
    space = output.length;
    return result;
  }

  testing::InitializedLibrary library_;
  alignas(16) std::array<std::uint8_t, VC_AES_STATE_SIZE> area_{};
  const Bytes key_ = pattern(32, 1);
  const Bytes iv_ = pattern(16, 2);
};

// Lengths below, at and around the 512 bytes of cipher text the decryption
// keeps aside at a time; in place and into another buffer, either way.
TEST_F(AesBlocks, BlockCallsAgreeWithEVPInPlaceAndApart) {
  for (const std::uint32_t length : {0u, 16u, 496u, 512u, 528u, 1024u, 1040u, 4096u, 65536u}) {
    SCOPED_TRACE(length);
    const Bytes plain = pattern(length, static_cast<std::uint8_t>(length));
    const Bytes expected = evpCbc(true, key_, iv_, plain);
    for (const bool inPlace : {false, true}) {
      Bytes data = plain;
      Bytes apart(length + 16, 0xEE);
      std::uint8_t* out = inPlace ? data.data() : apart.data();
      std::uint32_t space = inPlace ? length : length + 16;
      ASSERT_EQ(call(VC_AES_CBC_ENCRYPT, setUp(VC_AES_CBC_ENCRYPT), iv_, data.data(), length, out,
                     space),
                VC_OK);
      ASSERT_EQ(space, length);
      EXPECT_EQ(Bytes(out, out + length), expected);
      if (!inPlace) {
        EXPECT_EQ(apart[length], 0xEE) << "written past the output";
      }
      // The same area, set up again for decryption.
      Bytes cipher(out, out + length);
      std::uint8_t* back = inPlace ? cipher.data() : apart.data();
      space = inPlace ? length : length + 16;
      ASSERT_EQ(call(VC_AES_CBC_DECRYPT, setUp(VC_AES_CBC_DECRYPT), iv_, cipher.data(), length,
                     back, space),
                VC_OK);
      EXPECT_EQ(Bytes(back, back + length), plain);
      EXPECT_EQ(evpCbc(false, key_, iv_, expected), plain);
    }
  }
}

// Each refusal names its reason in the thread's last error and writes
// nothing.
TEST_F(AesBlocks, RefusalsWriteNothingAndSayWhy) {
  void* encrypting = setUp(VC_AES_CBC_ENCRYPT);
  std::array<std::uint8_t, VC_AES_STATE_SIZE> other{};
  const Bytes block = pattern(32, 3);
  struct Refusal {
    const char* what;
    std::function<std::int32_t()> call;
    const char* error;
  };
  Bytes out(32, 0xEE);
  std::uint32_t space = 32;
  void* ignored = nullptr;
  const Refusal refusals[] = {
      {"an area never set up",
       [&] { return call(VC_AES_CBC_ENCRYPT, other.data(), iv_, block.data(), 32, out.data(), space); },
       "80000008: the AES state is not set up"},
      {"the other direction",
       [&] { return call(VC_AES_CBC_DECRYPT, encrypting, iv_, block.data(), 32, out.data(), space); },
       "80000008: the AES state is set up for the other direction"},
      {"an IV of 15 bytes",
       [&] {
         return call(VC_AES_CBC_ENCRYPT, encrypting, pattern(15, 4), block.data(), 32, out.data(),
                     space);
       },
       "80000003: the IV must be 16 bytes"},
      {"no output",
       [&] { return call(VC_AES_CBC_ENCRYPT, encrypting, iv_, block.data(), 32, nullptr, space); },
       "80000003: missing input or output"},
      {"part of a block",
       [&] { return call(VC_AES_CBC_ENCRYPT, encrypting, iv_, block.data(), 31, out.data(), space); },
       "80000003: 31 bytes are not whole blocks"},
      {"an output one block short",
       [&] {
         std::uint32_t short_space = 16;
         return call(VC_AES_CBC_ENCRYPT, encrypting, iv_, block.data(), 32, out.data(),
                     short_space);
       },
       "80000004: 16 bytes of output space for 32 bytes"},
      {"a small area",
       [&] {
         return tessancr_aes_init(other.data(), VC_AES_STATE_SIZE - 1, key_.data(), 256,
                                  VC_AES_CBC_ENCRYPT, &ignored);
       },
       "80000003: the state area needs 528 bytes"},
      {"an unknown mode",
       [&] { return tessancr_aes_init(other.data(), VC_AES_STATE_SIZE, key_.data(), 256, 3, &ignored); },
       "80000003: unknown mode 3"},
      {"a 128-bit key",
       [&] {
         return tessancr_aes_init(other.data(), VC_AES_STATE_SIZE, key_.data(), 128,
                                  VC_AES_CBC_ENCRYPT, &ignored);
       },
       "80000003: a 256-bit key and a handle are needed"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    tessancr_clear_error();
    space = 32;
    EXPECT_NE(r.call(), VC_OK);
    EXPECT_EQ(testing::lastError(), r.error);
    EXPECT_EQ(out, Bytes(32, 0xEE));
  }
}

// Clearing frees what the area holds and zeroes it; a cleared area is one
// never set up. Without the library initialised no area is set up.
TEST_F(AesBlocks, ClearingLeavesAnAreaOfZeros) {
  void* handle = setUp(VC_AES_CBC_ENCRYPT);
  EXPECT_EQ(tessancr_aes_init(area_.data(), VC_AES_STATE_SIZE, nullptr, 0, VC_AES_CLEAR, &handle),
            VC_OK);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(area_, (std::array<std::uint8_t, VC_AES_STATE_SIZE>{}));
  Bytes out(16);
  std::uint32_t space = 16;
  EXPECT_EQ(call(VC_AES_CBC_ENCRYPT, area_.data(), iv_, pattern(16, 5).data(), 16, out.data(),
                 space),
            VC_E_STATE);
}

TEST(AesBlocksUninitialized, NoAreaIsSetUpWithoutTheLibrary) {
  std::array<std::uint8_t, VC_AES_STATE_SIZE> area{};
  const Bytes key = pattern(32, 1);
  void* handle = nullptr;
  EXPECT_EQ(tessancr_aes_init(area.data(), VC_AES_STATE_SIZE, key.data(), 256, VC_AES_CBC_ENCRYPT,
                              &handle),
            VC_E_NOT_INITIALIZED);
  EXPECT_EQ(area, (std::array<std::uint8_t, VC_AES_STATE_SIZE>{}));
}

}  // namespace
}  // namespace vaultcore
