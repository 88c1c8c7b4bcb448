// The error definitions of the library and network families as a table,
// checked against the expected rows (error_definition_rows.inc),
// and the renderings their raise sites rely on.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX {
namespace {

struct ExpectedDefinition {
  std::int32_t code;
  std::string messageTemplate;
};

// name -> code and template, from "| code | `name` | "template" | raised by |".
std::map<std::string, ExpectedDefinition> expectedDefinitions() {
  static const char* const text =
#include "interfaces/orvex/impl/error_codes/error_definition_rows.inc"
      ;
  std::map<std::string, ExpectedDefinition> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    const std::size_t nameBegin = line.find('`') + 1;
    const std::size_t nameEnd = line.find('`', nameBegin);
    const std::size_t textBegin = line.find('"', nameEnd) + 1;
    const std::size_t textEnd = line.rfind('"');
    rows[line.substr(nameBegin, nameEnd - nameBegin)] = {
        std::stoi(line.substr(1, line.find('|', 1) - 1)),
        line.substr(textBegin, textEnd - textBegin)};
  }
  return rows;
}

using Getter = const zqtc::error_definition& (*)();
struct Definition {
  Getter getter;
  const char* name;
};
#define DEFINITION(name) \
  Definition { name, #name }

const Definition DEFINITIONS[] = {
    DEFINITION(ERR_ORVEX_CAPTURE_REPLAY_MISSING_FILE_PARAMETER),
    DEFINITION(ERR_ORVEX_CAPTURE_REPLAY_FILE_DNE),
    DEFINITION(ERR_ORVEX_CAPTURE_REPLAY_READ_FAIL),
    DEFINITION(ERR_ORVEX_CAPTURE_REPLAY_WRITE_FAIL),
    DEFINITION(ERR_ORVEX_CAPTURE_REPLAY_SEND_PACKET_FAIL),
    DEFINITION(ERR_ORVEX_CAPTURE_REPLAY_BAD_STATE_ARG),
    DEFINITION(ERR_ORVEX_CAPTURE_REPLAY_BUFFER_SIZE_FAIL),
    DEFINITION(ERR_ORVEX_INVALID_COMMUNICATIONURI),
    DEFINITION(ERR_ORVEX_SESSION_ALREADY_CONNECTED),
    DEFINITION(ERR_ORVEX_SESSION_NOT_CONNECTED),
    DEFINITION(ERR_ORVEX_PROTOCOL_ERROR),
    DEFINITION(ERR_ORVEX_PROTOCOL_ERROR_AUTHENTICATION),
    DEFINITION(ERR_ORVEX_LOGON_CREDENTIAL_MISSING),
    DEFINITION(ERR_ORVEX_REPLY_TOO_LARGE),
    DEFINITION(ERR_ORVEX_CONNECT_TIMEOUT),
    DEFINITION(ERR_ORVEX_CONNECT_NOT_CALDER_SERVER),
    DEFINITION(ERR_ORVEX_PACKET_DECOMPRESS_FAILED),
    DEFINITION(ERR_ORVEX_INVALID_REQUESTPACKET),
    DEFINITION(ERR_ORVEX_TRACESHM_CANNOT_OPEN_FILE),
    DEFINITION(ERR_ORVEX_TRACESHM_ALREADY_ATTACHED),
    DEFINITION(ERR_ORVEX_TRANSACTION_STARTED_ON_OTHER_CONNECTION),
    DEFINITION(ERR_ORVEX_NO_TRANSACTION_STARTED),
    DEFINITION(ERR_ORVEX_NO_PRIMARY_CONNECTION_SET),
    DEFINITION(ERR_ORVEX_NO_XA_TRANSACTION_STARTED),
    DEFINITION(ERR_ORVEX_CONNECTION_NOT_MEMBER_OF_TRANSACTION),
    DEFINITION(ERR_ORVEX_CSE_CRYPTO_PROVIDER_NOT_INITIALIZED),
    DEFINITION(ERR_ORVEX_CSE_TRANSLATOR_NOT_CREATED),
    DEFINITION(ERR_ORVEX_CSE_ALTER_TABLE_FAILED),
    DEFINITION(ERR_ORVEX_CSE_CEK_DECRYPT_FAILED),
    DEFINITION(ERR_ORVEX_CSE_DATA_ENCRYPTION_DECRYPTION_FAILED_INVALID_KEY),
    DEFINITION(ERR_ORVEX_CSE_DATA_ENCRYPTION_DECRYPTION_FAILED_INVALID_IV),
    DEFINITION(ERR_ORVEX_CSE_DATA_ENCRYPTION_DECRYPTION_FAILED_IV_NOT_SUPPORTED),
    DEFINITION(ERR_ORVEX_CSE_DATA_ENCRYPTION_DECRYPTION_FAILED_INVALID_INPUT),
    DEFINITION(ERR_ORVEX_CSE_DATA_DECRYPTION_FAILED_BAD_PADDING),
    DEFINITION(ERR_ORVEX_CSE_DATA_DECRYPTION_FAILED_INVALID_NULL_INDICATOR),
    DEFINITION(ERR_NETWORK_HOSTNAME_LOOKUP_ERROR),
    DEFINITION(ERR_NETWORK_SYSTEM_CALL_FAILED),
    DEFINITION(ERR_NETWORK_SOCKET_SHUTDOWN),
    DEFINITION(ERR_NETWORK_CONNECT_TIMEOUT),
    DEFINITION(ERR_NETWORK_SOCKET_ABORTED),
    DEFINITION(ERR_NETWORK_PROXY_NOTSOCKSV5),
    DEFINITION(ERR_NETWORK_PROXY_AUTH_UNSUPPORTED),
    DEFINITION(ERR_NETWORK_PROXY_CALDER_HOSTNAME_TOO_LONG),
    DEFINITION(ERR_NETWORK_PROXY_AUTH_USERPASS_REJECT),
    DEFINITION(ERR_NETWORK_PROXY_AUTH_USERPASS_USERLONG),
    DEFINITION(ERR_NETWORK_PROXY_AUTH_USERPASS_PWDLONG),
    DEFINITION(ERR_NETWORK_PROXY_AUTH_TESSANCLOUD_REJECT),
    DEFINITION(ERR_NETWORK_PROXY_AUTH_TESSANCLOUD_USERLONG),
    DEFINITION(ERR_NETWORK_PROXY_AUTH_TESSANCLOUD_PWDLONG),
    DEFINITION(ERR_NETWORK_PROXY_CONNECT_FAIL),
    DEFINITION(ERR_NETWORK_PROXY_CONNECT_SOCKSSERVER_FAIL),
    DEFINITION(ERR_NETWORK_PROXY_CONNECT_RULESET),
    DEFINITION(ERR_NETWORK_PROXY_CONNECT_NET_UNREACHABLE),
    DEFINITION(ERR_NETWORK_PROXY_CONNECT_HOST_UNREACHABLE),
    DEFINITION(ERR_NETWORK_PROXY_CONNECT_CONN_REFUSED),
    DEFINITION(ERR_NETWORK_PROXY_CONNECT_TTL_EXPIRED),
    DEFINITION(ERR_NETWORK_PROXY_CONNECT_CMD_UNSUPPORTED),
    DEFINITION(ERR_NETWORK_PROXY_CONNECT_BAD_ADDRESS_TYPE),
    DEFINITION(ERR_NETWORK_WEBSOCKET_ERROR),
    DEFINITION(ERR_NETWORK_WEBSOCKET_FAIL_SENDFRAME),
    DEFINITION(ERR_NETWORK_WEBSOCKET_FAIL_DISCONNECT),
    DEFINITION(ERR_NETWORK_HTTP_PROXY_CONNECT_FAIL),
};

TEST(LibraryErrorDefinitions, EveryDefinitionIsTheListedOne) {
  const std::map<std::string, ExpectedDefinition> expected = expectedDefinitions();
  ASSERT_EQ(expected.size(), 62u);
  ASSERT_EQ(std::size(DEFINITIONS), expected.size());
  for (const Definition& d : DEFINITIONS) {
    const auto row = expected.find(d.name);
    ASSERT_NE(row, expected.end()) << d.name;
    const zqtc::error_definition& record = d.getter();
    EXPECT_EQ(&record, &d.getter()) << d.name;
    EXPECT_EQ(record.code(), row->second.code) << d.name;
    EXPECT_STREQ(record.message_template(), row->second.messageTemplate.c_str()) << d.name;
    EXPECT_STREQ(record.name(), d.name);
    EXPECT_STREQ(record.category().name(), "generic") << d.name;
    const bool network = std::string(d.name).rfind("ERR_NETWORK_", 0) == 0;
    EXPECT_TRUE(network ? record.code() >= 89001 && record.code() <= 89300
                        : record.code() >= 200002 && record.code() <= 200611)
        << d.name;
    bool listed = false;
    for (const zqtc::error_definition* p = zqtc::impl::error_definition_list_head(); p != nullptr;
         p = p->next()) {
      listed = listed || p == &record;
    }
    EXPECT_TRUE(listed) << d.name;
  }
}

using zqtc::testing::rendered;

TEST(LibraryErrorDefinitions, RenderedAsRaiseSitesFillThem) {
  zqtc::exception timeout(__FILE__, __LINE__, ERR_NETWORK_CONNECT_TIMEOUT());
  timeout << zqtc::msgarg_int("timeout", 3000);
  EXPECT_EQ(rendered(timeout), "Socket connect timeout (3000 ms)");

  // $host$ follows $sysmsg$ without a separator in the template.
  zqtc::exception call(__FILE__, __LINE__, ERR_NETWORK_SYSTEM_CALL_FAILED());
  call << zqtc::msgarg_text("call", "connect") << zqtc::msgarg_int("sysrc", 111)
       << zqtc::msgarg_text("sysmsg", "Connection refused")
       << zqtc::msgarg_text("host", " {127.0.0.1:30015}");
  EXPECT_EQ(rendered(call),
            "System call 'connect' failed, rc=111:Connection refused {127.0.0.1:30015}");
  zqtc::exception noHost(__FILE__, __LINE__, ERR_NETWORK_SYSTEM_CALL_FAILED());
  noHost << zqtc::msgarg_text("call", "socket") << zqtc::msgarg_int("sysrc", 24)
         << zqtc::msgarg_text("sysmsg", "Too many open files");
  EXPECT_EQ(rendered(noHost), "System call 'socket' failed, rc=24:Too many open files$host$");

  // Three definitions share one text and differ by code and name only.
  const Getter shared[] = {ERR_ORVEX_CSE_DATA_ENCRYPTION_DECRYPTION_FAILED_INVALID_IV,
                           ERR_ORVEX_CSE_DATA_ENCRYPTION_DECRYPTION_FAILED_IV_NOT_SUPPORTED,
                           ERR_ORVEX_CSE_DATA_ENCRYPTION_DECRYPTION_FAILED_INVALID_INPUT};
  for (Getter g : shared) {
    const zqtc::exception e(__FILE__, __LINE__, g());
    EXPECT_EQ(rendered(e), "The provided IV is NULL or the incorrect size");
  }
  EXPECT_NE(shared[0]().code(), shared[1]().code());
  EXPECT_STRNE(shared[1]().name(), shared[2]().name());

  zqtc::exception lookup(__FILE__, __LINE__, ERR_NETWORK_HOSTNAME_LOOKUP_ERROR());
  lookup << zqtc::msgarg_text("host", "db.example") << zqtc::msgarg_int("gairc", -2)
         << zqtc::msgarg_text("gaimsg", "Name or service not known");
  EXPECT_EQ(rendered(lookup),
            "Cannot resolve host name 'db.example' rc=-2: Name or service not known");
}

}  // namespace
}  // namespace ORVEX
