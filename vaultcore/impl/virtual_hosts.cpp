// The server-name virtual hosts: contexts chosen by the name a client asks
// for (compared without regard to ASCII case), installed in a default
// context as its server-name callback.
#include <openssl/ssl.h>

#include <new>
#include <string>

#include "vaultcore/impl/library_state.h"
#include "vaultcore/impl/tls_objects.h"

using namespace vaultcore;
using namespace vaultcore::impl;

namespace {

bool sameName(const std::string& a, const char* b) noexcept {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return i == a.size() && b[i] == '\0';
}

int chooseHost(SSL* ssl, int*, void* argument) {
  const auto* vhosts = static_cast<const VcVhosts*>(argument);
  auto* connection = checkedTls(static_cast<VcTlsConnection*>(SSL_get_app_data(ssl)));
  std::int32_t ignored = VC_SNI_OFF;
  std::int32_t& match = connection != nullptr ? connection->sniMatch : ignored;
  if (checkedTls(vhosts) == nullptr) return SSL_TLSEXT_ERR_OK;
  const char* asked = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
  if (asked == nullptr || *asked == '\0') {
    match = VC_SNI_NO_NAME;
    return SSL_TLSEXT_ERR_OK;
  }
  for (const VcVhosts::Host& host : vhosts->hosts) {
    for (const std::string& name : host.names) {
      if (sameName(name, asked)) {
        SSL_set_SSL_CTX(ssl, host.native);
        match = VC_SNI_MATCH;
        return SSL_TLSEXT_ERR_OK;
      }
    }
  }
  match = VC_SNI_DEFAULT;
  return SSL_TLSEXT_ERR_OK;  // the default context answers
}

}  // namespace

VC_EXPORT std::int32_t tessanssl_vhost_new(VcVhosts** vhosts) {
  if (vhosts == nullptr) return fail("tessanssl_vhost_new", VC_E_INVALID_ARGUMENT, "no out parameter");
  *vhosts = new (std::nothrow) VcVhosts;
  return *vhosts != nullptr ? VC_OK : fail("tessanssl_vhost_new", VC_E_NOMEM, "out of memory");
}

VC_EXPORT void tessanssl_vhost_free(VcVhosts* vhosts) {
  if (checkedTls(vhosts) == nullptr) return;
  for (VcVhosts::Host& host : vhosts->hosts) SSL_CTX_free(host.native);
  vhosts->marker = 0;
  delete vhosts;
}

VC_EXPORT std::int32_t tessanssl_vhost_set_name(VcTlsContext* context, const char* name,
                                                std::uint32_t length) {
  if (checkedTls(context) == nullptr || name == nullptr || length == 0 || length > 255) {
    return fail("tessanssl_vhost_set_name", VC_E_INVALID_ARGUMENT, "no context or no name");
  }
  try {
    context->names.emplace_back(name, length);
  } catch (...) {
    return fail("tessanssl_vhost_set_name", VC_E_NOMEM, "out of memory");
  }
  return VC_OK;
}

VC_EXPORT std::int32_t tessanssl_vhost_add(VcVhosts* vhosts, VcTlsContext* context) {
  if (checkedTls(vhosts) == nullptr || checkedTls(context) == nullptr) {
    return fail("tessanssl_vhost_add", VC_E_INVALID_ARGUMENT, "no virtual hosts or no context");
  }
  try {
    vhosts->hosts.push_back(VcVhosts::Host{context->native, context->names});
  } catch (...) {
    return fail("tessanssl_vhost_add", VC_E_NOMEM, "out of memory");
  }
  SSL_CTX_up_ref(context->native);
  return VC_OK;
}

VC_EXPORT std::int32_t tessanssl_ctx_set_sni_callback(VcTlsContext* context, VcVhosts* vhosts) {
  if (checkedTls(context) == nullptr || checkedTls(vhosts) == nullptr) {
    return fail("tessanssl_ctx_set_sni_callback", VC_E_INVALID_ARGUMENT,
                "no context or no virtual hosts");
  }
  SSL_CTX_callback_ctrl(context->native, SSL_CTRL_SET_TLSEXT_SERVERNAME_CB,
                        reinterpret_cast<void (*)()>(chooseHost));
  SSL_CTX_ctrl(context->native, SSL_CTRL_SET_TLSEXT_SERVERNAME_ARG, 0, vhosts);
  return VC_OK;
}
