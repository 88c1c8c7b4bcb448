// Test support: the client side of the SCRIPTED logon method
// (docs/wire-protocol.md, "The SCRIPTED logon method"), for tests of the
// exchange against the test server. Each AUTHENTICATE token carries the
// user name, "SCRIPTED" and a fresh client nonce; after the reply whose
// remaining count is 0 the CONNECT token carries the client proof
// HMAC-SHA256(password, "client" c s); the CONNECT reply's server proof must
// equal HMAC-SHA256(password, "server" c s), else the evaluation fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/shared/primitive/hmac.h"
#include "interfaces/orvex/impl/client_runtime/authentication_initiator.h"

namespace ORVEX::testing {

class ScriptedLogonInitiator final : public AuthenticationInitiator {
 public:
  void setMethodSelection(std::int32_t) override {}
  void setLogonName(const std::uint8_t* bytes, std::size_t length) override {
    user_.assign(reinterpret_cast<const char*>(bytes), length);
  }
  bool prepare(bool) override { return true; }
  bool setPlainVerifier(const std::uint8_t* bytes, std::size_t length) override {
    password_.assign(reinterpret_cast<const char*>(bytes), length);
    return true;
  }
  bool evaluate(const std::uint8_t* data, std::size_t length, const std::uint8_t*& token,
                std::size_t& tokenLength, std::int32_t& status) override {
    std::vector<std::string> in;
    if (data != nullptr && !readToken(data, length, in)) return false;
    if (data == nullptr || (!connectSent_ && in.size() == 3 && in[2] == std::string(1, '\x01'))) {
      // The first token, or another round: a new client nonce.
      if (data != nullptr && (in[0] != kMethod || in[1].size() != 16)) return false;
      clientNonce_.assign(16, '\0');
      for (std::size_t i = 0; i < clientNonce_.size(); ++i) {
        clientNonce_[i] = static_cast<char>(0x30 + (i * 7 + ++nonceCounter_) % 64);
      }
      out_ = writeToken({user_, kMethod, clientNonce_});
      status = STATUS_TOKEN_READY;
    } else if (!connectSent_) {
      if (in.size() != 3 || in[0] != kMethod || in[1].size() != 16 ||
          in[2] != std::string(1, '\0')) {
        return false;
      }
      serverNonce_ = in[1];
      out_ = writeToken({user_, kMethod, proof("client")});
      connectSent_ = true;
      status = STATUS_COMPLETE;
    } else {
      if (in.size() < 2 || in[0] != kMethod || in[1] != proof("server")) return false;
      cookie_ = in.size() > 2 ? in[2] : "";
      out_.clear();
      status = STATUS_COMPLETE;
    }
    token = reinterpret_cast<const std::uint8_t*>(out_.data());
    tokenLength = out_.size();
    return true;
  }
  void getErrorMessages(zqtc::string& out) override { out = "server proof does not verify"; }
  const char* getSessionCookie() override { return nullptr; }
  bool getLogonName(const std::uint8_t*&, std::size_t&) override { return false; }

  const std::string& sessionCookie() const { return cookie_; }

 private:
  static constexpr const char* kMethod = "SCRIPTED";

  std::string proof(const std::string& side) const {
    Crypto::Primitive::HMACSHA256 mac;
    mac.init(password_.data(), password_.size());
    mac.update(side.data(), side.size());
    mac.update(clientNonce_.data(), clientNonce_.size());
    mac.update(serverNonce_.data(), serverNonce_.size());
    std::string out(32, '\0');
    mac.final(out.data(), out.size());
    return out;
  }
  static std::string writeToken(const std::vector<std::string>& parameters) {
    std::string out;
    out.push_back(static_cast<char>(parameters.size()));
    out.push_back('\0');
    for (const std::string& p : parameters) {
      if (p.size() <= 245) {
        out.push_back(static_cast<char>(p.size()));
      } else {
        out.push_back('\xFF');
        out.push_back(static_cast<char>(p.size() >> 8));
        out.push_back(static_cast<char>(p.size() & 0xFF));
      }
      out += p;
    }
    return out;
  }
  // The parameters of a token written as writeToken writes them.
  static bool readToken(const std::uint8_t* data, std::size_t length,
                        std::vector<std::string>& out) {
    if (length < 2) return false;
    const std::size_t count = data[0];
    std::size_t at = 2;
    for (std::size_t i = 0; i < count; ++i) {
      if (at >= length) return false;
      std::size_t size = data[at++];
      if (size == 0xFF) {
        if (at + 2 > length) return false;
        size = static_cast<std::size_t>(data[at]) << 8 | data[at + 1];
        at += 2;
      } else if (size > 245) {
        return false;
      }
      if (at + size > length) return false;
      out.emplace_back(reinterpret_cast<const char*>(data + at), size);
      at += size;
    }
    return at == length;
  }

  std::string user_;
  std::string password_;
  std::string clientNonce_;
  std::string serverNonce_;
  std::string out_;
  std::string cookie_;
  bool connectSent_ = false;
  unsigned nonceCounter_ = 0;
};

}  // namespace ORVEX::testing
