#include "interfaces/orvex/impl/client_runtime/connect_options.h"

#include <cstring>

#include "interfaces/orvex/impl/properties/property_readers.h"
#include "interfaces/orvex/impl/transport/connection_uri.h"

namespace ORVEX {

namespace {

using Communication::Protocol::ConnectOptionsEnum;
using Communication::Protocol::ConnectOptionsPart;
using Communication::Protocol::FlagSet1;
using Property = ConnectProperty;
using PropertyReaders::equalsWord;
using PropertyReaders::readBoolean;
using PropertyReaders::readSigned;
using PropertyReaders::readUnsigned;

struct RowSlotImageSet {
  std::uint8_t bits[32] = {};
  RowSlotImageSet() noexcept {
    for (const int n : {2, 3, 5, 6, 7, 9, 11, 13, 29, 30, 33, 35, 61}) {
      bits[n / 8] = static_cast<std::uint8_t>(bits[n / 8] | (1u << (n % 8)));
    }
  }
};

const zqtc::string* connectOptionText(const ConnectionURI& p, ConnectProperty id) {
  return p.getProperty(ConnectPropertyTable::nameOf(id));
}

// A version property: its number when that is at most `highest`, else (and
// when absent) the row's default. The off words read as 0.
std::int32_t connectOptionVersion(const ConnectionURI& p, ConnectProperty id,
                                  std::uint32_t highest) {
  const std::uint32_t v = readUnsigned(p, id);
  return static_cast<std::int32_t>(v <= highest ? v : PropertyReaders::absentUnsigned(id));
}

// HEARTBEATTIME, absent 1, is not 0 and there is no WEBSOCKETURL.
bool heartbeatCondition(const ConnectionURI& p) {
  return readUnsigned(p, Property::HEARTBEATTIME, 1) != 0 &&
         connectOptionText(p, Property::WEBSOCKETURL) == nullptr;
}

bool heartbeatSenderIs(const ConnectionURI& p, const char* sender) {
  return connectOptionText(p, Property::HEARTBEATSENDER) == nullptr ||
         equalsWord(p, Property::HEARTBEATSENDER, sender);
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
  return PropertyReaders::readScope(properties, Property::DISTRIBUTION);
}

std::int32_t connectFlagSet1(const ConnectionURI& properties) {
  std::uint32_t f = FlagSet1::HoldCursorOverRollbackSupported |
                    FlagSet1::SupportDropStatementIDPart | FlagSet1::SupportFullCompileOnPrepare |
                    FlagSet1::Support32BitFetchSize | FlagSet1::SupportSessionContextOnSecondary |
                    FlagSet1::SupportImplicitXAJoinOnPrepare;
  if (readBoolean(properties, Property::tableInputParameterSupport)) {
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

  w.boolean(E::CompleteArrayExecution, readBoolean(p, Property::COMPLETEARRAYEXECUTION));
  const std::int32_t dataFormat =
      static_cast<std::uint8_t>(readSigned(p, Property::DATAFORMATSUPPORT));
  w.integer(E::DataFormatVersion, dataFormat == 1 || dataFormat == 3 ? dataFormat : 1);
  if (dataFormat == 1 || (dataFormat >= 4 && dataFormat <= 8)) {
    w.integer(E::DataFormatVersion2, dataFormat);
  }
  const auto anchor =
      static_cast<std::int32_t>(readSigned(p, Property::CONNECTOPTIONS_ORIGINAL_ANCHORCONNID));
  if (anchor != 0) w.integer(E::OriginalAnchorConnectionID, anchor);
  if (connectOptionText(p, Property::CONNECTOPTIONS_RECONNECTTIMEOUT) != nullptr) {
    w.integer(E::ClientReconnectWaitTimeout,
              static_cast<std::int32_t>(readSigned(p, Property::CONNECTOPTIONS_RECONNECTTIMEOUT)));
  }
  w.boolean(E::LargeNumberOfParametersSupport,
            readBoolean(p, Property::LARGENUMBEROFPARAMETERSUPPORT));
  if (const zqtc::string* locale = connectOptionText(p, Property::LOCALE)) {
    w.text(E::ClientLocale, locale->c_str());
  }
  const std::int32_t mode = distributionModeOf(p);
  if (mode != 0) {
    w.boolean(E::DistributionEnabled, true);
    w.integer(E::ClientDistributionMode, mode);
  }
  if (equalsWord(p, Property::VARCHARMODE, "BRISC")) w.boolean(E::BriscVarcharMode, true);
  // Written only when asked for, whatever the connection's own default.
  if (readBoolean(p, Property::CACHEDVIEWTS, false)) w.boolean(E::CachedViewProperty, true);
  w.integer(E::ActiveActiveProtocolVersion,
            connectOptionVersion(p, Property::SYSTEMREPLICATION_PROTOCOL_VERSION, 2));
  const std::int64_t site = readSigned(p, Property::SYSTEMREPLICATION_ANCHOR_SYSTEMTYPE);
  w.integer(E::ActiveActiveConnectionOriginSite,
            site >= 0 && site <= 3 ? static_cast<std::int32_t>(site) : 0);
  w.boolean(E::SelectForUpdateSupported, true);
  w.boolean(E::MasterCommitRedirectionSupported, true);
  w.boolean(E::ImplicitXASessionSupported, true);
  w.boolean(E::NonTransactionalPrepare, readBoolean(p, Property::NONTRANSACTIONALPREPARE));
  w.integer(E::DistributionProtocolVersion, CLIENT_DISTRIBUTION_PROTOCOL_VERSION);
  if (readBoolean(p, Property::TABLEOUTPUTPARAMETERSUPPORT)) {
    w.boolean(E::TableOutputParameterMetadataSupport, true);
  }
  if (readBoolean(p, Property::DESCRIBETABLEOUTPUTPARAMETER)) {
    w.boolean(E::DescribeTableOutputParameter, true);
  }
  if (readBoolean(p, Property::ROWSLOTIMAGERESULT)) {
    w.add([](ConnectOptionsPart& target) {
      return target.addRowSlotImageResultSet(rowSlotImageTypeSet());
    });
  }
  if (readBoolean(p, Property::SCROLLABLERESULT)) w.boolean(E::ScrollableResultSet, true);
  if (connectOptionText(p, Property::ASSOCIATEDCONNECTIONID) != nullptr) {
    w.integer(E::AssociatedConnectionID,
              static_cast<std::int32_t>(readSigned(p, Property::ASSOCIATEDCONNECTIONID)));
  }
  if (const zqtc::string* user = connectOptionText(p, Property::SESSIONVARIABLE_APPLICATIONUSER)) {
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
  if (const zqtc::string* name = connectOptionText(p, Property::DATABASENAME)) {
    w.text(E::DatabaseName, name->c_str());
  }
  w.integer(E::BuildPlatform, CLIENT_BUILD_PLATFORM);
  w.integer(E::Endianness, CLIENT_ENDIANNESS);
  const bool compress = connectOptionText(p, Property::COMPRESS) != nullptr;
  if (!compress || readBoolean(p, Property::COMPRESS)) {
    std::int32_t word = compress ? 0x300 : 0x100;
    if (readBoolean(p, Property::COMPRESSLOCAL)) word |= 0x600;
    w.integer(E::CompressionLevelAndFlags, word);
  }
  w.integer(E::ClientSideColumnEncryptionVersion,
            connectOptionVersion(p, Property::CLIENTSIDE_ENCRYPTION_PROTOCOL_VERSION, 3));
  if (readBoolean(p, Property::STALE_PARAMETER_REEXECUTE)) {
    w.boolean(E::ClientSideReExecutionSupported, true);
  }
  if (heartbeatCondition(p) && heartbeatSenderIs(p, "SERVER")) {
    w.integer(E::QUILMPingTime,
              static_cast<std::int32_t>(readUnsigned(p, Property::HEARTBEATTIME)));
  }
  w.integer(E::FlagSet1, connectFlagSet1(p));
  if (const zqtc::string* group = connectOptionText(p, Property::NETWORKGROUP)) {
    w.text(E::TopologyNetworkGroup, group->c_str());
  }
  if (source.localAddress != nullptr && source.localAddress[0] != '\0') {
    w.text(E::IPAddress, source.localAddress);
  }
  return w.status();
}

}  // namespace ORVEX
