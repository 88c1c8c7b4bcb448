// The numeric vocabulary of the wire protocol: segment kinds, message types,
// command options, part kinds, part attributes, option type codes, connect
// option ids with the FlagSet1 bits, and the service types of topology
// hosts. The values are the protocol's and never change.
//
// The names functions give the text the system prints for a value, or null
// for a value outside the table (vocabulary_print.h writes the fallback
// texts). Pure; any thread may call.
#pragma once

#include <cstdint>

#include "interfaces/orvex/sql_type.h"

namespace Communication::Protocol {

// Segment header byte 12.
enum class SegmentKind : std::uint8_t {
  NIL = 0,
  CMD = 1,     // request
  RETURN = 2,  // reply
  PROCCALL = 3,
  PROCREPLY = 4,
  ERROR = 5,
};

// Request segment header byte 13.
enum class MessageType : std::uint8_t {
  NIL = 0,
  EXECUTEDIRECT = 2,
  PREPARE = 3,
  BRISC_STREAM = 4,
  XA_START = 5,
  XA_JOIN = 6,
  XA_COMMIT = 7,
  XA_ROLLBACK = 8,
  EXECUTE = 13,
  READLOB = 16,
  WRITELOB = 17,
  FINDLOB = 18,  // sent by the LOB search; has no printed name (INVALID(18))
  PING = 25,
  AUTHENTICATE = 65,
  CONNECT = 66,
  COMMIT = 67,
  ROLLBACK = 68,
  CLOSERESULTSET = 69,
  DROPSTATEMENTID = 70,
  FETCHNEXT = 71,
  FETCHABSOLUTE = 72,
  FETCHRELATIVE = 73,
  FETCHFIRST = 74,
  FETCHLAST = 75,
  FETCHLASTWITHROWNO = 76,
  DISCONNECT = 77,
  EXECUTE_ITAB = 78,
  FETCH_NEXT_ITAB = 79,
  INSERT_NEXT_ITAB = 80,
  BATCH_PREPARE = 81,
  DB_CONNECT_INFO = 82,
  XOPEN_XA_START = 83,
  XOPEN_XA_END = 84,
  XOPEN_XA_PREPARE = 85,
  XOPEN_XA_COMMIT = 86,
  XOPEN_XA_ROLLBACK = 87,
  XOPEN_XA_RECOVER = 88,
  XOPEN_XA_FORGET = 89,
  PREPARE_AND_EXECUTE = 90,
  INSERT_NEXT_PARAMETER = 91,
};

// Request segment header byte 15, a bit set.
struct CommandOptions {
  enum : std::uint8_t {
    SELFETCH_OFF = 0x01,
    NO_RESULTSET_CLOSE = 0x04,
    HOLD_OVER_COMMIT = 0x08,
    EXECUTE_LOCALLY = 0x10,
    SCROLLABLE_CURSOR = 0x20,
    HOLD_OVER_ROLLBACK = 0x40,
  };
};

// Part header byte 0.
enum class PartKind : std::uint8_t {
  NIL = 0,
  COMMAND = 3,
  RESULTSET = 5,
  ERROR = 6,
  COLUMN_RESULT = 9,
  STATEMENTID = 10,
  TRANSACTION_ID = 11,
  ROWSAFFECTED = 12,
  RESULTSETID = 13,
  TOPOLOGY_INFORMATION = 15,
  TABLE_LOCATION = 16,
  READLOB_REQUEST = 17,
  READLOB_REPLY = 18,
  ITAB_PARAMETER = 24,
  BRISC_INPUT_STREAM = 25,
  BRISC_OUTPUT_STREAM = 26,
  COMMANDINFO = 27,
  WRITELOB_REQUEST = 28,
  CLIENT_CONTEXT = 29,
  WRITELOB_REPLY = 30,
  PARAMETERS = 32,
  AUTHENTICATION = 33,
  SESSION_CONTEXT = 34,
  CLIENTID = 35,
  PROFILE = 38,
  STATEMENT_CONTEXT = 39,
  PARTITION_INFO = 40,
  OUTPUTPARAMETERS = 41,
  CONNECTOPTIONS = 42,
  COMMITOPTIONS = 43,
  FETCHOPTIONS = 44,
  FETCHSIZE = 45,
  PARAMETERMETADATA = 47,
  RESULTSETMETADATA = 48,
  FINDLOB_REQUEST = 49,
  FINDLOB_REPLY = 50,
  ITAB_SHARED_MEMORY = 51,
  ITAB_CHUNK_METADATA = 53,
  ITAB_METADATA = 55,
  ITAB_RESULT_CHUNK = 56,
  CLIENT_INFO = 57,
  STREAM_DATA = 58,
  OUTPUT_STREAM_RESULT = 59,
  KTX_REQUEST_METADATA = 60,
  KTX_REPLY_METADATA = 61,
  BATCH_PREPARE = 62,
  BATCH_EXECUTE = 63,
  TRANSACTION_FLAGS = 64,
  ROWSLOTIMAGE_RESULT = 66,
  DBCONNECTINFO = 67,
  LOB_FLAGS = 68,
  RESULTSETOPTIONS = 69,
  XA_TRANSACTION_INFO = 70,
  SESSION_VARIABLE = 71,
  WORKLOAD_REPLAY_CONTEXT = 72,
  SQL_REPLY_OPTIONS = 73,
  SQL_PRINT_OPTIONS = 74,
  DROP_STATEMENT_ID = 75,
  TABLE_PARAMETER = 76,
  INCOMPLETE_PARAMETER = 77,
};

// The part kind as the byte of the part header.
constexpr std::uint8_t partKindCode(PartKind k) noexcept { return static_cast<std::uint8_t>(k); }

// Part header byte 1, a bit set.
struct PartAttributes {
  enum : std::uint8_t {
    LAST_PACKET = 0x01,
    NEXT_PACKET = 0x02,
    FIRST_PACKET = 0x04,
    ROW_NOT_FOUND = 0x08,
    RESULTSET_CLOSED = 0x10,
  };
};

// The type code byte of an option: the ORVEX_SQLType values that option
// parts carry, and the width of their value.
enum class OptionType : std::uint8_t {
  TINYINT = ORVEX_SQLTYPE_TINYINT,  // 1 byte
  INT = ORVEX_SQLTYPE_INT,          // int32
  BIGINT = ORVEX_SQLTYPE_BIGINT,    // int64
  DOUBLE = ORVEX_SQLTYPE_DOUBLE,    // 8-byte floating point
  BOOLEAN = ORVEX_SQLTYPE_BOOLEAN,  // 1 byte, non-zero is true
  STRING = ORVEX_SQLTYPE_STRING,    // int16 length, then the bytes
  NSTRING = ORVEX_SQLTYPE_NSTRING,  // int16 length, then the bytes; single-line option parts only
  BSTRING = ORVEX_SQLTYPE_BSTRING,  // int16 length, then the bytes
};

// Option ids of the CONNECTOPTIONS part.
enum class ConnectOptionsEnum : std::uint8_t {
  ConnectionID = 1,
  CompleteArrayExecution = 2,
  ClientLocale = 3,
  SupportsLargeBulkOperations = 4,
  DistributionEnabled = 5,
  PrimaryConnectionId = 6,
  PrimaryConnectionHost = 7,
  PrimaryConnectionPort = 8,
  CompleteDatatypeSupport = 9,
  LargeNumberOfParametersSupport = 10,
  SystemID = 11,
  DataFormatVersion = 12,
  BriscVarcharMode = 13,
  SelectForUpdateSupported = 14,
  ClientDistributionMode = 15,
  EngineDataFormatVersion = 16,
  DistributionProtocolVersion = 17,
  SplitBatchCommands = 18,
  UseTransactionFlagsOnly = 19,
  RowSlotImageParameter = 20,
  IgnoreUnknownParts = 21,
  TableOutputParameterMetadataSupport = 22,
  DataFormatVersion2 = 23,
  ItabParameter = 24,
  DescribeTableOutputParameter = 25,
  ColumnarResultSet = 26,
  ScrollableResultSet = 27,
  ClientInfoNullValueSupported = 28,
  AssociatedConnectionID = 29,
  NonTransactionalPrepare = 30,
  KtxEnabled = 31,
  OSUser = 32,
  RowSlotImageResultSet = 33,
  Endianness = 34,
  UpdateTopologyAnwhere = 35,
  EnableArrayType = 36,
  ImplicitLobStreaming = 37,
  CachedViewProperty = 38,
  XOpenXAProtocolSupported = 39,
  MasterCommitRedirectionSupported = 40,
  ActiveActiveProtocolVersion = 41,
  ActiveActiveConnectionOriginSite = 42,
  QueryTimeoutSupported = 43,
  FullVersionString = 44,
  DatabaseName = 45,
  BuildPlatform = 46,
  ImplicitXASessionSupported = 47,
  ClientSideColumnEncryptionVersion = 48,
  CompressionLevelAndFlags = 49,
  ClientSideReExecutionSupported = 50,
  ClientReconnectWaitTimeout = 51,
  OriginalAnchorConnectionID = 52,
  FlagSet1 = 53,
  TopologyNetworkGroup = 54,
  IPAddress = 55,
  QUILMPingTime = 56,
};

// Bits of the INT value of connect option FlagSet1, in printing order.
struct FlagSet1 {
  enum : std::uint32_t {
    HoldCursorOverRollbackSupported = 0x1,
    SupportDropStatementIDPart = 0x2,
    SupportFullCompileOnPrepare = 0x4,
    Support32BitFetchSize = 0x8,
    SupportSessionContextOnSecondary = 0x10,
    SupportSavepointSQL = 0x20,
    SupportDeferredPrepare = 0x40,
    SupportImplicitXAJoinOnPrepare = 0x80,
    SupportSessionContextPartOnConnect = 0x100,
    SupportInputTableParameter = 0x200,
    SupportIdlePing = 0x400,
    SupportIdlePingDuringRequest = 0x800,
  };
};

// The service of a host in the topology.
enum class ServiceType : std::int32_t {
  OTHER = 0,
  NAME = 1,
  PREPROC = 2,
  INDEX = 3,
  STATS = 4,
  ZOLT = 5,
  COMPILE = 7,
  BREVO = 8,
  TARN = 9,
};

// The printed names; null for a value outside the table.
const char* segmentKindName(std::uint8_t kind) noexcept;
const char* messageTypeName(std::uint8_t type) noexcept;
const char* partKindName(std::uint8_t kind) noexcept;
const char* connectOptionName(std::uint8_t id) noexcept;
const char* serviceTypeName(std::int32_t type) noexcept;

// The FlagSet1 bits with their names, in printing order.
struct FlagName {
  std::uint32_t bit;
  const char* name;
};
inline constexpr std::uint32_t FLAG_SET1_COUNT = 12;
extern const FlagName FLAG_SET1_NAMES[FLAG_SET1_COUNT];

}  // namespace Communication::Protocol
