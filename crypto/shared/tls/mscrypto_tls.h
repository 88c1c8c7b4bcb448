// The TLS context and engine of the Windows-style provider
// (Crypto::SSL::MSCrypto). On this platform they run on OpenSSL's TLS
// directly, with the operating system's trust store (the "ROOT" system
// store, mscrypto_system_store.h) for the peer's chain.
//
// Rules they keep:
// * TLS 1.2 is the lowest version offered.
// * The peer's chain is verified, and the server's name checked
//   (host_name_check.h), unless the configuration's verification flag is
//   off; the name "*" skips the name check alone.
// * An engine's records go through two memory pipes; it never touches the
//   network. Its output buffer holds everything the pipe has to send after a
//   step (a long certificate flight leaves in one piece).
// * The context is only read after initialize; engines belong to one
//   connection each.
#pragma once

#include <openssl/ssl.h>

#include "crypto/shared/common/buffer.h"
#include "crypto/shared/ssl/context.h"
#include "crypto/shared/ssl/engine.h"
#include "crypto/shared/x509/certificate_store.h"

namespace Crypto::SSL::MSCrypto {

class Context final : public SSL::Context {
 public:
  // Chooses the system store by the key store name of `type`.
  Context(Configuration& configuration, ContextType type, zqtc::allocator& a);
  ~Context() override;

  // ErrorMSCryptoAPINotAvailable without the provider's table;
  // ErrorSSLCreateContext when OpenSSL refuses the settings.
  void initialize() override;
  // Role 0 or 1; an empty handle for any other role.
  zqtc::smartptr_handle<Engine> createEngine(std::int32_t role, zqtc::allocator& a) override;
  Provider::Type getProviderType() const noexcept override { return Provider::Type::MSCrypto; }
  void getCertificateStore(zqtc::smartptr_handle<X509::CertificateStore>& store) override {
    store = keyStore_;
  }

  SSL_CTX* native() const noexcept { return native_; }

 private:
  X509::CertificateStore::Handle keyStore_;
  SSL_CTX* native_ = nullptr;  // owned
};

class Engine final : public SSL::Engine {
 public:
  // Raises ErrorSSLCreateEngine when OpenSSL cannot make the connection.
  Engine(Context& context, std::int32_t role, zqtc::allocator& a);
  ~Engine() override;

  HandshakeStatus getHandshakeStatus() const noexcept override { return status_; }
  std::size_t getMaxRecordSize() const noexcept override { return 16384; }
  Context::Handle getContext() const override { return Context::Handle(context_.get()); }
  // Made once for each certificate the peer presented: the host-name
  // check and the connection's information ask for it in turn.
  X509::Certificate::Handle getPeerCertificate() const override;
  bool getCipherSuite(zqtc::string& name) const override;
  std::int32_t getRole() const noexcept override { return role_; }
  // Replaces `text` with the last failure's text, then forgets it.
  void getLastErrorText(zqtc::string& text) const override;
  void shutdown(const std::uint8_t*& output, std::size_t& outputLength) override;
  bool getSNIMatch(zqtc::string& name) const override;
  bool getProtocolVersion(std::int32_t& version) const override;

  HandshakeStatus evaluate(const std::uint8_t* input, std::size_t inputLength,
                           const std::uint8_t*& output, std::size_t& outputLength) override;
  HandshakeStatus encrypt(const std::uint8_t* input, std::size_t inputLength,
                          const std::uint8_t*& output, std::size_t& outputLength) override;
  HandshakeStatus decrypt(const std::uint8_t* input, std::size_t inputLength,
                          const std::uint8_t*& output, std::size_t& outputLength) override;
  // The records go straight into `sink`: OpenSSL writes them there.
  HandshakeStatus encryptInto(const std::uint8_t* input, std::size_t inputLength, Buffer& sink,
                              std::size_t& consumed) override;

 private:
  // The records written since the call began (in the output buffer).
  void drainOutput(const std::uint8_t*& output, std::size_t& outputLength);
  // Feeds `input` into the input pipe whole.
  bool feed(const std::uint8_t* input, std::size_t length);
  // OpenSSL's queued errors as text into the last error text.
  void takeErrorText(const char* what);

  zqtc::smartptr_handle<Context> context_;
  std::int32_t role_;
  HandshakeStatus status_ = INITIAL;
  ::SSL* ssl_ = nullptr;     // owned
  BIO* input_ = nullptr;     // owned by ssl_
  BIO* output_ = nullptr;    // owned by ssl_: a sink into out_ (impl/sink_bio.h)
  DynamicBuffer out_;        // records to send, emptied as each call begins
  DynamicBuffer plain_;      // decrypted application data
  mutable zqtc::string lastError_;
  // The peer's certificate last made, and OpenSSL's certificate it was
  // made of (a reference of ours, so that its address names no other).
  mutable X509::Certificate::Handle peer_;
  mutable ::X509* peerMadeOf_ = nullptr;
};

// The maker of the provider's contexts (ssl/context_factory.h).
SSL::Context* makeContext(Configuration& configuration, ContextType type, zqtc::allocator& a);

}  // namespace Crypto::SSL::MSCrypto
