// The connect property table: its rows are consistent, the aliases and the
// secrets are the ones the maps and the traces must know, and every
// property reads as its default when it is absent.
#include "interfaces/orvex/impl/properties/connect_property_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "basisclient/ascii_case.h"
#include "interfaces/orvex/impl/properties/connect_properties.h"
#include "interfaces/orvex/impl/properties/property_readers.h"
#include "interfaces/orvex/impl/trace/testing/encoded_texts.h"

namespace ORVEX {
namespace {

using P = ConnectProperty;
using testing::heap;

std::string upper(const char* name) {
  std::string out(name);
  for (char& c : out) c = Basis::toUpperASCII(c);
  return out;
}

TEST(ConnectPropertyTable, RowsAreInIdOrderWithUniqueNames) {
  std::set<std::string> names;
  for (std::size_t i = 0; i < ConnectPropertyTable::ROW_COUNT; ++i) {
    const ConnectPropertyRow& row = ConnectPropertyTable::ROWS[i];
    EXPECT_EQ(static_cast<std::size_t>(row.id), i) << row.name;
    EXPECT_EQ(&ConnectPropertyTable::row(row.id), &row) << row.name;
    ASSERT_NE(row.name, nullptr);
    EXPECT_TRUE(names.insert(upper(row.name)).second) << row.name;
    if (row.alias != nullptr) {
      EXPECT_TRUE(names.insert(upper(row.alias)).second) << row.alias;
    }
    // A number rule belongs to the numbers only, and every number has one.
    const bool number = row.kind == PropertyKind::Unsigned || row.kind == PropertyKind::Signed;
    EXPECT_EQ(row.rule != NumberRule::None, number) << row.name;
  }
}

TEST(ConnectPropertyTable, TheAliasesAndTheSecrets) {
  const std::map<std::string, std::string> aliases = {
      {"proxyHostname", "PROXY_HOST"},
      {"proxyPort", "PROXY_PORT"},
      {"proxyUserName", "PROXY_USERID"},
      {"proxyPassword", "PROXY_PASSWORD"},
      {"proxyNimboAccount", "PROXY_NIMBO_ACCOUNT"},
      {"staleParameterReexecute", "STALE_PARAMETER_REEXECUTE"},
      {"cseKeyStorePassword", "CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD"},
      {"cseKeyStoreFilename", "CLIENTSIDE_ENCRYPTION_KEYSTORE_FILENAME"},
      {"cseAlterTableBatchsize", "CLIENTSIDE_ENCRYPTION_ALTER_TABLE_BATCHSIZE"},
  };
  const std::set<std::string> secrets = {"KEY",
                                         "CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD",
                                         "PROXY_PASSWORD",
                                         "sslKeyStore",
                                         "sslInternalKeyStore",
                                         "sslTrustStore",
                                         "sslInternalTrustStore"};
  std::map<std::string, std::string> foundAliases;
  std::set<std::string> foundSecrets;
  for (const ConnectPropertyRow& row : ConnectPropertyTable::ROWS) {
    if (row.alias != nullptr) foundAliases[row.alias] = row.name;
    if (row.secret) foundSecrets.insert(row.name);
  }
  EXPECT_EQ(foundAliases, aliases);
  EXPECT_EQ(foundSecrets, secrets);
}

// What every property reads as when the map does not hold it, by the reader
// of its kind: numbers as numbers, booleans as 0 or 1, texts as themselves
// ("-" for none), a port as its number.
std::string absentReading(const ConnectPropertyRow& row) {
  const ConnectProperties empty(heap());
  switch (row.kind) {
    case PropertyKind::Unsigned:
      return std::to_string(PropertyReaders::readUnsigned(empty, row.id));
    case PropertyKind::Signed:
      return std::to_string(PropertyReaders::readSigned(empty, row.id));
    case PropertyKind::Boolean:
      return PropertyReaders::readBoolean(empty, row.id) ? "1" : "0";
    case PropertyKind::Scope:
      return std::to_string(PropertyReaders::readScope(empty, row.id));
    case PropertyKind::Port:
      return std::to_string(PropertyReaders::readPort(empty, row.id).port);
    case PropertyKind::Text: {
      bool present = false;
      const zqtc::string text = PropertyReaders::readText(empty, row.id, present);
      return row.absent == nullptr ? "-" : text.c_str();
    }
  }
  return "?";
}

TEST(ConnectPropertyTable, EveryPropertyReadsAsItsDefaultWhenAbsent) {
  using K = PropertyKind;
  using R = NumberRule;
  const struct {
    P id;
    K kind;
    R rule;
    const char* absent;
  } expected[] = {
      {P::ANCHORCONNID, K::Signed, R::Wide, "0"},
      {P::ANCHORLOCHOST, K::Text, R::None, "-"},
      {P::ANCHORLOCPORT, K::Signed, R::Wide, "0"},
      {P::ASSOCIATEDCONNECTIONID, K::Signed, R::Wide, "0"},
      {P::AUTOCOMMIT, K::Boolean, R::None, "0"},
      {P::BINDADDRESS, K::Text, R::None, "-"},
      {P::BRISCTIMEFORMAT, K::Boolean, R::None, "0"},
      {P::CACHEDVIEWTS, K::Boolean, R::None, "1"},
      {P::CAPTUREREPLAYSTATE, K::Text, R::None, "-"},
      {P::CAPTUREREPLAYTESTNAME, K::Text, R::None, "-"},
      {P::CESU8SQL, K::Boolean, R::None, "1"},
      {P::CHOPBLANKS, K::Boolean, R::None, "0"},
      {P::CHOPBLANKSINPUT, K::Boolean, R::None, "0"},
      {P::CLIENTRECONNECTWAITTIMEOUT, K::Signed, R::Int, "0"},
      {P::CLIENTSIDE_ENCRYPTION_ALTER_TABLE_BATCHSIZE, K::Signed, R::StreamInt, "0"},
      {P::CLIENTSIDE_ENCRYPTION_KEYSTORE_FILENAME, K::Text, R::None, "-"},
      {P::CLIENTSIDE_ENCRYPTION_KEYSTORE_PASSWORD, K::Text, R::None, "-"},
      {P::CLIENTSIDE_ENCRYPTION_PROTOCOL_VERSION, K::Unsigned, R::Decimal, "3"},
      {P::COMMUNICATIONTIMEOUT, K::Unsigned, R::Decimal, "0"},
      {P::COMPATIBLEMETADATA, K::Boolean, R::None, "0"},
      {P::COMPLETEARRAYEXECUTION, K::Boolean, R::None, "0"},
      {P::COMPRESS, K::Boolean, R::None, "0"},
      {P::COMPRESSLOCAL, K::Boolean, R::None, "0"},
      {P::CONNECTOPTIONS_ORIGINAL_ANCHORCONNID, K::Signed, R::Wide, "0"},
      {P::CONNECTOPTIONS_RECONNECTTIMEOUT, K::Signed, R::Wide, "0"},
      {P::CONNECTTIMEOUT, K::Unsigned, R::AnyBase, "0"},
      {P::CS, K::Text, R::None, "-"},
      {P::CURRENTSCHEMA, K::Text, R::None, "-"},
      {P::CURSORHOLDABILITYTYPE, K::Text, R::None, "-"},
      {P::connDownRollbackError, K::Boolean, R::None, "0"},
      {P::DATABASENAME, K::Text, R::None, "-"},
      {P::DATAFORMATSUPPORT, K::Signed, R::Int, "8"},
      {P::DECIMALPOINTSEPARATOR, K::Text, R::None, "."},
      {P::DESCRIBETABLEOUTPUTPARAMETER, K::Boolean, R::None, "0"},
      {P::DISABLEDATETOCHARACTER, K::Boolean, R::None, "0"},
      {P::DISTRIBUTION, K::Scope, R::None, "0"},
      {P::EMPTYTIMESTAMPISNULL, K::Boolean, R::None, "1"},
      {P::ENCRYPT, K::Boolean, R::None, "0"},
      {P::FETCHSIZE, K::Unsigned, R::Decimal, "0"},
      {P::HEARTBEATSENDER, K::Text, R::None, "-"},
      {P::HEARTBEATTIME, K::Unsigned, R::Stream, "0"},
      {P::HINTROUTED, K::Boolean, R::None, "0"},
      {P::HINTROUTINGBACKOFFMAX, K::Unsigned, R::Decimal, "300"},
      {P::HINTROUTINGBACKOFFMIN, K::Unsigned, R::Decimal, "5"},
      {P::IGNORESERVERWARNINGS, K::Text, R::None, "-"},
      {P::IGNORETOPOLOGY, K::Boolean, R::None, "0"},
      {P::IS_SECONDARY_CONNECTION, K::Boolean, R::None, "0"},
      {P::ISOLATIONLEVEL, K::Unsigned, R::AnyBase, "1"},
      {P::ISOTIMESTAMPOUTPUT, K::Boolean, R::None, "0"},
      {P::KEY, K::Text, R::None, "-"},
      {P::LARGENUMBEROFPARAMETERSUPPORT, K::Boolean, R::None, "0"},
      {P::LOBSupportedDatabaseProcedure, K::Boolean, R::None, "0"},
      {P::LOCALE, K::Text, R::None, "-"},
      {P::lockUserStoreOnKeyRead, K::Boolean, R::None, "1"},
      {P::maxLazyDroppedStatements, K::Signed, R::Int, "50"},
      {P::NETWORKGROUP, K::Text, R::None, "-"},
      {P::NODECONNECTTIMEOUT, K::Unsigned, R::AnyBase, "60000"},
      {P::NONTRANSACTIONALPREPARE, K::Boolean, R::None, "0"},
      {P::PACKETSIZE, K::Unsigned, R::Stream, "1048576"},
      {P::PACKETSIZELIMIT, K::Unsigned, R::Stream, "2147483647"},
      {P::PARTITION_AWARE_CONNECTION_SELECT, K::Boolean, R::None, "1"},
      {P::PARTITIONSELECTSTRATEGY, K::Text, R::None, "ROUNDROBIN"},
      {P::PBKDF2ITERATIONLIMIT, K::Unsigned, R::Stream, "1000000"},
      {P::PREFETCH, K::Boolean, R::None, "1"},
      {P::PRIMARYCONNECTION, K::Text, R::None, "ANCHOR"},
      {P::PRIMARYCONNID, K::Signed, R::Wide, "0"},
      {P::PRIMARYLOCHOST, K::Text, R::None, "-"},
      {P::PRIMARYLOCPORT, K::Signed, R::Wide, "0"},
      {P::PROXY_HOST, K::Text, R::None, "-"},
      {P::PROXY_NIMBO_ACCOUNT, K::Text, R::None, "-"},
      {P::PROXY_PASSWORD, K::Text, R::None, "-"},
      {P::PROXY_PORT, K::Port, R::None, "1080"},
      {P::PROXY_USERID, K::Text, R::None, "-"},
      {P::proxyHttp, K::Boolean, R::None, "0"},
      {P::RECONNECT, K::Boolean, R::None, "1"},
      {P::REPLAYCONTEXTINFO, K::Text, R::None, "-"},
      {P::REPORTDECFLOATSCALE, K::Boolean, R::None, "0"},
      {P::resolveHostName, K::Text, R::None, "-"},
      {P::routeDirectExecute, K::Boolean, R::None, "0"},
      {P::ROWSLOTIMAGERESULT, K::Boolean, R::None, "0"},
      {P::SCROLLABLERESULT, K::Boolean, R::None, "0"},
      {P::secondarySessionFallback, K::Boolean, R::None, "0"},
      {P::SESSIONVARIABLE_APPLICATIONUSER, K::Text, R::None, "-"},
      {P::SIMULATE_NODATAFOUND, K::Boolean, R::None, "1"},
      {P::SITETYPE, K::Text, R::None, "-"},
      {P::SPACEOPTION, K::Boolean, R::None, "0"},
      {P::SPATIALTYPES, K::Boolean, R::None, "0"},
      {P::SPLITBATCHCOMMANDS, K::Boolean, R::None, "1"},
      {P::SPLITBATCHTHRESHOLD, K::Signed, R::Int, "0"},
      {P::SQLMODE, K::Text, R::None, "INTERNAL"},
      {P::sslCreateSelfSignedCertificate, K::Boolean, R::None, "0"},
      {P::sslCryptoProvider, K::Text, R::None, "-"},
      {P::sslDatabaseReplication, K::Boolean, R::None, "0"},
      {P::sslHostNameInCertificate, K::Text, R::None, "-"},
      {P::sslInternalKeyStore, K::Text, R::None, "-"},
      {P::sslInternalTrustStore, K::Text, R::None, "-"},
      {P::sslKeyStore, K::Text, R::None, "-"},
      {P::sslSNIHostname, K::Text, R::None, "-"},
      {P::sslSNIRequest, K::Boolean, R::None, "1"},
      {P::sslTrustStore, K::Text, R::None, "-"},
      {P::sslValidateCertificate, K::Boolean, R::None, "1"},
      {P::STALE_PARAMETER_REEXECUTE, K::Boolean, R::None, "1"},
      {P::STATEMENTCACHESIZE, K::Signed, R::StreamInt, "0"},
      {P::STATEMENTCACHETRACKSIZE, K::Signed, R::StreamInt, "0"},
      {P::SYSTEMREPLICATION_ANCHOR_SYSTEMTYPE, K::Signed, R::Wide, "0"},
      {P::SYSTEMREPLICATION_PROTOCOL_VERSION, K::Unsigned, R::AnyBase, "2"},
      {P::TABLEOUTPUTPARAMETERSUPPORT, K::Boolean, R::None, "0"},
      {P::tableInputParameterSupport, K::Boolean, R::None, "0"},
      {P::TCPKEEPALIVECOUNT, K::Unsigned, R::Stream, "5"},
      {P::TCPKEEPALIVEIDLE, K::Unsigned, R::Stream, "200"},
      {P::TCPKEEPALIVEINTERVAL, K::Unsigned, R::Stream, "4"},
      {P::VARCHARMODE, K::Text, R::None, "-"},
      {P::VIRTUALHOSTNAME, K::Text, R::None, "-"},
      {P::WEBSOCKETPINGTIMEOUT, K::Unsigned, R::Stream, "30000"},
      {P::WEBSOCKETURL, K::Text, R::None, "-"},
  };
  ASSERT_EQ(std::size(expected), ConnectPropertyTable::ROW_COUNT);
  for (const auto& e : expected) {
    const ConnectPropertyRow& row = ConnectPropertyTable::row(e.id);
    EXPECT_EQ(row.kind, e.kind) << row.name;
    EXPECT_EQ(row.rule, e.rule) << row.name;
    EXPECT_EQ(absentReading(row), e.absent) << row.name;
  }
}

}  // namespace
}  // namespace ORVEX
