// Test helpers: tokens as a server sends them and as a method writes them.
// tokenOfBytes writes a token of byte strings with the codec's writer (a nested
// list is a parameter whose bytes are themselves tokenOfBytesBytes(...)); ReadToken
// keeps the bytes of a token and the reader's views into them, the form in
// which the driver hands a server reply to a method; evaluateReply hands
// one to a method as the driver does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "authentication/client/manager/method.h"
#include "authentication/shared/manager/codec_parameter.h"
#include "authentication/shared/manager/codec_parameter_reader.h"
#include "crypto/shared/common/buffer.h"

namespace Authentication::Client::testing {

using TokenBytes = std::vector<std::uint8_t>;

inline TokenBytes bytesOf(const Crypto::Buffer& buffer) {
  const std::uint8_t* data = std::as_const(buffer).data();
  return data == nullptr ? TokenBytes() : TokenBytes(data, data + buffer.size());
}

inline TokenBytes bytesOf(const std::string& text) { return TokenBytes(text.begin(), text.end()); }

inline TokenBytes tokenOfBytes(const std::vector<TokenBytes>& parameters) {
  CodecParameterCollection token(zqtc::allocator::get_default());
  for (const TokenBytes& p : parameters) token.addParameter(p.data(), p.size());
  Crypto::DynamicBuffer written;
  token.write(written);
  return bytesOf(written);
}

class ReadToken {
 public:
  explicit ReadToken(TokenBytes bytes) : bytes_(std::move(bytes)) {
    readable_ = CodecParameterReader::read(bytes_.data(), bytes_.size(), views_);
  }
  // The views of a method's output (copied, so that they outlive it).
  explicit ReadToken(const Crypto::Buffer& output) : ReadToken(bytesOf(output)) {}
  ReadToken(const ReadToken&) = delete;
  ReadToken& operator=(const ReadToken&) = delete;

  bool readable() const noexcept { return readable_; }
  const CodecParameterList& views() const noexcept { return views_; }
  std::size_t size() const noexcept { return views_.size(); }
  TokenBytes parameter(std::size_t i) const { return bytesOf(views_[i]); }
  std::string text(std::size_t i) const {
    const TokenBytes b = parameter(i);
    return std::string(b.begin(), b.end());
  }

 private:
  TokenBytes bytes_;
  CodecParameterList views_;
  bool readable_ = false;
};

// One evaluate of `method` with the server's `reply` (null: the first
// request, with no parameters), its status in `status`; the output copied
// into `output` when given.
inline bool evaluateReply(Method& method, const TokenBytes* reply, EvalStatus& status,
                          TokenBytes* output = nullptr) {
  const ReadToken read(reply != nullptr ? *reply : TokenBytes{});
  Crypto::ReferenceBuffer produced;
  const bool ok = method.evaluate(read.views(), produced, status);
  if (output != nullptr) *output = bytesOf(produced);
  return ok;
}

}  // namespace Authentication::Client::testing
