#include "crypto/shared/ciphers/cipher.h"

#include <utility>

#include "basisclient/diagnose/assert_error.h"

namespace Crypto::Ciphers::impl {

namespace {

[[noreturn]] void lengthAssertion(const char* message, const char* condition,
                                  std::uint64_t expected, std::uint64_t got) {
  Diagnose::AssertError e(__FILE__, __LINE__, message, condition);
  e << zqtc::msgarg_uint64("exp", expected) << zqtc::msgarg_uint64("got", got);
  e.raise();
}

template <class Family>
void checkKeyLength(std::size_t length) {
  if (length != 32) {
    lengthAssertion("invalid key length (expected: $exp$, got: $got$)", Family::keyCondition, 32,
                    length);
  }
}

template <class Family>
void checkIVLength(std::size_t length) {
  if (length != 16) {
    lengthAssertion("Initialization vector with wrong length (expected: $exp$, got: $got$)",
                    Family::ivCondition, 16, length);
  }
}

std::uint32_t asPiece(std::uint64_t length) noexcept {
  return static_cast<std::uint32_t>(length < MAX_PIECE_LENGTH ? length : MAX_PIECE_LENGTH);
}

}  // namespace

template <class Family>
SymmetricCipher<Family>::SymmetricCipher(Provider::Provider& provider, bool encrypt,
                                         const void* key, std::size_t keyLength, const void* iv,
                                         std::size_t ivLength, std::int32_t usePadding)
    : provider_(&provider), usePadding_(usePadding), encrypt_(encrypt) {
  checkKeyLength<Family>(keyLength);
  checkIVLength<Family>(ivLength);
  Family::create(*provider_, context_);
  key_.assign(key, keyLength);
  iv_.assign(iv, ivLength);
}

template <class Family>
SymmetricCipher<Family>::~SymmetricCipher() {
  if (context_ != nullptr) Family::release(*provider_, context_);
}

template <class Family>
void SymmetricCipher<Family>::initialize() {
  Family::init(*provider_, context_, encrypt_, std::as_const(key_).data(),
               std::as_const(iv_).data(), usePadding_ != 0);
  m_isInitialized = true;
}

template <class Family>
void SymmetricCipher<Family>::requireInitialized() const {
  if (!m_isInitialized) {
    Diagnose::AssertError e(__FILE__, __LINE__, "cipher has not been initialized",
                            "m_isInitialized");
    e.raise();
  }
}

template <class Family>
void SymmetricCipher<Family>::checkOutputSpace(std::uint64_t inputLength,
                                               std::uint64_t outputSize) const {
  // Encryption grows the input by the padding block; decryption never
  // writes more than its input, and may need all of it (the provider writes
  // the last block whole before it strips the padding).
  const std::uint64_t needed =
      encrypt_ && usePadding_ != 0
          ? inputLength / CIPHER_BLOCK_SIZE * CIPHER_BLOCK_SIZE + CIPHER_BLOCK_SIZE
          : inputLength;
  if (needed <= outputSize) return;
  Diagnose::AssertError e(
      __FILE__, __LINE__, "Output buffer too small (inputLen: $input$, outputSize: $output$)",
      encrypt_ ? "inputLen + spaceForPadding <= outputSize" : "inputLen <= outputSize");
  e << zqtc::msgarg_uint64("input", inputLength) << zqtc::msgarg_uint64("output", outputSize);
  e.raise();
}

template <class Family>
void SymmetricCipher<Family>::restartIfNeeded() {
  if (!needsReset_) return;
  Family::reset(*provider_, context_, encrypt_, std::as_const(key_).data(),
                std::as_const(iv_).data());
  needsReset_ = false;
}

template <class Family>
void SymmetricCipher<Family>::setKey(const void* key, std::size_t length) {
  checkKeyLength<Family>(length);
  if (m_isInitialized) {
    Family::reset(*provider_, context_, encrypt_, static_cast<const std::uint8_t*>(key),
                  std::as_const(iv_).data());
    key_.assign(key, length);
    needsReset_ = false;
    return;
  }
  key_.assign(key, length);
  if (key_.size() > 0 && iv_.size() > 0) initialize();
}

template <class Family>
void SymmetricCipher<Family>::setIV(const void* iv, std::size_t length) {
  checkIVLength<Family>(length);
  if (m_isInitialized) {
    Family::newIV(*provider_, context_, encrypt_, static_cast<const std::uint8_t*>(iv));
    iv_.assign(iv, length);
    needsReset_ = false;
    return;
  }
  iv_.assign(iv, length);
  if (key_.size() > 0 && iv_.size() > 0) initialize();
}

template <class Family>
void SymmetricCipher<Family>::update(const void* input, std::uint64_t inputLength, void* output,
                                     std::uint64_t outputSize, std::uint64_t& written) {
  requireInitialized();
  checkOutputSpace(inputLength, outputSize);
  restartIfNeeded();
  inputLengthTotal_ += inputLength;
  const auto* in = static_cast<const std::uint8_t*>(input);
  auto* out = static_cast<std::uint8_t*>(output);
  written = 0;
  std::uint64_t done = 0;
  do {
    const std::uint32_t length = asPiece(inputLength - done);
    std::uint32_t space = asPiece(outputSize - written);
    Family::piece(*provider_, context_, encrypt_, in + done, length, out + written, space);
    done += length;
    written += space;
  } while (done < inputLength);
  outputLengthTotal_ += written;
}

template <class Family>
std::uint64_t SymmetricCipher<Family>::final(void* output, std::uint32_t outputSize,
                                             std::uint64_t& written) {
  requireInitialized();
  std::uint32_t space = outputSize;
  Family::end(*provider_, context_, encrypt_, output, space);
  written = space;
  outputLengthTotal_ += written;
  needsReset_ = true;
  if (usePadding_ == 0 && outputLengthTotal_ != inputLengthTotal_) {
    Diagnose::AssertError e(__FILE__, __LINE__,
                            "Though padding is not allowed, inputLengthTotal and outputLengthTotal "
                            "differ (inputLengthTotal: $input$, outputLengthTotal: $output$)",
                            "usePadding || inputLengthTotal == outputLengthTotal");
    e << zqtc::msgarg_uint64("input", inputLengthTotal_)
      << zqtc::msgarg_uint64("output", outputLengthTotal_);
    e.raise();
  }
  return outputLengthTotal_;
}

template <class Family>
void SymmetricCipher<Family>::processAll(const void* input, std::uint64_t inputLength, void* output,
                                         std::uint64_t outputSize, std::uint64_t& written) {
  requireInitialized();
  checkOutputSpace(inputLength, outputSize);
  if (inputLength <= MAX_PIECE_LENGTH) {
    restartIfNeeded();
    std::uint32_t space = asPiece(outputSize);
    Family::whole(*provider_, context_, encrypt_, input, static_cast<std::uint32_t>(inputLength),
                  output, space);
    written = space;
    // Whatever the algorithm, the message has ended: the next one restarts
    // from the stored key and IV.
    needsReset_ = true;
  } else {
    std::uint64_t first = 0;
    update(input, inputLength, output, outputSize, first);
    std::uint64_t last = 0;
    final(static_cast<std::uint8_t*>(output) + first, asPiece(outputSize - first), last);
    written = first + last;
  }
  if (usePadding_ == 0 && written != inputLength) {
    Diagnose::AssertError e(__FILE__, __LINE__,
                            "Though padding is not allowed, inputLen and outputSize differ "
                            "(inputLen: $input$, outputSize: $output$)",
                            "usePadding || inputLen == outputLen");
    e << zqtc::msgarg_uint64("input", inputLength) << zqtc::msgarg_uint64("output", written);
    e.raise();
  }
}

template class SymmetricCipher<AESFamily>;
template class SymmetricCipher<ARIAFamily>;

}  // namespace Crypto::Ciphers::impl
