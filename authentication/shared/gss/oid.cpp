#include "authentication/shared/gss/oid.h"

#include <cstring>

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/ostream.h"

namespace Authentication::GSS {

namespace {

// Registered GSS mechanisms and name types with their display names (the
// trace shows them).
struct DisplayRow {
  const char* dotted;
  const char* name;
};

constexpr DisplayRow kDisplayRows[] = {
    {"1.2.840.113554.1.2.2", "Kerberos 5"},
    {"1.2.840.113554.1.2.2.1", "GSS_KRB5_NT_PRINCIPAL_NAME"},
    {"1.2.840.113554.1.2.2.2", "GSS_KRB5_NT_USER_NAME"},
    {"1.2.840.113554.1.2.2.3", "Kerberos 5 user to user"},
    {"1.2.840.113554.1.2.1.1", "GSS_C_NT_USER_NAME"},
    {"1.2.840.113554.1.2.1.2", "GSS_C_NT_MACHINE_UID_NAME"},
    {"1.2.840.113554.1.2.1.3", "GSS_C_NT_STRING_UID_NAME"},
    {"1.2.840.113554.1.2.1.4", "GSS_C_NT_HOSTBASED_SERVICE"},
    {"1.3.6.1.5.6.2", "GSS_C_NT_HOSTBASED_SERVICE_X"},
    {"1.3.6.1.5.6.3", "GSS_C_NT_ANONYMOUS"},
    {"1.3.6.1.5.6.4", "GSS_C_NT_EXPORT_NAME"},
    {"1.3.6.1.5.6.6", "GSS_C_NT_COMPOSITE_EXPORT"},
    {"1.3.6.1.5.5.2", "SPNEGO"},
    {"1.3.5.1.5.2", "Kerberos 5 (old)"},
    {"1.2.840.48018.1.2.2", "Kerberos 5 (legacy)"},
    {"1.3.6.1.5.2.5", "IAKERB"},
};

// Appends `value` base 128, most significant group first.
void appendBase128(zqtc::string& out, std::uint64_t value) {
  char groups[10];
  int n = 0;
  do {
    groups[n++] = static_cast<char>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n > 0) {
    --n;
    out.push_back(static_cast<char>(groups[n] | (n > 0 ? 0x80 : 0)));
  }
}

void appendDecimal(zqtc::string& out, std::uint64_t value) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out.push_back(digits[--n]);
}

}  // namespace

Oid::Oid(zqtc::allocator& a, const void* bytes, std::uint32_t length) : bytes_(a) {
  if (bytes != nullptr && length != 0) bytes_.assign(static_cast<const char*>(bytes), length);
}

Oid::Oid(zqtc::allocator& a, const char* dotted) : bytes_(a) {
  if (dotted != nullptr) parse(dotted, std::strlen(dotted));
}

Oid::Oid(zqtc::allocator& a, const char* dotted, std::size_t length) : bytes_(a) {
  if (dotted != nullptr) parse(dotted, length);
}

void Oid::parse(const char* dotted, std::size_t length) {
  // The numbers, each up to 2^63; a number that grows past it ends the text.
  zqtc::vector<std::uint64_t> numbers(bytes_.get_allocator());
  std::size_t i = 0;
  while (i < length && dotted[i] >= '0' && dotted[i] <= '9') {
    std::uint64_t value = 0;
    bool fits = true;
    while (i < length && dotted[i] >= '0' && dotted[i] <= '9') {
      if (value > (UINT64_MAX >> 1) / 10) fits = false;
      value = value * 10 + static_cast<std::uint64_t>(dotted[i] - '0');
      ++i;
    }
    if (!fits) {
      numbers.clear();
      break;
    }
    numbers.push_back(value);
    if (i >= length || dotted[i] != '.') break;
    ++i;
  }
  bytes_.clear();
  if (numbers.size() < 2 || numbers[0] > 1 || numbers[1] > 39) return;
  bytes_.push_back(static_cast<char>(numbers[0] * 40 + numbers[1]));
  for (std::size_t k = 2; k < numbers.size(); ++k) appendBase128(bytes_, numbers[k]);
}

bool Oid::operator==(const Oid& other) const noexcept {
  return !empty() && !other.empty() && bytes_.size() == other.bytes_.size() &&
         std::memcmp(bytes_.data(), other.bytes_.data(), bytes_.size()) == 0;
}

bool Oid::equalsDotted(const char* dotted) const {
  return *this == Oid(bytes_.get_allocator(), dotted);
}

void Oid::getDottedText(zqtc::string& out) const {
  out.clear();
  if (empty()) return;
  const std::uint8_t first = bytes()[0];
  if (first >= 120) return;
  appendDecimal(out, first / 40);
  out.push_back('.');
  appendDecimal(out, first % 40);
  std::uint64_t value = 0;
  for (std::uint32_t i = 1; i < length(); ++i) {
    value = (value << 7) | (bytes()[i] & 0x7F);
    if ((bytes()[i] & 0x80) == 0) {
      out.push_back('.');
      appendDecimal(out, value);
      value = 0;
    }
  }
}

void Oid::getDisplayText(zqtc::string& out) const {
  for (const DisplayRow& row : kDisplayRows) {
    if (equalsDotted(row.dotted)) {
      out.assign(row.name);
      return;
    }
  }
  getDottedText(out);
}

bool OidList::contains(const Oid& oid) const noexcept {
  for (const Oid& listed : oids_) {
    if (listed == oid) return true;
  }
  return false;
}

bool isInList(const Oid& oid, const OidList* list) noexcept {
  return list != nullptr && list->contains(oid);
}

OidListHandle createOidList(zqtc::allocator& a) {
  try {
    return OidListHandle::adopt(zqtc::new_object<OidList>(a, a));
  } catch (const zqtc::bad_alloc& e) {
    e.caught();
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error) << "Out of memory: " << e;
    return {};
  }
}

}  // namespace Authentication::GSS
