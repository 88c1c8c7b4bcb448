// The TLS context and engine of the Vaultcore provider
// (Crypto::SSL::Vaultcore), through the outside library's TLS entries.
//
// Rules they keep:
// * The context's key store is a PSE file, or an in-memory store made from
//   the PEM text of the key or trust store setting; a client that verifies
//   nothing and has no readable PSE runs on an empty in-memory store.
// * TLS 1.2 is the lowest version offered; the configuration's range only
//   narrows it from above.
// * The engine's records go through the library's two memory pipes; after
//   each step everything the output pipe holds leaves in one output (a long
//   certificate flight is never cut into steps the filter cannot drive).
// * A client that verifies checks the server's chain (the library) and its
//   host name (host_name_check.h) before the handshake counts as finished.
#pragma once

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/ssl/context.h"
#include "crypto/shared/ssl/engine.h"
#include "crypto/shared/tls/vaultcore_pse_store.h"
#include "vaultcore/vaultcore_api.h"

namespace Crypto::Provider {
class VaultcoreLib;
}

namespace Crypto::SSL::Vaultcore {

class Context final : public SSL::Context {
 public:
  // Chooses the key store from the configuration; "Feature not supported:
  // System PKI not possible with OpenSSL" for SYSTEMPKI.
  Context(Configuration& configuration, ContextType type, zqtc::allocator& a);
  // With the given key store (null: chosen as above).
  Context(Configuration& configuration, ContextType type,
          const X509::CertificateStore::Handle& keyStore, zqtc::allocator& a);
  ~Context() override;

  void initialize() override;
  zqtc::smartptr_handle<Engine> createEngine(std::int32_t role, zqtc::allocator& a) override;
  Provider::Type getProviderType() const noexcept override { return Provider::Type::Vaultcore; }
  void getCertificateStore(zqtc::smartptr_handle<X509::CertificateStore>& store) override {
    store = keyStore_;
  }
  // Appends "SSL error [<code>]: <the library's text of its last failure,
  // line feeds as commas, at most 1023 bytes>, General error: <the fixed
  // text of the code>" and clears the library's last error; returns the
  // code.
  std::int32_t appendLibraryError(zqtc::string& text) const;
  void getLastErrorText(zqtc::string& text) const override;

  const Provider::VaultcoreLib& getLibrary() const;
  vaultcore::VcTlsContext* native() const noexcept { return native_; }

 private:
  void chooseKeyStore();
  // Frees the library context and raises ErrorSSLCreateContext "Error in
  // api.<call> - <library error text>", traced at `level`.
  [[noreturn]] void fail(const char* call,
                         std::int8_t level = Diagnose::TraceTopic::Error);

  const Provider::VaultcoreLib& library_;
  X509::CertificateStore::Handle keyStore_;
  vaultcore::VcTlsContext* native_ = nullptr;  // owned
};

class Engine final : public SSL::Engine {
 public:
  Engine(Context& context, std::int32_t role, zqtc::allocator& a);
  ~Engine() override;

  HandshakeStatus getHandshakeStatus() const noexcept override { return status_; }
  std::size_t getMaxRecordSize() const noexcept override { return 16384; }
  Context::Handle getContext() const override { return Context::Handle(context_.get()); }
  X509::Certificate::Handle getPeerCertificate() const override;
  bool getCipherSuite(zqtc::string& name) const override;
  std::int32_t getRole() const noexcept override { return role_; }
  // The context's error text; keeps the library's code of it.
  void getLastErrorText(zqtc::string& text) const override;
  // The library's code as of the last getLastErrorText (1 before any).
  std::int32_t lastErrorCode() const noexcept { return lastErrorCode_; }
  // Whether `code` is one of the library's codes of a failed certificate
  // check.
  static bool isCertificateFailure(std::int32_t code) noexcept;
  void shutdown(const std::uint8_t*& output, std::size_t& outputLength) override;
  bool getSNIMatch(zqtc::string& name) const override;
  bool getProtocolVersion(std::int32_t& version) const override;

  HandshakeStatus evaluate(const std::uint8_t* input, std::size_t inputLength,
                           const std::uint8_t*& output, std::size_t& outputLength) override;
  HandshakeStatus encrypt(const std::uint8_t* input, std::size_t inputLength,
                          const std::uint8_t*& output, std::size_t& outputLength) override;
  HandshakeStatus decrypt(const std::uint8_t* input, std::size_t inputLength,
                          const std::uint8_t*& output, std::size_t& outputLength) override;
  // The records go into `sink` directly (tessanssl_conn_write_into).
  HandshakeStatus encryptInto(const std::uint8_t* input, std::size_t inputLength, Buffer& sink,
                              std::size_t& consumed) override;

 private:
  bool feed(const std::uint8_t* input, std::size_t length);
  // "Initiator" or "Acceptor", as the traces name the side.
  const char* side() const noexcept;
  // At info level of TRACE_CRYPTO: the own certificate as a handshake
  // starts (`message` null), the peer's as it ends with `message`.
  void traceHandshake(const char* message) const;
  void drainOutput(const std::uint8_t*& output, std::size_t& outputLength);
  // What a record read or write that gave `result` means.
  HandshakeStatus checkLastIO(std::int32_t code, const char* function, std::int32_t result,
                              const std::uint8_t*& output, std::size_t& outputLength);

  zqtc::smartptr_handle<Context> context_;
  const Provider::VaultcoreLib& library_;
  std::int32_t role_;
  HandshakeStatus status_ = INITIAL;
  mutable std::int32_t lastErrorCode_ = 1;
  vaultcore::VcTlsConnection* connection_ = nullptr;  // owned
  vaultcore::VcMemPipe* input_ = nullptr;             // owned
  vaultcore::VcMemPipe* output_ = nullptr;            // owned
  DynamicBuffer out_;
  DynamicBuffer plain_;
};

SSL::Context* makeContext(Configuration& configuration, ContextType type, zqtc::allocator& a);

}  // namespace Crypto::SSL::Vaultcore
