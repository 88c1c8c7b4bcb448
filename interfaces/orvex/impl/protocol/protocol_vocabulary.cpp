#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"

#include <array>
#include <cstddef>

namespace Communication::Protocol {

namespace {

struct Entry {
  std::uint8_t value;
  const char* name;
};

template <class E>
constexpr Entry entry(E value, const char* name) {
  return {static_cast<std::uint8_t>(value), name};
}

// A table of names indexed by the byte value.
using NameTable = std::array<const char*, 256>;

template <std::size_t N>
constexpr NameTable indexed(const std::array<Entry, N>& entries) {
  NameTable table{};
  for (const Entry& e : entries) table[e.value] = e.name;
  return table;
}

using SK = SegmentKind;
constexpr NameTable SEGMENT_KINDS = indexed(std::array{
    entry(SK::NIL, "NIL"), entry(SK::CMD, "CMD"), entry(SK::RETURN, "RETURN"),
    entry(SK::PROCCALL, "PROCCALL"), entry(SK::PROCREPLY, "PROCREPLY"), entry(SK::ERROR, "ERROR")});

using MT = MessageType;
constexpr NameTable MESSAGE_TYPES = indexed(std::array{
    entry(MT::NIL, "NIL"),
    entry(MT::EXECUTEDIRECT, "EXECUTEDIRECT"),
    entry(MT::PREPARE, "PREPARE"),
    entry(MT::BRISC_STREAM, "BRISC STREAM"),
    entry(MT::XA_START, "XA START"),
    entry(MT::XA_JOIN, "XA JOIN"),
    entry(MT::XA_COMMIT, "XA COMMIT"),
    entry(MT::XA_ROLLBACK, "XA ROLLBACK"),
    entry(MT::EXECUTE, "EXECUTE"),
    entry(MT::READLOB, "READLOB"),
    entry(MT::WRITELOB, "WRITELOB"),
    entry(MT::PING, "PING"),
    entry(MT::AUTHENTICATE, "AUTHENTICATE"),
    entry(MT::CONNECT, "CONNECT"),
    entry(MT::COMMIT, "COMMIT"),
    entry(MT::ROLLBACK, "ROLLBACK"),
    entry(MT::CLOSERESULTSET, "CLOSERESULTSET"),
    entry(MT::DROPSTATEMENTID, "DROPSTATEMENTID"),
    entry(MT::FETCHNEXT, "FETCHNEXT"),
    entry(MT::FETCHABSOLUTE, "FETCHABSOLUTE"),
    entry(MT::FETCHRELATIVE, "FETCHRELATIVE"),
    entry(MT::FETCHFIRST, "FETCHFIRST"),
    entry(MT::FETCHLAST, "FETCHLAST"),
    entry(MT::FETCHLASTWITHROWNO, "FETCHLASTWITHROWNO"),
    entry(MT::DISCONNECT, "DISCONNECT"),
    entry(MT::EXECUTE_ITAB, "EXECUTE ITAB"),
    entry(MT::FETCH_NEXT_ITAB, "FETCH NEXT ITAB"),
    entry(MT::INSERT_NEXT_ITAB, "INSERT NEXT ITAB"),
    entry(MT::BATCH_PREPARE, "BATCH PREPARE"),
    entry(MT::DB_CONNECT_INFO, "DB CONNECT INFO"),
    entry(MT::XOPEN_XA_START, "XOPEN XA START"),
    entry(MT::XOPEN_XA_END, "XOPEN XA END"),
    entry(MT::XOPEN_XA_PREPARE, "XOPEN XA PREPARE"),
    entry(MT::XOPEN_XA_COMMIT, "XOPEN XA COMMIT"),
    entry(MT::XOPEN_XA_ROLLBACK, "XOPEN XA ROLLBACK"),
    entry(MT::XOPEN_XA_RECOVER, "XOPEN XA RECOVER"),
    entry(MT::XOPEN_XA_FORGET, "XOPEN XA FORGET"),
    entry(MT::PREPARE_AND_EXECUTE, "PREPARE AND EXECUTE"),
    entry(MT::INSERT_NEXT_PARAMETER, "INSERT NEXT PARAMETER"),
});

using PK = PartKind;
constexpr NameTable PART_KINDS = indexed(std::array{
    entry(PK::NIL, "NIL"),
    entry(PK::COMMAND, "COMMAND"),
    entry(PK::RESULTSET, "RESULTSET"),
    entry(PK::ERROR, "ERROR"),
    entry(PK::COLUMN_RESULT, "COLUMN RESULT"),
    entry(PK::STATEMENTID, "STATEMENTID"),
    entry(PK::TRANSACTION_ID, "TRANSACTION ID"),
    entry(PK::ROWSAFFECTED, "ROWSAFFECTED"),
    entry(PK::RESULTSETID, "RESULTSETID"),
    entry(PK::TOPOLOGY_INFORMATION, "TOPOLOGY INFORMATION"),
    entry(PK::TABLE_LOCATION, "TABLE LOCATION"),
    entry(PK::READLOB_REQUEST, "READLOB REQUEST"),
    entry(PK::READLOB_REPLY, "READLOB REPLY"),
    entry(PK::ITAB_PARAMETER, "ITAB PARAMETER"),
    entry(PK::BRISC_INPUT_STREAM, "BRISC INPUT STREAM"),
    entry(PK::BRISC_OUTPUT_STREAM, "BRISC OUTPUT STREAM"),
    entry(PK::COMMANDINFO, "COMMANDINFO"),
    entry(PK::WRITELOB_REQUEST, "WRITELOB REQUEST"),
    entry(PK::CLIENT_CONTEXT, "CLIENT CONTEXT"),
    entry(PK::WRITELOB_REPLY, "WRITELOB REPLY"),
    entry(PK::PARAMETERS, "PARAMETERS"),
    entry(PK::AUTHENTICATION, "AUTHENTICATION"),
    entry(PK::SESSION_CONTEXT, "SESSION CONTEXT"),
    entry(PK::CLIENTID, "CLIENTID"),
    entry(PK::PROFILE, "PROFILE"),
    entry(PK::STATEMENT_CONTEXT, "STATEMENT CONTEXT"),
    entry(PK::PARTITION_INFO, "PARTITION INFO"),
    entry(PK::OUTPUTPARAMETERS, "OUTPUTPARAMETERS"),
    entry(PK::CONNECTOPTIONS, "CONNECTOPTIONS"),
    entry(PK::COMMITOPTIONS, "COMMITOPTIONS"),
    entry(PK::FETCHOPTIONS, "FETCHOPTIONS"),
    entry(PK::FETCHSIZE, "FETCHSIZE"),
    entry(PK::PARAMETERMETADATA, "PARAMETERMETADATA"),
    entry(PK::RESULTSETMETADATA, "RESULTSETMETADATA"),
    entry(PK::FINDLOB_REQUEST, "FINDLOB REQUEST"),
    entry(PK::FINDLOB_REPLY, "FINDLOB REPLY"),
    entry(PK::ITAB_SHARED_MEMORY, "ITAB SHARED MEMORY"),
    entry(PK::ITAB_CHUNK_METADATA, "ITAB CHUNK METADATA"),
    entry(PK::ITAB_METADATA, "ITAB METADATA"),
    entry(PK::ITAB_RESULT_CHUNK, "ITAB RESULT CHUNK"),
    entry(PK::CLIENT_INFO, "CLIENT INFO"),
    entry(PK::STREAM_DATA, "STREAM DATA"),
    entry(PK::OUTPUT_STREAM_RESULT, "OUTPUT STREAM RESULT"),
    entry(PK::KTX_REQUEST_METADATA, "KTX REQUEST METADATA"),
    entry(PK::KTX_REPLY_METADATA, "KTX REPLY METADATA"),
    entry(PK::BATCH_PREPARE, "BATCH PREPARE"),
    entry(PK::BATCH_EXECUTE, "BATCH EXECUTE"),
    entry(PK::TRANSACTION_FLAGS, "TRANSACTION FLAGS"),
    entry(PK::ROWSLOTIMAGE_RESULT, "ROWSLOTIMAGE RESULT"),
    entry(PK::DBCONNECTINFO, "DBCONNECTINFO"),
    entry(PK::LOB_FLAGS, "LOB FLAGS"),
    entry(PK::RESULTSETOPTIONS, "RESULTSETOPTIONS"),
    entry(PK::XA_TRANSACTION_INFO, "XA TRANSACTION INFO"),
    entry(PK::SESSION_VARIABLE, "SESSION VARIABLE"),
    entry(PK::WORKLOAD_REPLAY_CONTEXT, "WORKLOAD REPLAY CONTEXT"),
    entry(PK::SQL_REPLY_OPTIONS, "SQL REPLY OPTIONS"),
    entry(PK::SQL_PRINT_OPTIONS, "SQL PRINT OPTIONS"),
    entry(PK::DROP_STATEMENT_ID, "DROP STATEMENT ID"),
    entry(PK::TABLE_PARAMETER, "TABLE PARAMETER"),
    entry(PK::INCOMPLETE_PARAMETER, "INCOMPLETE PARAMETER"),
});

using CO = ConnectOptionsEnum;
constexpr NameTable CONNECT_OPTIONS = indexed(std::array{
    entry(CO::ConnectionID, "ConnectionID"),
    entry(CO::CompleteArrayExecution, "CompleteArrayExecution"),
    entry(CO::ClientLocale, "ClientLocale"),
    entry(CO::SupportsLargeBulkOperations, "SupportsLargeBulkOperations"),
    entry(CO::DistributionEnabled, "DistributionEnabled"),
    entry(CO::PrimaryConnectionId, "PrimaryConnectionId"),
    entry(CO::PrimaryConnectionHost, "PrimaryConnectionHost"),
    entry(CO::PrimaryConnectionPort, "PrimaryConnectionPort"),
    entry(CO::CompleteDatatypeSupport, "CompleteDatatypeSupport"),
    entry(CO::LargeNumberOfParametersSupport, "LargeNumberOfParametersSupport"),
    entry(CO::SystemID, "SystemID"),
    entry(CO::DataFormatVersion, "DataFormatVersion"),
    entry(CO::BriscVarcharMode, "BriscVarcharMode"),
    entry(CO::SelectForUpdateSupported, "SelectForUpdateSupported"),
    entry(CO::ClientDistributionMode, "ClientDistributionMode"),
    entry(CO::EngineDataFormatVersion, "EngineDataFormatVersion"),
    entry(CO::DistributionProtocolVersion, "DistributionProtocolVersion"),
    entry(CO::SplitBatchCommands, "SplitBatchCommands"),
    entry(CO::UseTransactionFlagsOnly, "UseTransactionFlagsOnly"),
    entry(CO::RowSlotImageParameter, "RowSlotImageParameter"),
    entry(CO::IgnoreUnknownParts, "IgnoreUnknownParts"),
    entry(CO::TableOutputParameterMetadataSupport, "TableOutputParameterMetadataSupport"),
    entry(CO::DataFormatVersion2, "DataFormatVersion2"),
    entry(CO::ItabParameter, "ItabParameter"),
    entry(CO::DescribeTableOutputParameter, "DescribeTableOutputParameter"),
    entry(CO::ColumnarResultSet, "ColumnarResultSet"),
    entry(CO::ScrollableResultSet, "ScrollableResultSet"),
    entry(CO::ClientInfoNullValueSupported, "ClientInfoNullValueSupported"),
    entry(CO::AssociatedConnectionID, "AssociatedConnectionID"),
    entry(CO::NonTransactionalPrepare, "NonTransactionalPrepare"),
    entry(CO::KtxEnabled, "KtxEnabled"),
    entry(CO::OSUser, "OSUser"),
    entry(CO::RowSlotImageResultSet, "RowSlotImageResultSet"),
    entry(CO::Endianness, "Endianness"),
    entry(CO::UpdateTopologyAnwhere, "UpdateTopologyAnwhere"),
    entry(CO::EnableArrayType, "EnableArrayType"),
    entry(CO::ImplicitLobStreaming, "ImplicitLobStreaming"),
    entry(CO::CachedViewProperty, "CachedViewProperty"),
    entry(CO::XOpenXAProtocolSupported, "XOpenXAProtocolSupported"),
    entry(CO::MasterCommitRedirectionSupported, "MasterCommitRedirectionSupported"),
    entry(CO::ActiveActiveProtocolVersion, "ActiveActiveProtocolVersion"),
    entry(CO::ActiveActiveConnectionOriginSite, "ActiveActiveConnectionOriginSite"),
    entry(CO::QueryTimeoutSupported, "QueryTimeoutSupported"),
    entry(CO::FullVersionString, "FullVersionString"),
    entry(CO::DatabaseName, "DatabaseName"),
    entry(CO::BuildPlatform, "BuildPlatform"),
    entry(CO::ImplicitXASessionSupported, "ImplicitXASessionSupported"),
    entry(CO::ClientSideColumnEncryptionVersion, "ClientSideColumnEncryptionVersion"),
    entry(CO::CompressionLevelAndFlags, "CompressionLevelAndFlags"),
    entry(CO::ClientSideReExecutionSupported, "ClientSideReExecutionSupported"),
    entry(CO::ClientReconnectWaitTimeout, "ClientReconnectWaitTimeout"),
    entry(CO::OriginalAnchorConnectionID, "OriginalAnchorConnectionID"),
    entry(CO::FlagSet1, "FlagSet1"),
    entry(CO::TopologyNetworkGroup, "TopologyNetworkGroup"),
    entry(CO::IPAddress, "IPAddress"),
    entry(CO::QUILMPingTime, "QUILMPingTime"),
});

using ST = ServiceType;
constexpr NameTable SERVICE_TYPES = indexed(
    std::array{entry(ST::OTHER, "OTHER"), entry(ST::NAME, "NAME"), entry(ST::PREPROC, "PREPROC"),
               entry(ST::INDEX, "INDEX"), entry(ST::STATS, "STATS"), entry(ST::ZOLT, "ZOLT"),
               entry(ST::COMPILE, "COMPILE"), entry(ST::BREVO, "BREVO"), entry(ST::TARN, "TARN")});

}  // namespace

const FlagName FLAG_SET1_NAMES[FLAG_SET1_COUNT] = {
    {FlagSet1::HoldCursorOverRollbackSupported, "HoldCursorOverRollbackSupported"},
    {FlagSet1::SupportDropStatementIDPart, "SupportDropStatementIDPart"},
    {FlagSet1::SupportFullCompileOnPrepare, "SupportFullCompileOnPrepare"},
    {FlagSet1::Support32BitFetchSize, "Support32BitFetchSize"},
    {FlagSet1::SupportSessionContextOnSecondary, "SupportSessionContextOnSecondary"},
    {FlagSet1::SupportSavepointSQL, "SupportSavepointSQL"},
    {FlagSet1::SupportDeferredPrepare, "SupportDeferredPrepare"},
    {FlagSet1::SupportImplicitXAJoinOnPrepare, "SupportImplicitXAJoinOnPrepare"},
    {FlagSet1::SupportSessionContextPartOnConnect, "SupportSessionContextPartOnConnect"},
    {FlagSet1::SupportInputTableParameter, "SupportInputTableParameter"},
    {FlagSet1::SupportIdlePing, "SupportIdlePing"},
    {FlagSet1::SupportIdlePingDuringRequest, "SupportIdlePingDuringRequest"},
};

const char* segmentKindName(std::uint8_t kind) noexcept { return SEGMENT_KINDS[kind]; }
const char* messageTypeName(std::uint8_t type) noexcept { return MESSAGE_TYPES[type]; }
const char* partKindName(std::uint8_t kind) noexcept { return PART_KINDS[kind]; }
const char* connectOptionName(std::uint8_t id) noexcept { return CONNECT_OPTIONS[id]; }
const char* serviceTypeName(std::int32_t type) noexcept {
  return type >= 0 && type <= 255 ? SERVICE_TYPES[static_cast<std::size_t>(type)] : nullptr;
}

}  // namespace Communication::Protocol
