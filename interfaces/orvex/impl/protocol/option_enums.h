// The option enumerations of the option parts: the option ids each part
// kind carries. ConnectOptionsEnum lives with the rest of the vocabulary
// (protocol_vocabulary.h). An enumeration lists the ids that the protocol
// layer itself writes or reads; the Parts of the connection, statements and
// LOBs add the ids they use to the enumeration of their part.
#pragma once

#include <cstdint>

namespace Communication::Protocol {

// COMMANDINFO (27).
enum class CommandInfoEnum : std::uint8_t {
  SourceLine = 1,  // INT
  ModuleName = 2,  // STRING
};

// CLIENT CONTEXT (29), all STRING.
enum class ClientContextOptionsEnum : std::uint8_t {
  ClientVersion = 1,
  ClientType = 2,
  ApplicationName = 3,
};

// SESSION CONTEXT (34).
enum class SessionContextEnum : std::uint8_t {
  PrimarySiteVolumeID = 1,  // INT
  PrimaryHost = 2,          // STRING
  PrimaryPort = 3,          // INT
  AnchorSiteVolumeID = 4,   // INT
  AnchorHost = 5,           // STRING
  AnchorPort = 6,           // INT
};

// PROFILE (38): two BIGINT times of the session.
enum class ProfileElementEnum : std::uint8_t {
  FirstTime = 0,
  SecondTime = 1,
};

// STATEMENT CONTEXT (39).
enum class StatementContextEnum : std::uint8_t {
  StatementSequenceInfo = 1,  // BSTRING
  ServerProcessingTime = 2,   // BIGINT
  Flags = 4,                  // TINYINT
  QueryTimeout = 5,           // BIGINT
  ServerCPUTime = 7,          // BIGINT
  ServerMemoryUsage = 8,      // BIGINT
};

// COMMITOPTIONS (43).
enum class CommitOptionsEnum : std::uint8_t {};

// FETCHOPTIONS (44).
enum class FetchOptionsEnum : std::uint8_t {
  ResultSetPosition = 1,  // BIGINT
};

// TRANSACTION FLAGS (64): BOOLEAN except NewIsolationLevel (INT).
enum class TransactionFlagEnum : std::uint8_t {
  RolledBack = 0,
  Committed = 1,
  NewIsolationLevel = 2,
  DDLCommitMode = 3,
  WriteTransactionStarted = 4,
  NoWriteTransactionStarted = 5,
  SessionClosing = 6,
};

// DBCONNECTINFO (67) requests, both STRING.
enum class DBConnectInfoEnum : std::uint8_t {
  DatabaseName = 1,
  NetworkGroup = 5,
};

// LOB FLAGS (68).
enum class LOBFlagEnum : std::uint8_t {};

// RESULTSETOPTIONS (69), both BIGINT.
enum class ResultSetOptionEnum : std::uint8_t {
  MaxAge = 1,
  LastRefreshTimestamp = 2,
};

// XA TRANSACTION INFO (70).
enum class XATransactionInfoOptionsEnum : std::uint8_t {};

// TOPOLOGY INFORMATION (15), multi-line.
enum class TopologyInformationEnum : std::uint8_t {};

// WORKLOAD REPLAY CONTEXT (72), multi-line.
enum class WorkloadReplayContextEnum : std::uint8_t {
  ResultHash = 1,     // STRING, read from replies
  ReplayContext = 2,  // STRING, the lines of a request's context text
};

// SQL REPLY OPTIONS (73), multi-line.
enum class SQLReplyOptionsEnum : std::uint8_t {};

// SQL PRINT OPTIONS (74), multi-line.
enum class SQLPrintOptionsEnum : std::uint8_t {};

}  // namespace Communication::Protocol
