#include "interfaces/orvex/impl/client_runtime/connect_options.h"

#include <cstdlib>
#include <cstring>

#include "basisclient/text.h"
#include "interfaces/orvex/impl/transport/connection_uri.h"

namespace ORVEX {

namespace {

using Communication::Protocol::ConnectOptionsEnum;
using Communication::Protocol::ConnectOptionsPart;
using Communication::Protocol::FlagSet1;

struct RowSlotImageSet {
  std::uint8_t bits[32] = {};
  RowSlotImageSet() noexcept {
    for (const int n : {2, 3, 5, 6, 7, 9, 11, 13, 29, 30, 33, 35, 61}) {
      bits[n / 8] = static_cast<std::uint8_t>(bits[n / 8] | (1u << (n % 8)));
    }
  }
};

const zqtc::string* connectOptionText(const ConnectionURI& p, const char* name) {
  return p.getProperty(name);
}

bool connectOptionFlag(const ConnectionURI& p, const char* name, bool absent) {
  return p.getBooleanProperty(name, absent);
}

// Plain decimal conversion: leading blanks, a sign, digits; anything else
// ends the number, and no digit at all reads as 0.
std::int64_t connectOptionDecimal(const zqtc::string& text) {
  return std::strtoll(text.c_str(), nullptr, 10);
}

bool connectOptionEquals(const zqtc::string* text, const char* value) {
  return text != nullptr && Basis::strcasecmp(text->c_str(), value) == 0;
}

// A version property: absent `absent`; "0", "NO" or "FALSE" 0; a decimal
// value from 0 to `highest` as it is; anything else `absent`.
std::int32_t connectOptionVersion(const ConnectionURI& p, const char* name, std::int32_t highest,
                                  std::int32_t absent) {
  const zqtc::string* text = p.getProperty(name);
  if (text == nullptr) return absent;
  if (*text == "0" || connectOptionEquals(text, "NO") || connectOptionEquals(text, "FALSE")) {
    return 0;
  }
  const std::int64_t v = connectOptionDecimal(*text);
  return v >= 0 && v <= highest ? static_cast<std::int32_t>(v) : absent;
}

// HEARTBEATTIME with default 1 is not 0 and there is no WEBSOCKETURL.
bool heartbeatCondition(const ConnectionURI& p) {
  return p.getIntProperty("HEARTBEATTIME", 1) != 0 && p.getProperty("WEBSOCKETURL") == nullptr;
}

bool heartbeatSenderIs(const ConnectionURI& p, const char* sender) {
  const zqtc::string* text = p.getProperty("HEARTBEATSENDER");
  return text == nullptr || connectOptionEquals(text, sender);
}

// Appends whole options: an adder that does not fit cuts the part back to
// where the option began, and no option is written after it.
class WholeOptionWriter {
 public:
  explicit WholeOptionWriter(ConnectOptionsPart& part) noexcept : part_(part) {}

  template <class Adder>
  void add(Adder adder) noexcept {
    if (status_ != CONNECT_OPTIONS_WRITTEN) return;
    const std::int32_t before = part_.getBufferLength();
    if (adder(part_) != 0) {
      part_.setBufferLength(before);
      status_ = CONNECT_OPTIONS_NO_ROOM;
      return;
    }
    part_.incrementArgumentCount();
  }
  void boolean(ConnectOptionsEnum id, bool value) noexcept {
    add([&](ConnectOptionsPart& p) { return p.addBooleanOption(id, value); });
  }
  void integer(ConnectOptionsEnum id, std::int32_t value) noexcept {
    add([&](ConnectOptionsPart& p) { return p.addIntOption(id, value); });
  }
  void text(ConnectOptionsEnum id, const char* value) noexcept {
    add([&](ConnectOptionsPart& p) {
      return p.addStringOption(id, value, static_cast<std::uint32_t>(std::strlen(value)));
    });
  }
  std::int32_t status() const noexcept { return status_; }

 private:
  ConnectOptionsPart& part_;
  std::int32_t status_ = CONNECT_OPTIONS_WRITTEN;
};

}  // namespace

const std::uint8_t (&rowSlotImageTypeSet() noexcept)[32] {
  static const RowSlotImageSet set;
  return set.bits;
}

std::int32_t distributionModeOf(const ConnectionURI& properties) {
  const zqtc::string* mode = properties.getProperty("DISTRIBUTION");
  if (connectOptionEquals(mode, "statement") || connectOptionEquals(mode, "statement_only")) {
    return 2;
  }
  if (connectOptionEquals(mode, "connection")) return 1;
  if (connectOptionEquals(mode, "all")) return 3;
  return 0;
}

std::int32_t connectFlagSet1(const ConnectionURI& properties) {
  std::uint32_t f = FlagSet1::HoldCursorOverRollbackSupported |
                    FlagSet1::SupportDropStatementIDPart | FlagSet1::SupportFullCompileOnPrepare |
                    FlagSet1::Support32BitFetchSize | FlagSet1::SupportSessionContextOnSecondary |
                    FlagSet1::SupportImplicitXAJoinOnPrepare;
  if (connectOptionFlag(properties, "tableInputParameterSupport", false)) {
    f |= FlagSet1::SupportInputTableParameter;
  }
  if (heartbeatCondition(properties) && heartbeatSenderIs(properties, "CLIENT")) {
    f |= FlagSet1::SupportIdlePing | FlagSet1::SupportIdlePingDuringRequest;
  }
  return static_cast<std::int32_t>(f);
}

std::int32_t fillConnectOptions(const ConnectOptionsSource& source, ConnectOptionsPart& part) {
  if (source.properties == nullptr) return CONNECT_OPTIONS_WRITTEN;
  const ConnectionURI& p = *source.properties;
  WholeOptionWriter w(part);
  using E = ConnectOptionsEnum;

  w.boolean(E::CompleteArrayExecution, connectOptionFlag(p, "COMPLETEARRAYEXECUTION", false));
  std::int32_t dataFormat = 8;
  if (const zqtc::string* text = connectOptionText(p, "DATAFORMATSUPPORT")) {
    dataFormat = static_cast<std::uint8_t>(connectOptionDecimal(*text));
  }
  w.integer(E::DataFormatVersion, dataFormat == 1 || dataFormat == 3 ? dataFormat : 1);
  if (dataFormat == 1 || (dataFormat >= 4 && dataFormat <= 8)) {
    w.integer(E::DataFormatVersion2, dataFormat);
  }
  if (const zqtc::string* text = connectOptionText(p, "CONNECTOPTIONS_ORIGINAL_ANCHORCONNID")) {
    const auto id = static_cast<std::int32_t>(connectOptionDecimal(*text));
    if (id != 0) w.integer(E::OriginalAnchorConnectionID, id);
  }
  if (const zqtc::string* text = connectOptionText(p, "CONNECTOPTIONS_RECONNECTTIMEOUT")) {
    w.integer(E::ClientReconnectWaitTimeout,
              static_cast<std::int32_t>(connectOptionDecimal(*text)));
  }
  w.boolean(E::LargeNumberOfParametersSupport,
            connectOptionFlag(p, "LARGENUMBEROFPARAMETERSUPPORT", false));
  if (const zqtc::string* locale = connectOptionText(p, "LOCALE")) {
    w.text(E::ClientLocale, locale->c_str());
  }
  const std::int32_t mode = distributionModeOf(p);
  if (mode != 0) {
    w.boolean(E::DistributionEnabled, true);
    w.integer(E::ClientDistributionMode, mode);
  }
  if (connectOptionEquals(connectOptionText(p, "VARCHARMODE"), "BRISC")) {
    w.boolean(E::BriscVarcharMode, true);
  }
  if (connectOptionFlag(p, "CACHEDVIEWTS", false)) w.boolean(E::CachedViewProperty, true);
  w.integer(E::ActiveActiveProtocolVersion,
            connectOptionVersion(p, "SYSTEMREPLICATION_PROTOCOL_VERSION", 2, 2));
  std::int32_t site = 0;
  if (const zqtc::string* text = connectOptionText(p, "SYSTEMREPLICATION_ANCHOR_SYSTEMTYPE")) {
    const std::int64_t v = connectOptionDecimal(*text);
    site = v >= 0 && v <= 3 ? static_cast<std::int32_t>(v) : 0;
  }
  w.integer(E::ActiveActiveConnectionOriginSite, site);
  w.boolean(E::SelectForUpdateSupported, true);
  w.boolean(E::MasterCommitRedirectionSupported, true);
  w.boolean(E::ImplicitXASessionSupported, true);
  w.boolean(E::NonTransactionalPrepare, connectOptionFlag(p, "NONTRANSACTIONALPREPARE", false));
  w.integer(E::DistributionProtocolVersion, CLIENT_DISTRIBUTION_PROTOCOL_VERSION);
  if (connectOptionFlag(p, "TABLEOUTPUTPARAMETERSUPPORT", false)) {
    w.boolean(E::TableOutputParameterMetadataSupport, true);
  }
  if (connectOptionFlag(p, "DESCRIBETABLEOUTPUTPARAMETER", false)) {
    w.boolean(E::DescribeTableOutputParameter, true);
  }
  if (connectOptionFlag(p, "ROWSLOTIMAGERESULT", false)) {
    w.add([](ConnectOptionsPart& target) {
      return target.addRowSlotImageResultSet(rowSlotImageTypeSet());
    });
  }
  if (connectOptionFlag(p, "SCROLLABLERESULT", false)) w.boolean(E::ScrollableResultSet, true);
  if (const zqtc::string* text = connectOptionText(p, "ASSOCIATEDCONNECTIONID")) {
    w.integer(E::AssociatedConnectionID, static_cast<std::int32_t>(connectOptionDecimal(*text)));
  }
  if (const zqtc::string* user = connectOptionText(p, "SESSIONVARIABLE:APPLICATIONUSER")) {
    w.text(E::OSUser, user->c_str());
  } else if (source.applicationUser != nullptr && source.applicationUser[0] != '\0') {
    w.text(E::OSUser, source.applicationUser);
  } else {
    w.text(E::OSUser, source.osUserName != nullptr ? source.osUserName : "");
  }
  w.boolean(E::UpdateTopologyAnwhere, true);
  w.boolean(E::QueryTimeoutSupported, true);
  w.boolean(E::XOpenXAProtocolSupported, true);
  w.text(E::FullVersionString, CLIENT_VERSION_TEXT);
  if (const zqtc::string* name = connectOptionText(p, "DATABASENAME")) {
    w.text(E::DatabaseName, name->c_str());
  }
  w.integer(E::BuildPlatform, CLIENT_BUILD_PLATFORM);
  w.integer(E::Endianness, CLIENT_ENDIANNESS);
  const zqtc::string* compress = connectOptionText(p, "COMPRESS");
  if (compress == nullptr || connectOptionFlag(p, "COMPRESS", false)) {
    std::int32_t word = compress == nullptr ? 0x100 : 0x300;
    if (connectOptionFlag(p, "COMPRESSLOCAL", false)) word |= 0x600;
    w.integer(E::CompressionLevelAndFlags, word);
  }
  w.integer(E::ClientSideColumnEncryptionVersion,
            connectOptionVersion(p, "CLIENTSIDE_ENCRYPTION_PROTOCOL_VERSION", 3, 3));
  if (connectOptionFlag(p, "STALE_PARAMETER_REEXECUTE", true)) {
    w.boolean(E::ClientSideReExecutionSupported, true);
  }
  if (heartbeatCondition(p) && heartbeatSenderIs(p, "SERVER")) {
    w.integer(E::QUILMPingTime, static_cast<std::int32_t>(p.getIntProperty("HEARTBEATTIME", 0)));
  }
  w.integer(E::FlagSet1, connectFlagSet1(p));
  if (const zqtc::string* group = connectOptionText(p, "NETWORKGROUP")) {
    w.text(E::TopologyNetworkGroup, group->c_str());
  }
  if (source.localAddress != nullptr && source.localAddress[0] != '\0') {
    w.text(E::IPAddress, source.localAddress);
  }
  return w.status();
}

}  // namespace ORVEX
