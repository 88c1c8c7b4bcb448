// The read of a LOB value's data once the host has its ReadLOB: into a LOB
// handle (host types 22 to 26, 38 to 40) or into a host buffer, chunk by
// chunk in READLOB round trips from the host's read position on. A row set
// and a prepared statement's output parameters read alike; they differ
// only in whether a handle read may ask for a kept-alive handle.
//
// Every call runs under the connection's API mutex; errors go to the
// item's list.
#pragma once

#include <cstdint>
#include <optional>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/lob/lob_hosts.h"
#include "interfaces/orvex/impl/lob/lob_item.h"
#include "interfaces/orvex/impl/lob/read_lob.h"
#include "interfaces/orvex/impl/translators/translator.h"
#include "interfaces/orvex/impl/translators/translator_item.h"
#include "interfaces/orvex/retcode.h"

namespace ORVEX {

// The caller's side of a read: the host type, the buffer and its length
// indicator (may be null), whether text ends in a zero unit, and the
// 1-based start position (null: go on where the last read of the value
// ended; 0 reads as 1).
struct LOBDataRequest {
  std::int32_t hostType = 0;
  void* data = nullptr;
  std::int64_t* lengthIndicator = nullptr;
  std::int64_t bufferLength = 0;
  bool terminate = false;
  const std::int64_t* startPosition = nullptr;
};

// Where a host keeps its read position: the index (column or parameter)
// read last and the 1-based position its next read starts at. A read of
// another index starts at 1.
struct LOBReadPosition {
  std::int32_t& index;
  std::int64_t& position;
};

// The read of a NULL value: the translator's NULL data as `request` asks.
// nullopt for a value that is not NULL (it reads through its ReadLOB);
// ORVEX_NOT_OK with the error in `item`'s list when the descriptor does not
// tell.
std::optional<ORVEX_Retcode> readNullLOBValue(Conversion::Translator& translator,
                                              const Conversion::ColumnData& field,
                                              const Conversion::TranslatorItem& item,
                                              const LOBDataRequest& request) noexcept;

// Reads value `index` (its descriptor `field`, its ReadLOB `lob`) as
// `request` asks. The length a read reports is that from its start
// position on: the indicator is cleared first, except that with
// `keepAliveOnRequest` a handle read whose indicator holds -7 keeps it (a
// kept-alive handle asked for). A host type the translator cannot serve is
// runtime error 69 naming it and `index`.
ORVEX_Retcode transferLOBData(const Session::ItemRoles& connection, ReadLOBHost& host,
                              const LOBItem& lobItem, Conversion::Translator& translator,
                              const Conversion::ColumnData& field,
                              const Conversion::TranslatorItem& item, ReadLOB& lob,
                              std::int32_t index, const LOBDataRequest& request,
                              LOBReadPosition readPosition, bool keepAliveOnRequest) noexcept;

}  // namespace ORVEX
