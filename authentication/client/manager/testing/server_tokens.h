// Test helper: what a server sends in the logon exchange, and a method's
// step fed with it. Tokens are built with the codec's writer (whose bytes
// its own tests check) from plain byte strings.
#pragma once

#include <string>
#include <vector>

#include "authentication/client/manager/method.h"
#include "authentication/shared/manager/codec_parameter.h"
#include "authentication/shared/manager/codec_parameter_reader.h"
#include "authentication/shared/manager/testing/token_bytes.h"

namespace Authentication::Client::testing {

// A top-level token of `parameters`.
inline std::string tokenOf(const std::vector<std::string>& parameters) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  CodecParameterCollection token(a);
  for (const std::string& p : parameters) token.addParameter(p.data(), p.size());
  Crypto::DynamicBuffer buffer(a);
  token.write(buffer);
  return std::string(reinterpret_cast<const char*>(std::as_const(buffer).data()), buffer.size());
}

// A method's reply: its name and one nested token of `data`.
inline std::string replyOf(const std::string& name, const std::vector<std::string>& data) {
  return tokenOf({name, tokenOf(data)});
}

// The parameters of `token` as byte strings (empty when it does not read).
inline std::vector<std::string> parametersOf(const std::uint8_t* data, std::size_t length) {
  CodecParameterList views;
  if (!CodecParameterReader::read(data, length, views)) return {};
  return Authentication::testing::contentsOf(views);
}

inline std::vector<std::string> parametersOf(const std::string& token) {
  return parametersOf(reinterpret_cast<const std::uint8_t*>(token.data()), token.size());
}

// One evaluate of `method` with the server's `reply` (empty: none); the
// token it produced, as bytes, in `produced`.
inline bool evaluateWith(Method& method, const std::string& reply, EvalStatus& status,
                         std::string* produced = nullptr) {
  CodecParameterList views;
  if (!reply.empty() && !CodecParameterReader::read(reply.data(), reply.size(), views)) {
    return false;
  }
  Crypto::ReferenceBuffer output;
  const bool ok = method.evaluate(views, output, status);
  if (produced != nullptr) {
    const Crypto::Buffer& out = output;
    produced->assign(reinterpret_cast<const char*>(out.data()), out.size());
  }
  return ok;
}

}  // namespace Authentication::Client::testing
