// The objects of the GSS model that a provider makes: names, credentials
// and security contexts, each reference counted on the allocator it was
// made in (authentication_allocator.h) and held through handles. A context
// keeps its target name and its credential alive.
//
// Request flags of a context (the GSS bits): 1 delegation, 2 mutual
// authentication, 4 replay detection, 8 sequence detection,
// 16 confidentiality, 32 integrity. They start at 0; the creator sets them.
//
// The library authentication_gss (authentication/shared/gss/) holds the GSS object model of the
// Kerberos method: object identifiers, names, credentials, security contexts, the status-carrying
// errors, the provider interface and the process-wide manager of the one provider, and the security
// package provider with its names, credentials and contexts (uses
// authentication_security_interface).
#pragma once

#include <cstddef>
#include <cstdint>

#include "authentication/shared/gss/error.h"
#include "authentication/shared/gss/oid.h"
#include "crypto/shared/common/buffer.h"
#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/smartptr_handle.h"
#include "zqt/base/string.h"

namespace Authentication::GSS {

namespace ContextFlag {
inline constexpr std::uint32_t Delegation = 1;
inline constexpr std::uint32_t MutualAuthentication = 2;
inline constexpr std::uint32_t ReplayDetection = 4;
inline constexpr std::uint32_t SequenceDetection = 8;
inline constexpr std::uint32_t Confidentiality = 16;
inline constexpr std::uint32_t Integrity = 32;
}  // namespace ContextFlag

// Usage of a credential: only initiating credentials are made here.
inline constexpr std::int32_t kUsageInitiate = 1;
inline constexpr std::uint32_t kIndefiniteLifetime = 0xFFFFFFFF;

// A principal name: its characters and its name type (empty: none).
class Name : public zqtc::allocated_refcounted {
 public:
  explicit Name(zqtc::allocator& a) noexcept;
  ~Name() override;
  virtual void getNameString(zqtc::string& out) const;
  // `out` becomes the stored name type (empty when there is none).
  virtual void getNameType(Oid& out) const;

  bool isEmpty() const noexcept { return characters_.empty(); }
  const zqtc::string& characters() const noexcept { return characters_; }

 protected:
  void setCharacters(const char* text, std::size_t length) { characters_.assign(text, length); }
  void setNameType(const Oid& type) { type_ = type; }

 private:
  zqtc::string characters_;
  Oid type_;
};

class Credential : public zqtc::allocated_refcounted {
 public:
  using zqtc::allocated_refcounted::allocated_refcounted;
  // The principal the credential stands for; empty on failure.
  virtual zqtc::smartptr_handle<Name> getName(Error& error) = 0;
};

class Context : public zqtc::allocated_refcounted {
 public:
  // `mechanism` must outlive the context (its creator keeps it alive).
  Context(zqtc::allocator& a, const Oid& mechanism, const zqtc::smartptr_handle<Name>& target);

  // One initiator step: `input` of `inputLength` bytes (null or 0: none);
  // the token to send goes into `output` (emptied first). True on success.
  virtual bool initSecContext(const void* input, std::uint64_t inputLength,
                              Crypto::DynamicBuffer& output, Error& error) = 0;
  // Whether the last step completed the context.
  virtual bool isEstablished(Error& error) = 0;
  // The address of the backend's own context handle.
  virtual const void* getNativeHandle() const noexcept = 0;

  std::uint32_t getFlags() const noexcept { return flags_; }
  void setFlags(std::uint32_t flags) noexcept { flags_ = flags; }
  const Oid& getMechanism() const noexcept { return mechanism_; }
  const zqtc::smartptr_handle<Name>& getTargetName() const noexcept { return target_; }

 private:
  const Oid& mechanism_;
  zqtc::smartptr_handle<Name> target_;
  std::uint32_t flags_ = 0;
};

using NameHandle = zqtc::smartptr_handle<Name>;
using CredentialHandle = zqtc::smartptr_handle<Credential>;
using ContextHandle = zqtc::smartptr_handle<Context>;

}  // namespace Authentication::GSS
