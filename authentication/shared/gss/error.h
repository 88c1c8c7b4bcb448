// The status holders of the authentication code: Authentication::Error (a
// major and a minor status with a prefix) and Authentication::GSS::Error,
// which knows where its status came from (a security package status, a
// GSS status, or a text) and turns it into the text the user reads:
//
//   <prefix>Major: "<major text> [<major>]", minor: "<minor text> [<minor>]"
//
// A number is written unsigned, and when it is negative as a signed 32-bit
// value followed by "/" and the signed value (0x80090303 gives
// 2148074243/-2146893053). A security package status is reported as major
// 0xd0000 (a GSS failure, "Miscellaneous failure") with the status as the
// minor, whose text is the package's text of it. An error with both
// statuses 0 writes no text. No token, ticket or key is ever part of it.
// An error object belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "authentication/shared/gss/oid.h"
#include "zqt/base/allocator.h"
#include "zqt/base/smartptr_handle.h"
#include "zqt/base/string.h"

namespace Authentication {

class Error {
 public:
  explicit Error(zqtc::allocator& a);
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  virtual ~Error() = default;

  virtual std::uint32_t getMajorStatus() const noexcept { return major_; }
  virtual std::uint32_t getMinorStatus() const noexcept { return minor_; }
  virtual void getErrorPrefix(zqtc::string& out) const;
  // The status as a number text (see above), empty for 0.
  virtual void getMajorText(zqtc::string& out);
  virtual void getMinorText(zqtc::string& out);
  // With a non-zero status the composed text replaces `out`; otherwise
  // `out` stays as it was.
  virtual void getErrorText(zqtc::string& out);
  // When the authentication trace admits `level`: the prefix becomes
  // `text` and the error text is written as one entry of that level for
  // `file`:`line`. Otherwise nothing changes.
  virtual void traceError(std::int32_t level, const char* text, const char* file,
                          std::int32_t line);

  zqtc::allocator& getAllocator() const noexcept { return allocator_; }

 protected:
  // The composed text of the statuses with these texts.
  void compose(zqtc::string& out, const zqtc::string& majorText, const zqtc::string& minorText);
  void setStatuses(std::uint32_t major, std::uint32_t minor) noexcept {
    major_ = major;
    minor_ = minor;
  }
  void setPrefix(const char* prefix) { prefix_.assign(prefix); }

 private:
  std::uint32_t major_ = 0;
  std::uint32_t minor_ = 0;
  zqtc::allocator& allocator_;
  zqtc::string prefix_;
};

// The number text of a status (see above).
void appendStatusNumber(zqtc::string& out, std::uint32_t status);

namespace GSS {

class Provider;

// The GSS status of a failure: routine error 13, GSS_S_FAILURE.
inline constexpr std::uint32_t kGssFailure = 0xd0000;

// The routine-error text of a major status (bits 16-23), null for a code
// without one.
const char* routineErrorText(std::uint32_t major) noexcept;

class Error : public Authentication::Error {
 public:
  enum class Kind : std::int32_t { None = 0, SecurityStatus = 1, GSSStatus = 2, Text = 3 };

  explicit Error(zqtc::allocator& a);
  ~Error() override;

  // Kind 1: a security package status (0 clears the error).
  void setSecurityStatus(std::uint32_t status);
  // Kind 2: a GSS status of `mechanism` (null or empty: none).
  void setGSSStatus(const Oid* mechanism, std::uint32_t major, std::uint32_t minor);
  // Kind 3: a text (null: none; the major then stays 0).
  void setErrorText(const Oid* mechanism, const char* text);
  bool isError() const noexcept;
  // The provider whose texts the error uses (empty: the manager's).
  void setProvider(const zqtc::smartptr_handle<Provider>& provider);

  Kind getKind() const noexcept { return kind_; }
  std::uint32_t getSecurityStatus() const noexcept { return securityStatus_; }

  void getMajorText(zqtc::string& out) override;
  void getMinorText(zqtc::string& out) override;
  void getErrorText(zqtc::string& out) override;

 private:
  void setMechanism(const Oid* mechanism);
  // Fills majorText_ and minorText_ from the kind.
  void fillTexts();
  Provider* textProvider() const noexcept;

  Kind kind_ = Kind::None;
  zqtc::smartptr_handle<Provider> provider_;
  Oid mechanism_;  // empty when absent
  std::uint32_t securityStatus_ = 0;
  zqtc::string text_;
  zqtc::string majorText_;
  zqtc::string minorText_;
};

}  // namespace GSS
}  // namespace Authentication
