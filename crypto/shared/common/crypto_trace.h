// The trace topics of the crypto and authentication code (basis trace
// topics, basisclient/diagnose/trace_topic.h).
//
// Six process-wide topics, each initialised and registered under its name
// before main and destroyed at exit; every topic starts at level 0 (Fatal)
// until the trace settings change it. Trace sites write through
// DIAGNOSE_TRACE (basisclient/diagnose/trace_stream.h).
#pragma once

#include "basisclient/diagnose/trace_topic.h"

// "Authentication": the logon methods.
extern Diagnose::TraceTopic TRACE_AUTHENTICATION;
// "AuthenticationCodec": the authentication token codec.
extern Diagnose::TraceTopic TRACE_AUTHENTICATION_CODEC;
// "Crypto": all crypto, configuration and TLS code.
extern Diagnose::TraceTopic TRACE_CRYPTO;
// "CryptoKVLT": the secure store.
extern Diagnose::TraceTopic TRACE_CRYPTO_KVLT;
// "CryptoSSLPacket": the record-level entries of the TLS engines.
extern Diagnose::TraceTopic TRACE_CRYPTO_SSL_PACKET;
// "Vaultcore": the outside cryptographic library's own trace.
extern Diagnose::TraceTopic TRACE_VCX;
