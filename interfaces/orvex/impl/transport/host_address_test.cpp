#include "interfaces/orvex/impl/transport/host_address.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace support {
namespace {

struct SplitCase {
  const char* text;
  bool result;
  const char* host;
  std::int32_t port;
};

TEST(SplitHostAndPort, Table) {
  const SplitCase cases[] = {
      {"db1:30015", true, "db1", 30015},
      {"[fe80::1]:443", true, "fe80::1", 443},
      {"[::1]", true, "::1", 0},
      {"fe80::1:443", true, "fe80::1:443", 0},  // no brackets: no port
      {"db1:0", false, "db1", 0},
      {"db1:65536", false, "db1", 0},
      {"db1:x", false, "db1", 0},
      {"db1:30015 x", false, "db1", 30015},
      {"db 1:30015", false, "db 1", 30015},  // a blank inside the host
      {"db1", true, "db1", 0},
      {"[fe80::1]x", false, "fe80::1", 0},
      {"[fe80::1]:", false, "fe80::1", 0},
      {"  db-1.example.com:65535 \t", true, "db-1.example.com", 65535},
      {"db1: 80", false, "db1", 80},
      {"db1:+80", false, "db1", 0},
      {"db1:", false, "db1", 0},
      {"db1:00000000000000000080", false, "db1", 0},  // 18 characters are read
      {"db1:000000000000000080", true, "db1", 80},
      {"[fe80::1%eth0/64]:1", true, "fe80::1%eth0/64", 1},
      {"[fe80::1%]:1", false, "fe80::1%", 1},
      {"[fe80::g]:1", false, "fe80::g", 1},
      {"[db1]:1", true, "db1", 1},
      {"[]:1", false, "", 1},
      {"[fe80::1", false, "", 0},
      {"db_1:1", false, "db_1", 1},
      {"::ffff:10.0.0.1", true, "::ffff:10.0.0.1", 0},
      {"", false, "", 0},
      {"   ", false, "", 0},
  };
  for (const SplitCase& c : cases) {
    const char* host = nullptr;
    std::size_t hostLength = 99;
    std::int32_t port = -1;
    const bool result = splitHostAndPort(c.text, std::strlen(c.text), host, hostLength, port);
    EXPECT_EQ(result, c.result) << c.text;
    EXPECT_EQ(std::string(host, hostLength), c.host) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
  const char* host = nullptr;
  std::size_t hostLength = 0;
  std::int32_t port = 0;
  EXPECT_FALSE(splitHostAndPort(nullptr, 5, host, hostLength, port));
  EXPECT_STREQ(host, "");
  // Only the given length is read.
  EXPECT_TRUE(splitHostAndPort("db1:30015trailing", 9, host, hostLength, port));
  EXPECT_EQ(port, 30015);
}

TEST(ParseHostAndPort, IntoAString) {
  zqtc::string host("old");
  std::int32_t port = 0;
  EXPECT_TRUE(parseHostAndPort("[::1]:30015", 11, host, port));
  EXPECT_STREQ(host.data(), "::1");
  EXPECT_EQ(port, 30015);
  EXPECT_FALSE(parseHostAndPort("", 0, host, port));
  EXPECT_EQ(host.size(), 0u);
  EXPECT_FALSE(parseHostAndPort("db1:99999", 9, host, port));
  EXPECT_STREQ(host.data(), "db1");
}

TEST(FormatHostAndPort, Table) {
  struct Case {
    const char* host;
    std::int32_t port;
    bool result;
    const char* text;
  };
  const Case cases[] = {
      {"fe80::1", 443, true, "[fe80::1]:443"},
      {"db1", 0, true, "db1"},
      {"db1", 70000, false, "db1"},
      {"db1", 30015, true, "db1:30015"},
      {" db1 ", 1, true, "db1:1"},
      {"[fe80::1]", 443, true, "[fe80::1]:443"},
      {"[fe80::1", 443, false, "[fe80::1:443"},
      {"[fe80::1", 0, true, "[fe80::1"},
      {"d\xC3\xA9", 1, false, "d\xC3\xA9:1"},
      {"db1", -5, true, "db1"},
      {"", 1, false, ""},
      {"  ", 1, false, ""},
  };
  for (const Case& c : cases) {
    zqtc::string out("old");
    EXPECT_EQ(formatHostAndPort(c.host, std::strlen(c.host), c.port, out), c.result) << c.host;
    EXPECT_STREQ(out.data(), c.text) << c.host;
  }
}

TEST(WebSocketAddress, RecognisedAndSplit) {
  struct Case {
    const char* text;
    bool result;
    const char* host;
    std::int32_t port;
    const char* path;
  };
  const Case cases[] = {
      {"ws://db1:8080/path", true, "db1", 8080, "/path"},
      {"WS://[::1]:8080/", true, "::1", 8080, "/"},
      {" wS://db1:1/a/b?c ", true, "db1", 1, "/a/b?c"},
      {"ws://db1:8080", false, "db1", 0, ""},
      {"ws://db1/path", false, "", 0, ""},
      {"ws://:80/p", false, "", 0, ""},
      {"ws://[]:80/p", false, "", 0, ""},
      {"ws://[::1]80/p", false, "::1", 0, ""},
      {"ws://db1:/p", false, "db1", 0, ""},
      {"ws://db1:0/p", false, "db1", 0, ""},
      {"ws://db1: 80/p", false, "db1", 80, ""},
      {"wss://db1:80/p", false, "", 0, ""},
      {"ws://d\xC3\xA9:80/p", false, "", 0, ""},
  };
  for (const Case& c : cases) {
    const char* host = nullptr;
    const char* path = nullptr;
    std::size_t hostLength = 9;
    std::size_t pathLength = 9;
    std::int32_t port = -1;
    EXPECT_EQ(parseWebSocketAddress(c.text, std::strlen(c.text), host, hostLength, port, path,
                                    pathLength),
              c.result)
        << c.text;
    EXPECT_EQ(std::string(host, hostLength), c.host) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
    EXPECT_EQ(std::string(path, pathLength), c.path) << c.text;
  }
  EXPECT_TRUE(isWebSocketAddress("ws://x", 6));
  EXPECT_TRUE(isWebSocketAddress("  ws://  ", 9));
  EXPECT_FALSE(isWebSocketAddress("ws:/", 4));
  EXPECT_FALSE(isWebSocketAddress("ws://a\0b", 8));
  EXPECT_FALSE(isWebSocketAddress("http://a", 8));
}

TEST(StripIPv4MappedPrefix, OnlyWellFormedAddresses) {
  const std::pair<const char*, const char*> cases[] = {
      {"::ffff:10.0.0.1", "10.0.0.1"},
      {"::FFFF:192.168.255.0", "192.168.255.0"},
      {"::FFFF:10.0.0.01", "::FFFF:10.0.0.01"},
      {"::ffff:10.0.0.256", "::ffff:10.0.0.256"},
      {"::ffff:10.0.0", "::ffff:10.0.0"},
      {"::ffff:10.0.0.1.2", "::ffff:10.0.0.1.2"},
      {"::ffff:10..0.1", "::ffff:10..0.1"},
      {"::ffff:1000.0.0.1", "::ffff:1000.0.0.1"},
      {"::ffff:0.0.0.0", "0.0.0.0"},
      {"::ffff:", "::ffff:"},
      {"::1", "::1"},
      {"10.0.0.1", "10.0.0.1"},
  };
  for (const auto& [text, stripped] : cases) {
    EXPECT_STREQ(stripIPv4MappedPrefix(text), stripped) << text;
  }
  EXPECT_EQ(stripIPv4MappedPrefix(nullptr), nullptr);
}

}  // namespace
}  // namespace support
