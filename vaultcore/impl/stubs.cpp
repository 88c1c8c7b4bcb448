// The entries of the TLS, certificate-store, store-and-forward,
// distinguished-name and key-store families that nothing here calls (the
// ones the TLS code uses are in tls_connections.cpp, pse.cpp and
// certificate_names.cpp). They exist so that the library offers its whole
// table; each fails with VC_E_NOT_SUPPORTED and says so in the thread's last
// error. They take no arguments: nobody calls them.
#include "vaultcore/impl/library_state.h"
#include "vaultcore/impl/variant.h"

#define VAULTCORE_STUB(name)                                                                 \
  VC_EXPORT std::int32_t name() {                                                            \
    return vaultcore::impl::fail(#name, vaultcore::VC_E_NOT_SUPPORTED, "not supported yet"); \
  }

// clang-format off
VAULTCORE_STUB(tessancr_keyfile_exists)
VAULTCORE_STUB(tessancr_keyfile_create)
VAULTCORE_STUB(tessancr_keyfile_remove)
VAULTCORE_STUB(tessancr_keyfile_list)
VAULTCORE_STUB(tessanssl_ctx_set_truststore)
VAULTCORE_STUB(tessanssl_ctx_get_certificate_store)
VAULTCORE_STUB(tessanssl_ctx_get_error)
VAULTCORE_STUB(tessanssl_vhost_remove)
VAULTCORE_STUB(tessanssl_get_error)
VAULTCORE_STUB(tessanssl_error_string)
VAULTCORE_STUB(tessanssl_conn_pending)
VAULTCORE_STUB(tessanssl_conn_get_peer_chain)
VAULTCORE_STUB(tessanssl_conn_set_session)
VAULTCORE_STUB(tessanssl_conn_get_alpn)
VAULTCORE_STUB(tessanssl_conn_set_alpn)
VAULTCORE_STUB(tessanssl_conn_renegotiate)
VAULTCORE_STUB(tessanssl_conn_set_timeout)
VAULTCORE_STUB(tessanssl_mem_reset)
VAULTCORE_STUB(tessanssl_mem_set_eof)
VAULTCORE_STUB(tessansecu_cert_list_new)
VAULTCORE_STUB(tessansecu_cert_list_free)
VAULTCORE_STUB(tessansecu_cert_list_count)
VAULTCORE_STUB(tessansecu_decode_cert_text)
VAULTCORE_STUB(tessanssf_profile_get_cert)
VAULTCORE_STUB(tessanssf_profile_set_cert)
VAULTCORE_STUB(tessanssf_profile_list)
VAULTCORE_STUB(tessanssf_profile_change_pin)
VAULTCORE_STUB(tessanssf_cert_get_subject)
VAULTCORE_STUB(tessanssf_cert_get_issuer)
VAULTCORE_STUB(tessanssf_cert_get_serial)
VAULTCORE_STUB(tessanssf_sign_digest)
VAULTCORE_STUB(tessanssf_verify_digest)
VAULTCORE_STUB(tessanssf_digest_init)
VAULTCORE_STUB(tessanssf_digest_update)
VAULTCORE_STUB(tessanssf_digest_final)
VAULTCORE_STUB(tessanssf_envelope_seal)
VAULTCORE_STUB(tessanssf_envelope_open)
VAULTCORE_STUB(tessanssf_get_last_error)
VAULTCORE_STUB(tessanssf_request_import)
VAULTCORE_STUB(tessanssf_pin_set)
VAULTCORE_STUB(tessanssf_pin_clear)
VAULTCORE_STUB(tessanssf_trust_add)
VAULTCORE_STUB(tessanssf_trust_remove)
VAULTCORE_STUB(tessanssf_trust_list)
VAULTCORE_STUB(tessansecu_dn_parse)
VAULTCORE_STUB(tessansecu_dn_free)
VAULTCORE_STUB(tessansecu_dn_to_string)
VAULTCORE_STUB(tessansecu_dn_compare)
// clang-format on
