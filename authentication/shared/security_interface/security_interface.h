// Authentication::Security: the security package interface the Kerberos
// provider runs on, a small interface of our own in the manner of a
// security support provider: a table of functions over handles, each
// answering a 32-bit status. The table is loaded at run time
// (security_interface_source.h); this platform's table runs on the
// system's GSS-API (MIT Kerberos, gssapi_security_interface.cpp), tests
// install a scripted one (testing/scripted_security_interface.h).
//
// Rules every table keeps:
// * Handles are two pointer-sized words, both zero for none. A function
//   that makes a handle writes it only on success.
// * Blocks a function hands out (package lists, package information,
//   credential names) are released with free_buffer; a token the caller
//   receives is written into the caller's buffer, never larger than its
//   size.
// * Token bytes, keys and tickets never reach a status text.
// * The functions may be called from any thread; each handle belongs to
//   one thread at a time.
//
// The library authentication_security_interface (authentication/shared/security_interface/) holds
// the security package interface of our own that the Kerberos provider runs on (a table of
// functions over credential and context handles with 32-bit statuses and their texts), loaded at
// run time: over the system's GSS-API (MIT Kerberos libgssapi_krb5.so.2, opened by the absolute
// path the build finds, never linked), or a test's scripted table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Authentication::Security {

using Status = std::uint32_t;

// Statuses. Success codes have the top bit clear.
namespace status {
inline constexpr Status ok = 0;
inline constexpr Status continue_needed = 0x00090312;  // send the token, expect another
inline constexpr Status invalid_handle = 0x80090301;
inline constexpr Status target_unknown = 0x80090303;  // no such service principal
inline constexpr Status internal_error = 0x80090304;
inline constexpr Status package_not_found = 0x80090305;
inline constexpr Status invalid_token = 0x80090308;
inline constexpr Status logon_denied = 0x8009030C;
inline constexpr Status no_credentials = 0x8009030E;       // no ticket of the user
inline constexpr Status credentials_expired = 0x80090317;  // the user's ticket has run out
inline constexpr Status buffer_too_small = 0x80090321;
}  // namespace status

// The one package name this system asks for.
inline constexpr const char* kKerberosPackage = "Kerberos";

struct Handle {
  std::uintptr_t lower = 0;
  std::uintptr_t upper = 0;
  bool empty() const noexcept { return lower == 0 && upper == 0; }
};

struct PackageInfo {
  const char* name;
  std::uint32_t maxToken;  // the largest token a context step writes
};

// Credential use: only outbound credentials (the client's) are made.
inline constexpr std::uint32_t kCredentialOutbound = 2;
// The attribute of query_credential_attributes: the principal's name.
inline constexpr std::uint32_t kCredentialAttributeNames = 1;
// The attribute of query_context_attributes: the context's flags.
inline constexpr std::uint32_t kContextAttributeFlags = 14;

// Request flags of initialize_context.
namespace request {
inline constexpr std::uint32_t delegate = 0x1;
inline constexpr std::uint32_t mutual_auth = 0x2;
inline constexpr std::uint32_t replay_detect = 0x4;
inline constexpr std::uint32_t sequence_detect = 0x8;
inline constexpr std::uint32_t confidentiality = 0x10;
inline constexpr std::uint32_t connection = 0x800;
inline constexpr std::uint32_t integrity = 0x10000;
}  // namespace request

// One token buffer: `size` is the capacity on input and the bytes written
// on output.
struct TokenBuffer {
  void* data;
  std::uint32_t size;
};

struct FunctionTable {
  // The packages offered, `count` of them in a block for free_buffer.
  Status (*enumerate_packages)(std::uint32_t* count, PackageInfo** packages);
  Status (*free_buffer)(void* block);
  // A credential of `principal` (null: the logged-on user's default).
  Status (*acquire_credentials)(const char* principal, const char* package, std::uint32_t use,
                                Handle* credential, std::uint64_t* expiry);
  Status (*free_credentials)(Handle* credential);
  // With kCredentialAttributeNames: `*buffer` receives a NUL-terminated
  // principal name in a block for free_buffer.
  Status (*query_credential_attributes)(Handle* credential, std::uint32_t attribute, char** buffer);
  // One initiator step: `context` null on the first call; `input` null
  // when there is none; `output->size` is the bytes written.
  Status (*initialize_context)(Handle* credential, Handle* context, const char* target,
                               std::uint32_t flags, const TokenBuffer* input, Handle* newContext,
                               TokenBuffer* output, std::uint32_t* attributes,
                               std::uint64_t* expiry);
  Status (*delete_context)(Handle* context);
  // `*info` in a block for free_buffer.
  Status (*query_package_info)(const char* package, PackageInfo** info);
  // With kContextAttributeFlags: the flags granted.
  Status (*query_context_attributes)(Handle* context, std::uint32_t attribute,
                                     std::uint32_t* flags);
  // Writes the text of `status` (NUL-terminated, cut to `size`) and gives
  // its length; 0 for a status the table has no text for.
  std::size_t (*status_text)(Status status, char* text, std::size_t size);
};

}  // namespace Authentication::Security
