"""The numeric vocabulary of the wire protocol: segment kinds, message types,
command options, part kinds, part attributes, option type codes, function
codes, connect option ids and the ids of the other option parts.

Member names are the names the system prints for a value, with blanks written
as underscores (``MessageType.BRISC_STREAM`` prints "BRISC STREAM");
``printed_name`` gives the printed text, with the system's fallback text for
values outside the table. The ids are transcribed here by hand and shared
with nothing else.
"""

from enum import IntEnum, IntFlag

__all__ = [
    "SegmentKind", "MessageType", "CommandOptions", "PacketOptions", "PartKind",
    "PartAttributes", "TypeCode", "ErrorLevel", "FunctionCode",
    "TRANSACTION_STARTING_FUNCTION_CODES", "ConnectOption", "FlagSet1", "ServiceType",
    "TransactionFlag", "StatementContextOption", "SessionContextOption",
    "ClientContextOption", "CommandInfoOption", "DBConnectInfoOption", "ProfileOption",
    "FetchOption", "ResultSetOption", "WorkloadReplayContextOption", "printed_name",
]


class SegmentKind(IntEnum):
    """Segment header byte 12."""
    NIL = 0
    CMD = 1  # request
    RETURN = 2  # reply
    PROCCALL = 3
    PROCREPLY = 4
    ERROR = 5  # reply that carries an ERROR part


class MessageType(IntEnum):
    """Request segment header byte 13: what the request asks for."""
    NIL = 0
    EXECUTEDIRECT = 2
    PREPARE = 3
    BRISC_STREAM = 4
    XA_START = 5
    XA_JOIN = 6
    XA_COMMIT = 7
    XA_ROLLBACK = 8
    EXECUTE = 13
    READLOB = 16
    WRITELOB = 17
    PING = 25
    AUTHENTICATE = 65
    CONNECT = 66
    COMMIT = 67
    ROLLBACK = 68
    CLOSERESULTSET = 69
    DROPSTATEMENTID = 70
    FETCHNEXT = 71
    FETCHABSOLUTE = 72
    FETCHRELATIVE = 73
    FETCHFIRST = 74
    FETCHLAST = 75
    FETCHLASTWITHROWNO = 76
    DISCONNECT = 77
    EXECUTE_ITAB = 78
    FETCH_NEXT_ITAB = 79
    INSERT_NEXT_ITAB = 80
    BATCH_PREPARE = 81
    DB_CONNECT_INFO = 82
    XOPEN_XA_START = 83
    XOPEN_XA_END = 84
    XOPEN_XA_PREPARE = 85
    XOPEN_XA_COMMIT = 86
    XOPEN_XA_ROLLBACK = 87
    XOPEN_XA_RECOVER = 88
    XOPEN_XA_FORGET = 89
    PREPARE_AND_EXECUTE = 90
    INSERT_NEXT_PARAMETER = 91


class CommandOptions(IntFlag):
    """Request segment header byte 15."""
    SELFETCH_OFF = 0x01
    NO_RESULTSET_CLOSE = 0x04
    HOLD_OVER_COMMIT = 0x08
    EXECUTE_LOCALLY = 0x10
    SCROLLABLE_CURSOR = 0x20
    HOLD_OVER_ROLLBACK = 0x40


class PacketOptions(IntFlag):
    """Packet header byte 22."""
    COMPRESSED = 0x02


class PartKind(IntEnum):
    """Part header byte 0."""
    NIL = 0
    COMMAND = 3
    RESULTSET = 5
    ERROR = 6
    COLUMN_RESULT = 9
    STATEMENTID = 10
    TRANSACTION_ID = 11
    ROWSAFFECTED = 12
    RESULTSETID = 13
    TOPOLOGY_INFORMATION = 15
    TABLE_LOCATION = 16
    READLOB_REQUEST = 17
    READLOB_REPLY = 18
    ITAB_PARAMETER = 24
    BRISC_INPUT_STREAM = 25
    BRISC_OUTPUT_STREAM = 26
    COMMANDINFO = 27
    WRITELOB_REQUEST = 28
    CLIENT_CONTEXT = 29
    WRITELOB_REPLY = 30
    PARAMETERS = 32
    AUTHENTICATION = 33
    SESSION_CONTEXT = 34
    CLIENTID = 35
    PROFILE = 38
    STATEMENT_CONTEXT = 39
    PARTITION_INFO = 40
    OUTPUTPARAMETERS = 41
    CONNECTOPTIONS = 42
    COMMITOPTIONS = 43
    FETCHOPTIONS = 44
    FETCHSIZE = 45
    PARAMETERMETADATA = 47
    RESULTSETMETADATA = 48
    FINDLOB_REQUEST = 49
    FINDLOB_REPLY = 50
    ITAB_SHARED_MEMORY = 51
    ITAB_CHUNK_METADATA = 53
    ITAB_METADATA = 55
    ITAB_RESULT_CHUNK = 56
    CLIENT_INFO = 57
    STREAM_DATA = 58
    OUTPUT_STREAM_RESULT = 59
    KTX_REQUEST_METADATA = 60
    KTX_REPLY_METADATA = 61
    BATCH_PREPARE = 62
    BATCH_EXECUTE = 63
    TRANSACTION_FLAGS = 64
    ROWSLOTIMAGE_RESULT = 66
    DBCONNECTINFO = 67
    LOB_FLAGS = 68
    RESULTSETOPTIONS = 69
    XA_TRANSACTION_INFO = 70
    SESSION_VARIABLE = 71
    WORKLOAD_REPLAY_CONTEXT = 72
    SQL_REPLY_OPTIONS = 73
    SQL_PRINT_OPTIONS = 74
    DROP_STATEMENT_ID = 75
    TABLE_PARAMETER = 76
    INCOMPLETE_PARAMETER = 77


class PartAttributes(IntFlag):
    """Part header byte 1."""
    LAST_PACKET = 0x01
    NEXT_PACKET = 0x02
    FIRST_PACKET = 0x04
    ROW_NOT_FOUND = 0x08
    RESULTSET_CLOSED = 0x10


class TypeCode(IntEnum):
    """The type codes an option may carry, with the width of their value.

    The database's other type codes travel in result sets and parameters.
    """
    TINYINT = 1  # unsigned 8-bit
    INT = 3  # int32
    BIGINT = 4  # int64
    DOUBLE = 7  # binary64
    BOOLEAN = 28  # 1 byte, non-zero is true
    STRING = 29  # int16 length, bytes
    NSTRING = 30  # int16 length, bytes; single-line option parts only
    BSTRING = 33  # int16 length, bytes


class ErrorLevel(IntEnum):
    """Level of an ERROR part entry."""
    WARNING = 0
    ERROR = 1
    RELEASES_CONNECTION = 2  # an error after which the client drops the session


class FunctionCode(IntEnum):
    """Reply segment bytes 14-15 (int16): what kind of command was answered.

    The values are the server's; the names say what the client does with
    them (codes 7, 10, 16 and 20 are known only by the transaction rule of
    TRANSACTION_STARTING_FUNCTION_CODES).
    """
    DDL = 1
    DML_2 = 2  # a rows-affected value of -1 reads as 1
    DML_3 = 3
    DML_4 = 4
    QUERY = 5
    QUERY_UPDATE = 6  # a query that also counts as an update
    PROCEDURE_CALL = 8
    PROCEDURE_CALL_QUERY = 9  # a procedure call that returns result sets
    COMMIT = 11
    ROLLBACK = 12
    CLOSE_HINT_ROUTED = 14  # the client closes its hint-routed connections
    SKIPPED_REPLY = 17  # a packet the client reads and drops unseen
    BRISC_STREAM = 21


# Function codes after which a client without TRANSACTION FLAGS assumes that
# the command started a transaction.
TRANSACTION_STARTING_FUNCTION_CODES = frozenset({5, 7, 8, 9, 10, 16, 20})


class ConnectOption(IntEnum):
    """Option ids of the CONNECTOPTIONS part."""
    ConnectionID = 1
    CompleteArrayExecution = 2
    ClientLocale = 3
    SupportsLargeBulkOperations = 4
    DistributionEnabled = 5
    PrimaryConnectionId = 6
    PrimaryConnectionHost = 7
    PrimaryConnectionPort = 8
    CompleteDatatypeSupport = 9
    LargeNumberOfParametersSupport = 10
    SystemID = 11
    DataFormatVersion = 12
    BriscVarcharMode = 13
    SelectForUpdateSupported = 14
    ClientDistributionMode = 15
    EngineDataFormatVersion = 16
    DistributionProtocolVersion = 17
    SplitBatchCommands = 18
    UseTransactionFlagsOnly = 19
    RowSlotImageParameter = 20
    IgnoreUnknownParts = 21
    TableOutputParameterMetadataSupport = 22
    DataFormatVersion2 = 23
    ItabParameter = 24
    DescribeTableOutputParameter = 25
    ColumnarResultSet = 26
    ScrollableResultSet = 27
    ClientInfoNullValueSupported = 28
    AssociatedConnectionID = 29
    NonTransactionalPrepare = 30
    KtxEnabled = 31
    OSUser = 32
    RowSlotImageResultSet = 33
    Endianness = 34
    UpdateTopologyAnwhere = 35
    EnableArrayType = 36
    ImplicitLobStreaming = 37
    CachedViewProperty = 38
    XOpenXAProtocolSupported = 39
    MasterCommitRedirectionSupported = 40
    ActiveActiveProtocolVersion = 41
    ActiveActiveConnectionOriginSite = 42
    QueryTimeoutSupported = 43
    FullVersionString = 44
    DatabaseName = 45
    BuildPlatform = 46
    ImplicitXASessionSupported = 47
    ClientSideColumnEncryptionVersion = 48
    CompressionLevelAndFlags = 49
    ClientSideReExecutionSupported = 50
    ClientReconnectWaitTimeout = 51
    OriginalAnchorConnectionID = 52
    FlagSet1 = 53
    TopologyNetworkGroup = 54
    IPAddress = 55
    QUILMPingTime = 56


class FlagSet1(IntFlag):
    """Bits of the INT value of connect option FlagSet1."""
    HoldCursorOverRollbackSupported = 0x1
    SupportDropStatementIDPart = 0x2
    SupportFullCompileOnPrepare = 0x4
    Support32BitFetchSize = 0x8
    SupportSessionContextOnSecondary = 0x10
    SupportSavepointSQL = 0x20
    SupportDeferredPrepare = 0x40
    SupportImplicitXAJoinOnPrepare = 0x80
    SupportSessionContextPartOnConnect = 0x100
    SupportInputTableParameter = 0x200
    SupportIdlePing = 0x400
    SupportIdlePingDuringRequest = 0x800


class ServiceType(IntEnum):
    """The service of a host in the topology."""
    OTHER = 0
    NAME = 1
    PREPROC = 2
    INDEX = 3
    STATS = 4
    ZOLT = 5
    COMPILE = 7
    BREVO = 8
    TARN = 9


class TopologyOption(IntEnum):
    """Option ids of a line of the TOPOLOGY INFORMATION part (one line a
    server; 9, 11 and 12 are taken by the server and read by no client)."""
    Host = 1
    Port = 2
    HostText = 3
    HostNumber = 4
    SiteVolumeId = 5
    Master = 6
    Own = 7
    Service = 8
    Standby = 10
    SiteType = 13


class TransactionFlag(IntEnum):
    """Option ids of the TRANSACTION FLAGS part; BOOLEAN except where noted."""
    ROLLED_BACK = 0
    COMMITTED = 1
    NEW_ISOLATION_LEVEL = 2  # INT
    DDL_COMMIT_MODE = 3
    WRITE_TRANSACTION_STARTED = 4
    NO_WRITE_TRANSACTION_STARTED = 5
    SESSION_CLOSING = 6


class StatementContextOption(IntEnum):
    """Option ids of the STATEMENT CONTEXT part."""
    STATEMENT_SEQUENCE_INFO = 1  # BSTRING, sent back unchanged by the client
    SERVER_PROCESSING_TIME = 2  # BIGINT, reply
    CURRENT_SCHEMA = 3  # STRING, reply
    FLAGS = 4  # TINYINT: 2 in a PREPARE request; reply bit 0 fallback routing
    QUERY_TIMEOUT = 5  # BIGINT, request
    CLIENT_RECONNECT_WAIT_TIMEOUT = 6  # INT seconds, reply
    SERVER_CPU_TIME = 7  # BIGINT microseconds, reply
    SERVER_MEMORY_USAGE = 8  # BIGINT bytes, reply


class SessionContextOption(IntEnum):
    """Option ids of the SESSION CONTEXT part."""
    PRIMARY_SITE_VOLUME_ID = 1  # INT
    PRIMARY_HOST = 2  # STRING
    PRIMARY_PORT = 3  # INT
    ANCHOR_SITE_VOLUME_ID = 4  # INT
    ANCHOR_HOST = 5  # STRING
    ANCHOR_PORT = 6  # INT


class ClientContextOption(IntEnum):
    """Option ids of the CLIENT CONTEXT part (all STRING)."""
    CLIENT_VERSION = 1
    CLIENT_TYPE = 2
    APPLICATION_NAME = 3


class CommandInfoOption(IntEnum):
    """Option ids of the COMMANDINFO part."""
    SOURCE_LINE = 1  # INT
    MODULE_NAME = 2  # STRING


class DBConnectInfoOption(IntEnum):
    """Option ids of the DBCONNECTINFO request part (both STRING)."""
    DATABASE_NAME = 1
    NETWORK_GROUP = 5


class ProfileOption(IntEnum):
    """Option ids of the PROFILE part: two BIGINT times of the session."""
    FIRST_TIME = 0
    SECOND_TIME = 1


class FetchOption(IntEnum):
    """Option ids of the FETCHOPTIONS part."""
    POSITION = 1  # BIGINT absolute position


class ResultSetOption(IntEnum):
    """Option ids of the RESULTSETOPTIONS part (both BIGINT)."""
    MAX_AGE = 1
    LAST_REFRESH_TIMESTAMP = 2


class WorkloadReplayContextOption(IntEnum):
    """Option id of the lines of a WORKLOAD REPLAY CONTEXT part."""
    CONTEXT = 2  # STRING, one piece of the context text


# Text printed for a value outside each table ("{}" is the value).
_FALLBACKS = {
    SegmentKind: "INVALID",
    MessageType: "INVALID({})",
    PartKind: "INVALID({})",
    ConnectOption: "UNKNOWN({})",
    ServiceType: "{}",
}


def printed_name(vocabulary: type[IntEnum], value: int) -> str:
    """The name the system prints for value, or the table's fallback text."""
    try:
        name = vocabulary(value).name
    except ValueError:
        return _FALLBACKS.get(vocabulary, "{}").format(value)
    return name if vocabulary is ConnectOption else name.replace("_", " ")
