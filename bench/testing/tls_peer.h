// Bench support: the server side of TLS for the in-process peers, on
// OpenSSL directly: a context with the test set's certificate for
// db.calder.test (crypto/shared/tls/testing/certificate_files.h) and a
// connection of a LoopbackPeer's socket with the same calls as the plain
// PeerConnection (read, readPacket, write, waitForClose). The client side
// trusts the set's CA through the options of tlsClientOptions.
#pragma once

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crypto/shared/tls/testing/certificate_files.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"

namespace ORVEX::testing {

// The server context, made once; null when the certificates could not be
// made.
inline SSL_CTX* tlsPeerContext() {
  static SSL_CTX* context = [] {
    const Crypto::testing::CertificateFiles& f = Crypto::testing::CertificateFiles::get();
    if (!f.ok()) return static_cast<SSL_CTX*>(nullptr);
    SSL_CTX* made = SSL_CTX_new(TLS_server_method());
    if (made == nullptr || SSL_CTX_use_certificate_chain_file(made, f.chain("good").c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(made, f.key("good").c_str(), SSL_FILETYPE_PEM) != 1) {
      SSL_CTX_free(made);
      return static_cast<SSL_CTX*>(nullptr);
    }
    return made;
  }();
  return context;
}

// The connect properties (name, value) that make a client verify the
// peer of tlsPeerContext: with the Windows-style provider through the
// system trust store, which SSL_CERT_FILE points at the CA; with Vaultcore
// through the CA as PEM text.
inline std::vector<std::pair<std::string, std::string>> tlsClientOptions(bool vaultcore) {
  const Crypto::testing::CertificateFiles& f = Crypto::testing::CertificateFiles::get();
  setenv("SSL_CERT_FILE", f.pem("ca").c_str(), 1);
  std::vector<std::pair<std::string, std::string>> options = {
      {"ENCRYPT", "TRUE"}, {"sslHostNameInCertificate", "db.calder.test"}};
  if (vaultcore) {
    options.emplace_back("sslCryptoProvider", "vaultcore");
    options.emplace_back("sslTrustStore", Crypto::testing::CertificateFiles::text(f.pem("ca")));
  } else {
    options.emplace_back("sslCryptoProvider", "mscrypto");
  }
  return options;
}

class TlsPeerConnection {
 public:
  // Runs the server handshake on the connection's socket.
  explicit TlsPeerConnection(PeerConnection& plain) : plain_(plain) {
    // Each record of a flight is a write of its own: none waits for the
    // acknowledgement of the one before.
    const int on = 1;
    setsockopt(plain.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ssl_ = SSL_new(tlsPeerContext());
    if (ssl_ == nullptr || SSL_set_fd(ssl_, plain.fd()) != 1 || SSL_accept(ssl_) != 1) {
      ERR_clear_error();
      SSL_free(ssl_);
      ssl_ = nullptr;
    }
  }
  ~TlsPeerConnection() { SSL_free(ssl_); }
  TlsPeerConnection(const TlsPeerConnection&) = delete;
  TlsPeerConnection& operator=(const TlsPeerConnection&) = delete;

  bool established() const { return ssl_ != nullptr; }
  PeerBytes read(std::size_t n, std::chrono::milliseconds = std::chrono::seconds(10)) {
    PeerBytes out(n);
    std::size_t got = 0;
    while (ssl_ != nullptr && got < n) {
      const int r = SSL_read(ssl_, out.data() + got, static_cast<int>(n - got));
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    out.resize(got);
    return out;
  }
  PeerBytes readPacket() {
    PeerBytes header = read(32);
    if (header.size() < 32) return header;
    std::uint32_t varpart = 0;
    std::memcpy(&varpart, header.data() + 12, 4);
    const PeerBytes body = read(varpart);
    header.insert(header.end(), body.begin(), body.end());
    return header;
  }
  void write(const PeerBytes& bytes) {
    if (ssl_ != nullptr && !bytes.empty()) {
      (void)SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
    }
  }
  void waitForClose(std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    std::uint8_t byte;
    while (ssl_ != nullptr && SSL_read(ssl_, &byte, 1) > 0) {
    }
    plain_.waitForClose(bound);
  }

 private:
  PeerConnection& plain_;
  SSL* ssl_ = nullptr;
};

}  // namespace ORVEX::testing
