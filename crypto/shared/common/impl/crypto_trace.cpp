#include "crypto/shared/common/crypto_trace.h"

constinit Diagnose::TraceTopic TRACE_AUTHENTICATION(
    "Authentication", "Detailed information about authentication processes");
constinit Diagnose::TraceTopic TRACE_AUTHENTICATION_CODEC(
    "AuthenticationCodec", "Detailed information about authentication SQL codec");
constinit Diagnose::TraceTopic TRACE_CRYPTO("Crypto",
                                            "Detailed information about cryptographic processes");
constinit Diagnose::TraceTopic TRACE_CRYPTO_KVLT(
    "CryptoKVLT", "Detailed information about Secure Storage File System (KVLT)");
constinit Diagnose::TraceTopic TRACE_CRYPTO_SSL_PACKET("CryptoSSLPacket",
                                                       "Detailed information about SSL packets");
constinit Diagnose::TraceTopic TRACE_VCX(
    "Vaultcore", "Detailed information about the common cryptographic library");

namespace {

using Diagnose::TraceTopicInitializer;

const TraceTopicInitializer g_authenticationTopic(TRACE_AUTHENTICATION);
const TraceTopicInitializer g_authenticationCodecTopic(TRACE_AUTHENTICATION_CODEC);
const TraceTopicInitializer g_cryptoTopic(TRACE_CRYPTO);
const TraceTopicInitializer g_cryptoKvltTopic(TRACE_CRYPTO_KVLT);
const TraceTopicInitializer g_cryptoSslPacketTopic(TRACE_CRYPTO_SSL_PACKET);
const TraceTopicInitializer g_vcxTopic(TRACE_VCX);

}  // namespace
