// ORVEX::ColumnBinding: the application's host variable bound to one
// result column (ResultSet::bindColumn), and where the variable of row i
// of a row set lies.
//
// Layouts of consecutive rows: binding type 0 is column-wise (each
// column's variables form an array; the indicators an array of int64),
// a binding type t > 0 row-wise (one record of t bytes per row holds the
// variables and indicators of all columns).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/translators/parameter.h"

namespace ORVEX {

class ReadLOB;
namespace Conversion {
class Translator;
}

struct ColumnBinding {
  // Host type 0: the column is not bound. The 32-bit field of a parameter
  // (its numeric scale) is 32767 for columns and never read.
  Conversion::Parameter parameter;
  // Where a piecewise read of a LOB column starts (1-based); null: none.
  std::int64_t* positionIndicator = nullptr;
  // The cache of parameter.getBytesLength().
  std::int64_t cachedByteLength = 0;
  bool byteLengthCached = false;

  // The byte length of one host variable, computed once.
  std::int64_t byteLength() noexcept;
  // The host variable of row `row` (0-based) under binding type
  // `bindingType`, and its indicator (null when none is bound).
  void* dataAddress(std::int64_t row, std::uint64_t bindingType) noexcept;
  std::int64_t* indicatorAddress(std::int64_t row, std::uint64_t bindingType) const noexcept;
};

// A bound LOB value of a row fill that its row did not bring whole: read
// after the row pass, in READLOB round trips, into the same host variable.
struct DeferredLOBRead {
  Conversion::Translator* translator = nullptr;
  ReadLOB* lob = nullptr;      // filed with the row set, which owns it
  std::int64_t rowIndex = 0;   // 0-based, in the row set
  std::int64_t position = 0;   // the read position the transfers keep
  std::int64_t filled = 0;     // bytes of the host variable already filled
  std::int64_t indicator = 0;  // the length, for a binding without indicator
};

// The binding of a host variable (terminated character output with
// `terminate`, a LOB column read from `positionIndicator` on; may be null).
inline ColumnBinding columnBindingOf(std::int32_t hostType, void* data,
                                     std::int64_t* lengthIndicator, std::int64_t bufferLength,
                                     bool terminate,
                                     std::int64_t* positionIndicator = nullptr) noexcept {
  ColumnBinding b;
  b.parameter.hostType = hostType;
  b.parameter.data = data;
  b.parameter.lengthIndicator = lengthIndicator;
  b.parameter.bufferLength = bufferLength;
  b.parameter.terminate = terminate;
  b.positionIndicator = positionIndicator;
  return b;
}

}  // namespace ORVEX
