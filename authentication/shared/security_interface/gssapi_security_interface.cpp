// The security package interface over the system's GSS-API (MIT Kerberos),
// loaded at run time: the library is opened by the absolute path the build
// names (CALDER_GSSAPI_LIBRARY) and never linked. Only its types and
// constants come from its headers.
//
// How the table maps onto GSS-API:
//   | table function              | GSS-API                                       |
//   |-----------------------------|-----------------------------------------------|
//   | enumerate_packages          | gss_indicate_mechs: "Kerberos" when Kerberos 5 is there |
//   | acquire_credentials         | gss_import_name, gss_acquire_cred (initiate)  |
//   | query_credential_attributes | gss_inquire_cred, gss_display_name            |
//   | initialize_context          | gss_import_name, gss_init_sec_context         |
//   | query_context_attributes    | gss_inquire_context (the flags)               |
//   | delete_context, free_credentials | gss_delete_sec_context, gss_release_cred |
// A credential handle holds the gss_cred_id_t, a context handle the
// gss_ctx_id_t, in their lower word. A failing GSS-API call is reported as
// the status of its routine error (a Kerberos error of the KDC refines a
// general failure), and the GSS-API's own text of the failure is kept for
// the calling thread, so that status_text can add it.
#include <gssapi/gssapi.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "authentication/shared/security_interface/security_interface_source.h"
#include "authentication/shared/security_interface/security_status_text.h"
#include "platform/dynamic_library.h"

namespace Authentication::Security {

namespace {

// Kerberos 5, 1.2.840.113554.1.2.2, and its principal name type.
unsigned char kKerberos5Bytes[] = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x12, 0x01, 0x02, 0x02};
unsigned char kPrincipalNameBytes[] = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x12, 0x01, 0x02, 0x02, 0x01};
gss_OID_desc kKerberos5 = {sizeof kKerberos5Bytes, kKerberos5Bytes};
gss_OID_desc kPrincipalName = {sizeof kPrincipalNameBytes, kPrincipalNameBytes};

// Kerberos errors of the KDC that tell more than a general failure.
constexpr OM_uint32 kServerPrincipalUnknown = static_cast<OM_uint32>(-1765328377L);
constexpr OM_uint32 kTicketExpired = static_cast<OM_uint32>(-1765328352L);

constexpr std::uint32_t kMaxToken = 48000;

// The GSS-API functions, resolved at load.
struct GssApi {
  OM_uint32 (*indicate_mechs)(OM_uint32*, gss_OID_set*);
  OM_uint32 (*release_oid_set)(OM_uint32*, gss_OID_set*);
  OM_uint32 (*test_oid_set_member)(OM_uint32*, gss_const_OID, gss_OID_set, int*);
  OM_uint32 (*import_name)(OM_uint32*, gss_buffer_t, gss_const_OID, gss_name_t*);
  OM_uint32 (*release_name)(OM_uint32*, gss_name_t*);
  OM_uint32 (*display_name)(OM_uint32*, gss_const_name_t, gss_buffer_t, gss_OID*);
  OM_uint32 (*acquire_cred)(OM_uint32*, gss_const_name_t, OM_uint32, const gss_OID_set,
                            gss_cred_usage_t, gss_cred_id_t*, gss_OID_set*, OM_uint32*);
  OM_uint32 (*release_cred)(OM_uint32*, gss_cred_id_t*);
  OM_uint32 (*inquire_cred)(OM_uint32*, gss_const_cred_id_t, gss_name_t*, OM_uint32*,
                            gss_cred_usage_t*, gss_OID_set*);
  OM_uint32 (*init_sec_context)(OM_uint32*, gss_const_cred_id_t, gss_ctx_id_t*, gss_const_name_t,
                                gss_const_OID, OM_uint32, OM_uint32, gss_const_channel_bindings_t,
                                gss_const_buffer_t, gss_OID*, gss_buffer_t, OM_uint32*, OM_uint32*);
  OM_uint32 (*delete_sec_context)(OM_uint32*, gss_ctx_id_t*, gss_buffer_t);
  OM_uint32 (*inquire_context)(OM_uint32*, gss_const_ctx_id_t, gss_name_t*, gss_name_t*, OM_uint32*,
                               gss_OID*, OM_uint32*, int*, int*);
  OM_uint32 (*release_buffer)(OM_uint32*, gss_buffer_t);
  OM_uint32 (*display_status)(OM_uint32*, OM_uint32, int, gss_const_OID, OM_uint32*, gss_buffer_t);
};

GssApi gss{};
platform::dynamic_library library = nullptr;

// The GSS-API's text of the calling thread's last failure, and its status.
thread_local Status detailStatus = status::ok;
thread_local char detailText[256];

gss_OID_set_desc kKerberos5Set = {1, &kKerberos5};

void keepDetail(Status status, OM_uint32 major, OM_uint32 minor) {
  detailStatus = status;
  detailText[0] = '\0';
  OM_uint32 ignored = 0;
  OM_uint32 more = 0;
  gss_buffer_desc text = GSS_C_EMPTY_BUFFER;
  const bool mechanism = minor != 0;
  if (gss.display_status(&ignored, mechanism ? minor : major,
                         mechanism ? GSS_C_MECH_CODE : GSS_C_GSS_CODE, &kKerberos5, &more,
                         &text) == GSS_S_COMPLETE) {
    const std::size_t n = text.length < sizeof detailText - 1 ? text.length : sizeof detailText - 1;
    std::memcpy(detailText, text.value, n);
    detailText[n] = '\0';
    gss.release_buffer(&ignored, &text);
  }
}

Status failure(OM_uint32 major, OM_uint32 minor) {
  Status status = status::logon_denied;
  switch (GSS_ROUTINE_ERROR(major)) {
    case GSS_S_BAD_NAME:
    case GSS_S_BAD_NAMETYPE:
      status = status::target_unknown;
      break;
    case GSS_S_NO_CRED:
      status = status::no_credentials;
      break;
    case GSS_S_CREDENTIALS_EXPIRED:
    case GSS_S_CONTEXT_EXPIRED:
      status = status::credentials_expired;
      break;
    case GSS_S_DEFECTIVE_TOKEN:
    case GSS_S_BAD_SIG:
    case GSS_S_DUPLICATE_TOKEN:
    case GSS_S_OLD_TOKEN:
      status = status::invalid_token;
      break;
    case GSS_S_BAD_MECH:
      status = status::package_not_found;
      break;
    case GSS_S_NO_CONTEXT:
      status = status::invalid_handle;
      break;
    default:
      if (minor == kServerPrincipalUnknown) status = status::target_unknown;
      if (minor == kTicketExpired) status = status::credentials_expired;
      break;
  }
  keepDetail(status, major, minor);
  return status;
}

bool importPrincipal(const char* text, gss_name_t* name, Status* status) {
  gss_buffer_desc buffer = {std::strlen(text), const_cast<char*>(text)};
  OM_uint32 minor = 0;
  const OM_uint32 major = gss.import_name(&minor, &buffer, &kPrincipalName, name);
  if (GSS_ERROR(major)) {
    *status = failure(major, minor);
    return false;
  }
  return true;
}

Status enumeratePackages(std::uint32_t* count, PackageInfo** packages) {
  *count = 0;
  *packages = nullptr;
  OM_uint32 minor = 0;
  gss_OID_set mechanisms = GSS_C_NO_OID_SET;
  OM_uint32 major = gss.indicate_mechs(&minor, &mechanisms);
  if (GSS_ERROR(major)) return failure(major, minor);
  int present = 0;
  major = gss.test_oid_set_member(&minor, &kKerberos5, mechanisms, &present);
  gss.release_oid_set(&minor, &mechanisms);
  auto* list = static_cast<PackageInfo*>(std::malloc(sizeof(PackageInfo)));
  if (list == nullptr) return status::internal_error;
  *list = {kKerberosPackage, kMaxToken};
  *count = !GSS_ERROR(major) && present != 0 ? 1 : 0;
  *packages = list;
  return status::ok;
}

Status freeBuffer(void* block) {
  std::free(block);
  return status::ok;
}

Status acquireCredentials(const char* principal, const char* package, std::uint32_t use,
                          Handle* credential, std::uint64_t* expiry) {
  if (package == nullptr || std::strcmp(package, kKerberosPackage) != 0)
    return status::package_not_found;
  if (use != kCredentialOutbound) return status::internal_error;
  gss_name_t name = GSS_C_NO_NAME;
  Status status = status::ok;
  if (principal != nullptr && !importPrincipal(principal, &name, &status)) return status;
  OM_uint32 minor = 0;
  OM_uint32 lifetime = 0;
  gss_cred_id_t made = GSS_C_NO_CREDENTIAL;
  const OM_uint32 major = gss.acquire_cred(&minor, name, GSS_C_INDEFINITE, &kKerberos5Set,
                                           GSS_C_INITIATE, &made, nullptr, &lifetime);
  OM_uint32 ignored = 0;
  if (name != GSS_C_NO_NAME) gss.release_name(&ignored, &name);
  if (GSS_ERROR(major)) {
    // A credential handed out with the failure is not kept either.
    if (made != GSS_C_NO_CREDENTIAL) gss.release_cred(&ignored, &made);
    return failure(major, minor);
  }
  // A ticket that has run out is refused here, before anything asks it for
  // its name (which GSS-API would answer with a name it never frees).
  if (lifetime == 0) {
    gss.release_cred(&ignored, &made);
    return failure(GSS_S_CREDENTIALS_EXPIRED, 0);
  }
  credential->lower = reinterpret_cast<std::uintptr_t>(made);
  credential->upper = 0;
  if (expiry != nullptr) *expiry = lifetime;
  return status::ok;
}

Status freeCredentials(Handle* credential) {
  if (credential == nullptr || credential->empty()) return status::invalid_handle;
  auto held = reinterpret_cast<gss_cred_id_t>(credential->lower);
  OM_uint32 minor = 0;
  gss.release_cred(&minor, &held);
  *credential = Handle{};
  return status::ok;
}

Status queryCredentialAttributes(Handle* credential, std::uint32_t attribute, char** buffer) {
  *buffer = nullptr;
  if (attribute != kCredentialAttributeNames) return status::internal_error;
  if (credential == nullptr || credential->empty()) return status::invalid_handle;
  OM_uint32 minor = 0;
  gss_name_t name = GSS_C_NO_NAME;
  OM_uint32 major = gss.inquire_cred(&minor, reinterpret_cast<gss_cred_id_t>(credential->lower),
                                     &name, nullptr, nullptr, nullptr);
  if (GSS_ERROR(major)) {
    OM_uint32 ignored = 0;
    if (name != GSS_C_NO_NAME) gss.release_name(&ignored, &name);
    return failure(major, minor);
  }
  gss_buffer_desc text = GSS_C_EMPTY_BUFFER;
  major = gss.display_name(&minor, name, &text, nullptr);
  gss.release_name(&minor, &name);
  if (GSS_ERROR(major)) return failure(major, minor);
  auto* copy = static_cast<char*>(std::malloc(text.length + 1));
  if (copy != nullptr) {
    std::memcpy(copy, text.value, text.length);
    copy[text.length] = '\0';
  }
  gss.release_buffer(&minor, &text);
  if (copy == nullptr) return status::internal_error;
  *buffer = copy;
  return status::ok;
}

// The request flags of the table and their GSS-API flags.
constexpr std::pair<std::uint32_t, OM_uint32> kFlagPairs[] = {
    {request::delegate, GSS_C_DELEG_FLAG},       {request::mutual_auth, GSS_C_MUTUAL_FLAG},
    {request::replay_detect, GSS_C_REPLAY_FLAG}, {request::sequence_detect, GSS_C_SEQUENCE_FLAG},
    {request::confidentiality, GSS_C_CONF_FLAG}, {request::integrity, GSS_C_INTEG_FLAG},
};

OM_uint32 gssFlags(std::uint32_t flags) {
  OM_uint32 out = 0;
  for (const auto& [table, gssapi] : kFlagPairs) {
    if (flags & table) out |= gssapi;
  }
  return out;
}

// A connection-oriented context is all GSS-API makes.
std::uint32_t tableFlags(OM_uint32 flags) {
  std::uint32_t out = request::connection;
  for (const auto& [table, gssapi] : kFlagPairs) {
    if (flags & gssapi) out |= table;
  }
  return out;
}

// The token GSS-API wrote, copied into the caller's buffer and wiped in
// the library's.
Status handOut(gss_buffer_desc& produced, TokenBuffer* output) {
  OM_uint32 minor = 0;
  Status status = status::ok;
  if (produced.length > output->size) {
    status = status::buffer_too_small;
    output->size = 0;
  } else {
    if (produced.length != 0) std::memcpy(output->data, produced.value, produced.length);
    output->size = static_cast<std::uint32_t>(produced.length);
  }
  if (produced.value != nullptr) {
    volatile unsigned char* bytes = static_cast<unsigned char*>(produced.value);
    for (std::size_t i = 0; i < produced.length; ++i) bytes[i] = 0;
  }
  gss.release_buffer(&minor, &produced);
  return status;
}

Status initializeContext(Handle* credential, Handle* context, const char* target,
                         std::uint32_t flags, const TokenBuffer* input, Handle* newContext,
                         TokenBuffer* output, std::uint32_t* attributes, std::uint64_t* expiry) {
  if (credential == nullptr || credential->empty() || target == nullptr || output == nullptr)
    return status::invalid_handle;
  gss_name_t name = GSS_C_NO_NAME;
  Status status = status::ok;
  if (!importPrincipal(target, &name, &status)) return status;
  gss_ctx_id_t handle =
      context == nullptr ? GSS_C_NO_CONTEXT : reinterpret_cast<gss_ctx_id_t>(context->lower);
  gss_buffer_desc in = GSS_C_EMPTY_BUFFER;
  if (input != nullptr) in = {input->size, input->data};
  gss_buffer_desc produced = GSS_C_EMPTY_BUFFER;
  OM_uint32 minor = 0;
  OM_uint32 granted = 0;
  OM_uint32 lifetime = 0;
  const OM_uint32 major = gss.init_sec_context(
      &minor, reinterpret_cast<gss_cred_id_t>(credential->lower), &handle, name, &kKerberos5,
      gssFlags(flags), 0, GSS_C_NO_CHANNEL_BINDINGS, input == nullptr ? GSS_C_NO_BUFFER : &in,
      nullptr, &produced, &granted, &lifetime);
  OM_uint32 ignored = 0;
  gss.release_name(&ignored, &name);
  if (handle != GSS_C_NO_CONTEXT) {
    newContext->lower = reinterpret_cast<std::uintptr_t>(handle);
    newContext->upper = 0;
  }
  if (GSS_ERROR(major)) {
    output->size = 0;
    if (produced.value != nullptr) gss.release_buffer(&ignored, &produced);
    return failure(major, minor);
  }
  status = handOut(produced, output);
  if (status != status::ok) return status;
  if (attributes != nullptr) *attributes = tableFlags(granted);
  if (expiry != nullptr) *expiry = lifetime;
  return (major & GSS_S_CONTINUE_NEEDED) != 0 ? status::continue_needed : status::ok;
}

Status deleteContext(Handle* context) {
  if (context == nullptr || context->empty()) return status::invalid_handle;
  auto handle = reinterpret_cast<gss_ctx_id_t>(context->lower);
  OM_uint32 minor = 0;
  gss.delete_sec_context(&minor, &handle, GSS_C_NO_BUFFER);
  *context = Handle{};
  return status::ok;
}

Status queryPackageInfo(const char* package, PackageInfo** info) {
  *info = nullptr;
  if (package == nullptr || std::strcmp(package, kKerberosPackage) != 0)
    return status::package_not_found;
  auto* made = static_cast<PackageInfo*>(std::malloc(sizeof(PackageInfo)));
  if (made == nullptr) return status::internal_error;
  *made = {kKerberosPackage, kMaxToken};
  *info = made;
  return status::ok;
}

Status queryContextAttributes(Handle* context, std::uint32_t attribute, std::uint32_t* flags) {
  if (attribute != kContextAttributeFlags) return status::internal_error;
  if (context == nullptr || context->empty()) return status::invalid_handle;
  OM_uint32 minor = 0;
  OM_uint32 granted = 0;
  const OM_uint32 major =
      gss.inquire_context(&minor, reinterpret_cast<gss_ctx_id_t>(context->lower), nullptr, nullptr,
                          nullptr, nullptr, &granted, nullptr, nullptr);
  if (GSS_ERROR(major)) return failure(major, minor);
  *flags = tableFlags(granted);
  return status::ok;
}

std::size_t statusText(Status status, char* text, std::size_t size) {
  return composeStatusText(status, detailStatus == status ? detailText : nullptr, text, size);
}

const FunctionTable kTable = {
    &enumeratePackages,         &freeBuffer,        &acquireCredentials, &freeCredentials,
    &queryCredentialAttributes, &initializeContext, &deleteContext,      &queryPackageInfo,
    &queryContextAttributes,    &statusText};

template <class F>
bool resolve(F& slot, const char* name) {
  slot = reinterpret_cast<F>(platform::find_dynamic_symbol(library, name));
  return slot != nullptr;
}

const FunctionTable* load() {
  library = platform::open_dynamic_library(CALDER_GSSAPI_LIBRARY);
  if (library == nullptr) return nullptr;
  const bool all = resolve(gss.indicate_mechs, "gss_indicate_mechs") &&
                   resolve(gss.release_oid_set, "gss_release_oid_set") &&
                   resolve(gss.test_oid_set_member, "gss_test_oid_set_member") &&
                   resolve(gss.import_name, "gss_import_name") &&
                   resolve(gss.release_name, "gss_release_name") &&
                   resolve(gss.display_name, "gss_display_name") &&
                   resolve(gss.acquire_cred, "gss_acquire_cred") &&
                   resolve(gss.release_cred, "gss_release_cred") &&
                   resolve(gss.inquire_cred, "gss_inquire_cred") &&
                   resolve(gss.init_sec_context, "gss_init_sec_context") &&
                   resolve(gss.delete_sec_context, "gss_delete_sec_context") &&
                   resolve(gss.inquire_context, "gss_inquire_context") &&
                   resolve(gss.release_buffer, "gss_release_buffer") &&
                   resolve(gss.display_status, "gss_display_status");
  if (!all) {
    platform::close_dynamic_library(library);
    library = nullptr;
    return nullptr;
  }
  return &kTable;
}

void unload(const FunctionTable* table) {
  if (table == nullptr || library == nullptr) return;
  platform::close_dynamic_library(library);
  library = nullptr;
}

const InterfaceSource kGssapiSource = {&load, &unload};

}  // namespace

const InterfaceSource& gssapiInterfaceSource() noexcept { return kGssapiSource; }

}  // namespace Authentication::Security
