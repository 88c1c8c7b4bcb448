// Internal-table transfer: the descriptors an application describes a table
// of the application language and the shared memory of its chunks with,
// the parameter record it hands to ORVEX_PreparedStatement::executeItab,
// and the handles that move the table chunk by chunk: ORVEX_ItabWriter for
// an INSERT or UPDATE (each write sends the chunk that is in the memory at
// that moment), ORVEX_ItabReader for a query (each read places the next
// chunk there).
//
// A chunk (docs/wire-protocol.md, "Internal tables") starts at
// shmPtr + shmOffset with its 64-byte header; the writer sends only chunks
// whose segments lie within shmSize bytes from there, the reader writes no
// byte beyond them. Descriptors and memory stay the application's and must
// live while the handle works on them; the library keeps their addresses.
//
// A query may take one internal table as a parameter: a parameter bound
// with host type BRISC ITAB to a BriscItabParamData_v0_0.
//
// The handles are made by their prepared statement (getItabWriter,
// getItabReader) and live until its next execute, prepare or executeItab,
// or its release. write, read and close hold the API mutex of the
// statement's connection; the statistics and replay-hash getters take no
// lock. Errors of a transfer are on the statement's error object (a
// request that could not be begun on the handle's own).
#pragma once

#include <cstdint>

#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/retcode.h"

class ORVEX_ItabChunkMetadata;
class ORVEX_ResultSetMetaData;
class ORVEX_Statement;
class ORVEX_WorkloadReplayContext;

namespace ORVEX {
class ItabReader;
class ItabWriter;
struct ItabHandleAccess;
}  // namespace ORVEX

// One field of a table row (16 bytes).
class ItabFieldDescriptor {
 public:
  std::uint8_t IS_BOX;   // non-zero: the field is a box
  std::uint8_t type;     // the field's type in the application language
  std::uint16_t DEC;     // decimals
  std::int32_t FSIZE;    // field size in bytes
  std::int32_t OFFSET;   // offset within a row
  std::int32_t COL_POS;  // 0-based column or parameter; negative: an initial field
};

// The table (48 bytes; sent byte for byte).
class ORVEX_ItabDescriptor {
 public:
  std::int32_t lsize;           // row size in bytes
  std::int32_t bsize;           // box size
  void* initial_bref;           // initial value of box references
  void* initial_sref;           // initial value of string references
  void* initial_xsref;          // initial value of extended string references
  ItabFieldDescriptor* fields;  // fcnt field descriptors
  std::uint16_t fcnt;
  std::uint8_t padding[6];
};

// The shared memory of the chunks (40 bytes; sent byte for byte).
class ORVEX_ShmDescriptor {
 public:
  std::int32_t shmId;
  std::int32_t padding;
  void* shmPtr;             // the segment in the application
  std::uint64_t shmOffset;  // of the current chunk within the segment
  std::uint64_t shmSize;    // usable bytes from shmOffset on
  std::int32_t shmInstanceId;
  std::int32_t padding2;
};

// The parameter record of executeItab, version 0.0, for a writer (INSERT,
// UPDATE) and a reader (a query).
class ExecuteModifyParamData_v0_0 {
 public:
  std::int16_t majorVersion;  // 0
  std::int16_t minorVersion;  // 0
  ORVEX_ItabDescriptor* table;
  ORVEX_ShmDescriptor* memory;
};
class ExecuteReadParamData_v0_0 {
 public:
  std::int16_t majorVersion;  // 0
  std::int16_t minorVersion;  // 0
  ORVEX_ItabDescriptor* table;
  ORVEX_ShmDescriptor* memory;
};

// The host variable of a BRISC ITAB parameter (ORVEX_HOSTTYPE_BRISC_ITAB),
// version 0.0: an internal table as an input parameter of a query read
// through an ORVEX_ItabReader. The chunk in the memory is the whole table
// (tableComplete set), sent with the query's EXECUTE ITAB
// (docs/wire-protocol.md, "An internal table as a query's parameter").
// The user data and the callback stay the application's: the library
// passes them by and calls nothing.
class BriscItabParamData_v0_0 {
 public:
  std::int16_t majorVersion;  // 0
  std::int16_t minorVersion;  // 0
  ORVEX_ItabDescriptor* table;
  ORVEX_ShmDescriptor* memory;
  void* userData;
  void* callback;
  bool tableComplete;
};

class ORVEX_ItabWriter : public ORVEX_ConnectionItem {
 public:
  // Sends the chunk now in the memory: ORVEX_OK, or a failure with the
  // error on the statement (runtime error 152 after close).
  ORVEX_Retcode write();
  // Forgets the parameter record; sends nothing.
  void close();
  // Not supported: ORVEX_NOT_OK, no error recorded.
  ORVEX_Retcode write(ORVEX_ShmDescriptor& memory);
  ORVEX_Retcode write(ORVEX_ShmDescriptor& memory, ORVEX_ItabChunkMetadata& chunk);
  // Summed over the completed tables (microseconds); the largest memory
  // usage seen (bytes). 0 without writer.
  std::int64_t getServerProcessingTime() const;
  std::int64_t getServerCPUTime() const;
  std::int64_t getServerMemoryUsage() const;

  ORVEX_ItabWriter& operator=(const ORVEX_ItabWriter&) = default;

 private:
  friend struct ORVEX::ItabHandleAccess;
  ORVEX_ItabWriter(ORVEX::ConnectionItemStorage* storage, ORVEX::ItabWriter* writer) noexcept
      : ORVEX_ConnectionItem(storage), writer_(writer) {}
  ORVEX_ItabWriter(const ORVEX_ItabWriter&) = default;
  ~ORVEX_ItabWriter() = default;

  ORVEX::ItabWriter* writer_;  // null when none
};

class ORVEX_ItabReader : public ORVEX_ConnectionItem {
 public:
  // The next chunk into the memory (`maxFetchSize` rows at most):
  // ORVEX_DATA_TRUNC while more chunks follow, ORVEX_OK for the last one,
  // ORVEX_NO_DATA_FOUND once the result is exhausted, or a failure.
  ORVEX_Retcode read(std::uint32_t maxFetchSize);
  // Ends the result on the server (unless it is exhausted) and forgets the
  // parameter record.
  void close();
  // Not supported: ORVEX_NOT_OK or null, no error recorded.
  ORVEX_Retcode read(ORVEX_ShmDescriptor& memory, std::uint32_t maxFetchSize);
  ORVEX_ResultSetMetaData* getResultMetadata() { return nullptr; }
  // The replay hash texts the replies carried, joined by commas; null
  // without reader.
  const char* getWorkloadReplayResultHash() const;
  bool hasWorkloadReplayResultHash() const;
  void clearWorkloadReplayResultHash();
  std::int64_t getServerProcessingTime() const;
  std::int64_t getServerCPUTime() const;
  std::int64_t getServerMemoryUsage() const;
  // The replay figures of the replies, as a handle the reader keeps.
  ORVEX_WorkloadReplayContext* getWorkloadReplayContext();

  ORVEX_ItabReader& operator=(const ORVEX_ItabReader&) = default;

 private:
  friend struct ORVEX::ItabHandleAccess;
  ORVEX_ItabReader(ORVEX::ConnectionItemStorage* storage, ORVEX::ItabReader* reader) noexcept
      : ORVEX_ConnectionItem(storage), reader_(reader) {}
  ORVEX_ItabReader(const ORVEX_ItabReader&) = default;
  ~ORVEX_ItabReader() = default;

  ORVEX::ItabReader* reader_;                             // null when none
  ORVEX_WorkloadReplayContext* replayContext_ = nullptr;  // made on first use
};
