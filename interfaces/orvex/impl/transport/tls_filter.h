// The TLS filter the socket channel puts on its socket when ENCRYPT or
// sslDatabaseReplication asks for it: a raw stream over the socket whose
// connect runs the client handshake (role initiator) with a context of the
// given type from the crypto configuration the channel built.
//
// The filter itself belongs to the TLS layer (orvex_tls), which installs
// its factory here before main in every program that links it; in a
// program without that layer the factory in use raises zqtc::runtime_error
// "TLS is not available in this build; the connect property $property$
// asks for it", so that a connection that asks for TLS never goes on in the
// clear.
#pragma once

#include "crypto/shared/configuration/configuration.h"
#include "crypto/shared/ssl/context_type.h"
#include "interfaces/orvex/impl/transport/raw_stream.h"
#include "zqt/base/allocated_ptr.h"

namespace ORVEX {

class TlsFilterFactory {
 public:
  virtual ~TlsFilterFactory() = default;

  // A TLS filter (client role) on `stream`, which outlives it, keeping a
  // reference to `configuration`; on `allocator`. `property` names the
  // connect property that asked for TLS.
  virtual zqtc::allocated_ptr<Communication::Raw::Stream> createClientFilter(
      Communication::Raw::Stream& stream, Crypto::SSL::ContextType type,
      const Crypto::Configuration::Handle& configuration, zqtc::allocator& allocator,
      const char* property) = 0;
};

// The factory in use; the one that raises until another is installed.
TlsFilterFactory& tlsFilterFactory() noexcept;
// Installs `factory` (null: the one that raises) and returns the previous.
TlsFilterFactory* installTlsFilterFactory(TlsFilterFactory* factory) noexcept;

}  // namespace ORVEX
