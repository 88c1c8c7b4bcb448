// Object identifiers: dotted text to bytes and back (checked against the
// DER content octets Python's own encoder would write, worked out by hand
// for these), the texts that give no identifier, equality and the display
// names of the trace.
#include "authentication/shared/gss/oid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Authentication::GSS {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const Oid& oid) { return Bytes(oid.bytes(), oid.bytes() + oid.length()); }

std::string dotted(const Oid& oid) {
  zqtc::string text;
  oid.getDottedText(text);
  return text.c_str();
}

TEST(Oid, DottedTextAndBytes) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  struct Case {
    const char* text;
    Bytes bytes;
    const char* back;  // the dotted text of the bytes
  };
  const Case cases[] = {
      {"1.2.840.113554.1.2.2",
       {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x12, 0x01, 0x02, 0x02},
       "1.2.840.113554.1.2.2"},
      {"1.2.840.113554.1.2.2.1",
       {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x12, 0x01, 0x02, 0x02, 0x01},
       "1.2.840.113554.1.2.2.1"},
      {"1.3.6.1.5.5.2", {0x2b, 0x06, 0x01, 0x05, 0x05, 0x02}, "1.3.6.1.5.5.2"},
      {"0.39.0.127.128", {0x27, 0x00, 0x7f, 0x81, 0x00}, "0.39.0.127.128"},
      {"1.2x", {0x2a}, "1.2"},            // reading stops at the x
      {"1.2.3.", {0x2a, 0x03}, "1.2.3"},  // a trailing dot adds nothing
      {"2.5.4.3", {}, ""},                // the first number is 0 or 1
      {"1.40", {}, ""},                   // the second at most 39
      {"1", {}, ""},                      // at least two numbers
      {"", {}, ""},
      {"x.1", {}, ""},
      // A number past what 64 bits hold gives no identifier, never one
      // that wrapped round (here to Kerberos 5's last number).
      {"1.2.840.113554.1.2.18446744073709551618", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Oid oid(a, c.text);
    EXPECT_EQ(bytesOf(oid), c.bytes);
    EXPECT_EQ(dotted(oid), c.back);
    EXPECT_EQ(oid.empty(), c.bytes.empty());
  }
}

TEST(Oid, BytesWithoutADottedTextAndEquality) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  const std::uint8_t high[] = {0x78, 0x01};
  EXPECT_EQ(dotted(Oid(a, high, sizeof high)), "");
  const std::uint8_t two[] = {0x50, 0x05};
  EXPECT_EQ(dotted(Oid(a, two, sizeof two)), "2.0.5");

  const Oid empty(a);
  EXPECT_FALSE(empty == Oid(a));
  EXPECT_FALSE(empty == empty);
  const Oid k5(a, kKerberos5Text);
  EXPECT_TRUE(k5 == Oid(a, "1.2.840.113554.1.2.2"));
  EXPECT_FALSE(k5 == Oid(a, kKerberosPrincipalNameText));
  EXPECT_TRUE(k5.equalsDotted("1.2.840.113554.1.2.2"));
  EXPECT_FALSE(empty.equalsDotted(""));

  OidList list(a);
  EXPECT_FALSE(isInList(k5, nullptr));
  EXPECT_FALSE(isInList(k5, &list));
  list.oids().push_back(Oid(a, kKerberosPrincipalNameText));
  list.oids().push_back(k5);
  EXPECT_TRUE(isInList(Oid(a, kKerberos5Text), &list));
}

TEST(Oid, DisplayTextNamesTheRegisteredIdentifiers) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  const std::pair<const char*, const char*> cases[] = {
      {"1.2.840.113554.1.2.2", "Kerberos 5"},
      {"1.2.840.113554.1.2.2.1", "GSS_KRB5_NT_PRINCIPAL_NAME"},
      {"1.2.840.113554.1.2.1.1", "GSS_C_NT_USER_NAME"},
      {"1.2.840.113554.1.2.1.4", "GSS_C_NT_HOSTBASED_SERVICE"},
      {"1.3.6.1.5.5.2", "SPNEGO"},
      {"1.2.3.4", "1.2.3.4"},
  };
  for (const auto& [text, name] : cases) {
    zqtc::string shown;
    Oid(a, text).getDisplayText(shown);
    EXPECT_STREQ(shown.c_str(), name);
  }
}

}  // namespace
}  // namespace Authentication::GSS
