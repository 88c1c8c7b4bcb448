// The host-name rule of the TLS client: whether the name a connection asked
// for matches a name of the server's certificate.
//
// Rules:
// * The names of the certificate's subject-alternative-name extension (DNS
//   entries, in the certificate's order) are tried first, then the common
//   name of its subject; one match is enough.
// * A certificate name is a wildcard pattern when it holds exactly one '*'
//   and the character right after it is the name's first '.' ("*.b.c",
//   "x*.b.c"); the '*' then stands for any run of characters, possibly
//   empty, in the first label of the host name only. Every other name is
//   compared as it stands. "*.b.c" does not match "b.c" or "a.a.b.c".
// * Comparisons fold only the ASCII letters; every other byte must be equal
//   (an internationalised name matches only in the same form, A-label or
//   UTF-8, and a trailing dot is a character of its own).
// * A host name that is an IP address (IPv4 dotted or IPv6 text) never
//   matches a wildcard pattern, only the same text.
// * The name "*" passes without a look at the certificate; an empty name
//   (neither target principal nor host name) matches nothing.
// * Names are compared with their lengths; a certificate name that holds a
//   zero byte matches nothing (its bytes after the zero would be lost to
//   any reader of C strings).
#pragma once

#include <cstddef>
#include <string_view>

#include "zqt/base/string.h"

namespace Crypto::SSL {

bool isWildcardPattern(std::string_view certificateName) noexcept;
// `hostName` against the wildcard pattern `pattern`.
bool matchesWildcard(std::string_view pattern, std::string_view hostName) noexcept;
// `hostName` against one certificate name (pattern or plain name).
bool matchesCertificateName(std::string_view certificateName, std::string_view hostName) noexcept;
// Whether `text` is an IPv4 or IPv6 address literal.
bool isIpAddressLiteral(std::string_view text) noexcept;

// The whole check: true when `hostName` is "*", matches one of the `count`
// DNS names or the common name (null: the subject has none). Otherwise
// false with `message` replaced by the mismatch text, "host name 'N' does not
// match name in certificate 'CN'" without DNS names, else "host name 'N'
// does not match names in certificate: 'D1, D2, CN'"; every name stands
// whole in it, a zero byte written "\0".
bool checkHostName(std::string_view hostName, const zqtc::string* dnsNames, std::size_t count,
                   const zqtc::string* commonName, zqtc::string& message);

}  // namespace Crypto::SSL
