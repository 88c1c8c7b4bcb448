// Property maps traced into a real trace file through the trace writer.
#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/trace/testing/trace_writer_fixture.h"
#include "interfaces/orvex/impl/trace/trace_writer.h"

namespace ORVEX {
namespace {

using testing::readFile;
using testing::settingsWith;
using testing::SQL_DEBUG;
using testing::TempDirectory;
using testing::TraceFixture;

// Whether `text` holds `secret` in the clear: as its bytes, or as 2-byte
// or 4-byte units in either byte order.
bool holdsInTheClear(const std::string& text, const std::string& secret) {
  const auto widened = [&](std::size_t unit, bool bigEndian) {
    std::string wide;
    for (const char c : secret) {
      std::string one(unit, '\0');
      one[bigEndian ? unit - 1 : 0] = c;
      wide += one;
    }
    return wide;
  };
  for (const std::string& form :
       {secret, widened(2, false), widened(2, true), widened(4, false), widened(4, true)}) {
    if (text.find(form) != std::string::npos) return true;
  }
  return false;
}

// Property maps traced into the trace file: no password (any key ending in
// PASSWORD, any case), key, key or certificate text, token or session
// cookie reaches the file in the clear, in whatever encoding it was given,
// in either writing mode.
TEST(PropertiesTraceFileTest, SecretsOfTracedPropertiesNeverReachTheFile) {
  using Encoding = ConnectProperties::Encoding;
  const auto utf16 = [](const std::string& text) {
    std::u16string wide(text.begin(), text.end());
    return wide;
  };
  const std::u16string pem = utf16("-----BEGIN PRIVATE KEY-----\nsecret-pem-utf16\n");
  const std::u16string pass16 = utf16("secret-pass-utf16");
  TempDirectory dir;
  for (const bool flush : {false, true}) {
    SCOPED_TRACE(flush ? "flush" : "buffered");
    internal::resetTraceFileEnvironmentCheck();
    const std::string file = dir.file(flush ? "flush.prt" : "buffered.prt");
    {
      TraceFixture f;
      TraceSettings s = settingsWith(SQL_DEBUG);
      s.flush = flush;
      f.writer->setFileName(file.c_str());
      f.runtime.apply(*f.writer, s);
      ConnectProperties properties(zqtc::allocator::get_default());
      properties.setProperty("PASSWORD", "secret-pass");
      properties.setProperty("userPassword", "secret-user-pass", Encoding::UTF8, true);
      properties.setProperty("ProxyPassWord", pass16.data(),
                             static_cast<std::int64_t>(pass16.size() * 2), Encoding::UCS2_LE, true);
      properties.setProperty("KEY", "secret-key");
      properties.setProperty("sslKeyStore", "secret-keystore");
      properties.setProperty("CERTIFICATE", "-----BEGIN CERTIFICATE-----\nsecret-pem\n");
      properties.setProperty("TRUST", pem.data(), static_cast<std::int64_t>(pem.size() * 2),
                             Encoding::UCS2_LE, false);
      properties.setProperty("ACCESSTOKEN", "secret-token");
      properties.setProperty("sessionCookie", "secret-cookie", Encoding::UTF8, true);
      properties.setProperty("HOST", "db.example");
      properties.trace(f.stream());
    }
    const std::string text = readFile(file);
    EXPECT_NE(text.find("HOST: db.example\n"), std::string::npos) << text;
    EXPECT_NE(text.find("PASSWORD: ***\n"), std::string::npos) << text;
    for (const char* secret : {"secret", "BEGIN"}) {
      EXPECT_FALSE(holdsInTheClear(text, secret)) << secret << " in\n" << text;
    }
  }
}

}  // namespace
}  // namespace ORVEX
