#include "authentication/shared/gss/error.h"

#include <cinttypes>
#include <cstdio>

#include "authentication/shared/gss/manager.h"
#include "authentication/shared/gss/provider.h"
#include "authentication/shared/security_interface/security_interface_source.h"
#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "zqt/base/ostream.h"

namespace Authentication {

namespace {

constexpr const char* kRoutineErrorTexts[] = {
    "Success",
    "An unsupported mechanism was requested",
    "An invalid name was supplied",
    "A supplied name was of an unsupported type",
    "Incorrect channel bindings were supplied",
    "An invalid status code was supplied",
    "A token had an invalid MIC",
    "No credentials were supplied",
    "No context has been established",
    "A token was invalid",
    "A credential was invalid",
    "The referenced credentials have expired",
    "The context has expired",
    "Miscellaneous failure",
    "The quality-of-protection requested could not be provided",
    "The operation is forbidden by local security policy",
    nullptr,
    "The requested credential element already exists",
    "The provided name was not a Mechanism Name",
};

}  // namespace

void appendStatusNumber(zqtc::string& out, std::uint32_t status) {
  char text[32];
  const auto signedValue = static_cast<std::int32_t>(status);
  const int n = signedValue < 0
                    ? std::snprintf(text, sizeof text, "%" PRIu32 "/%" PRId32, status, signedValue)
                    : std::snprintf(text, sizeof text, "%" PRIu32, status);
  out.append(text, static_cast<std::size_t>(n));
}

Error::Error(zqtc::allocator& a) : allocator_(a), prefix_("Authentication error: ", a) {}

void Error::getErrorPrefix(zqtc::string& out) const { out.assign(prefix_); }

void Error::getMajorText(zqtc::string& out) {
  out.clear();
  if (major_ != 0) appendStatusNumber(out, major_);
}

void Error::getMinorText(zqtc::string& out) {
  out.clear();
  if (minor_ != 0) appendStatusNumber(out, minor_);
}

void Error::getErrorText(zqtc::string& out) {
  if (getMajorStatus() == 0 && getMinorStatus() == 0) return;
  zqtc::string majorText(allocator_);
  zqtc::string minorText(allocator_);
  getMajorText(majorText);
  getMinorText(minorText);
  compose(out, majorText, minorText);
}

void Error::compose(zqtc::string& out, const zqtc::string& majorText,
                    const zqtc::string& minorText) {
  out.assign(prefix_);
  out.append("Major: \"");
  out.append(majorText);
  out.append(" [");
  appendStatusNumber(out, getMajorStatus());
  out.append("]\", minor: \"");
  out.append(minorText);
  out.append(" [");
  appendStatusNumber(out, getMinorStatus());
  out.append("]\"");
}

void Error::traceError(std::int32_t level, const char* text, const char* file, std::int32_t line) {
  if (!TRACE_AUTHENTICATION.isTraced(level)) return;
  prefix_.assign(text != nullptr ? text : "");
  zqtc::string composed(allocator_);
  getErrorText(composed);
  Diagnose::TraceStream(TRACE_AUTHENTICATION, level, file, line) << composed.c_str();
}

namespace GSS {

const char* routineErrorText(std::uint32_t major) noexcept {
  const std::uint32_t code = (major >> 16) & 0xFF;
  return code < std::size(kRoutineErrorTexts) ? kRoutineErrorTexts[code] : nullptr;
}

Error::Error(zqtc::allocator& a)
    : Authentication::Error(a), mechanism_(a), text_(a), majorText_(a), minorText_(a) {
  setPrefix("Kerberos error. ");
}

Error::~Error() = default;

void Error::setMechanism(const Oid* mechanism) {
  mechanism_ = mechanism != nullptr && !mechanism->empty() ? *mechanism : Oid(getAllocator());
}

void Error::setSecurityStatus(std::uint32_t status) {
  kind_ = Kind::SecurityStatus;
  mechanism_ = Oid(getAllocator());
  text_.clear();
  setStatuses(0, 0);
  securityStatus_ = 0;
  if (status != 0) {
    setStatuses(kGssFailure, status);
    securityStatus_ = status;
  }
}

void Error::setGSSStatus(const Oid* mechanism, std::uint32_t major, std::uint32_t minor) {
  kind_ = Kind::GSSStatus;
  setMechanism(mechanism);
  setStatuses(major, minor);
  securityStatus_ = 0;
  text_.clear();
}

void Error::setErrorText(const Oid* mechanism, const char* text) {
  kind_ = Kind::Text;
  setStatuses(0, getMinorStatus());
  securityStatus_ = 0;
  setMechanism(mechanism);
  text_.clear();
  if (text != nullptr) {
    setStatuses(kGssFailure, getMinorStatus());
    text_.assign(text);
  }
}

bool Error::isError() const noexcept {
  return getMajorStatus() != 0 || getMinorStatus() != 0 || securityStatus_ != 0;
}

void Error::setProvider(const zqtc::smartptr_handle<Provider>& provider) { provider_ = provider; }

Provider* Error::textProvider() const noexcept {
  if (provider_) return provider_.get();
  return Manager::getInstance().getProviderPointer();
}

void Error::fillTexts() {
  majorText_.clear();
  minorText_.clear();
  Provider* provider = nullptr;
  if (kind_ == Kind::GSSStatus && !mechanism_.empty()) provider = textProvider();
  if (provider != nullptr) {
    provider->getMajorStatusText(mechanism_, getMajorStatus(), majorText_);
  } else if (const char* text = routineErrorText(getMajorStatus())) {
    majorText_.assign(text);
  }
  switch (kind_) {
    case Kind::SecurityStatus: {
      char text[512];
      if (Security::describeStatus(securityStatus_, text, sizeof text) != 0) {
        minorText_.assign(text);
      } else {
        DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
            << "Format message returned invalid buffer";
      }
      break;
    }
    case Kind::GSSStatus:
      if (provider != nullptr && getMajorStatus() != 0)
        provider->getMinorStatusText(mechanism_, getMinorStatus(), minorText_);
      break;
    case Kind::Text:
      minorText_.assign(text_);
      break;
    case Kind::None:
      break;
  }
}

void Error::getMajorText(zqtc::string& out) {
  out.clear();
  if (getMajorStatus() != 0) out.assign(majorText_);
}

void Error::getMinorText(zqtc::string& out) {
  out.clear();
  if (getMinorStatus() != 0) out.assign(minorText_);
}

void Error::getErrorText(zqtc::string& out) {
  if (getMajorStatus() == 0 && getMinorStatus() == 0) return;
  fillTexts();
  compose(out, getMajorStatus() != 0 ? majorText_ : zqtc::string(getAllocator()),
          getMinorStatus() != 0 ? minorText_ : zqtc::string(getAllocator()));
}

}  // namespace GSS
}  // namespace Authentication
