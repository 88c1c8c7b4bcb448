// What every host of readable LOB values (a row set, the bound columns of a
// row set fetch, a prepared statement's output parameters) does alike when
// it reads a value: the translator settings of the read, find the value's
// ReadLOB or make it from the value's descriptor and file it, tell a LOB
// handle host type from a buffer one, and pick the encoding of the
// characters read and of a search pattern.
//
// The ReadLOBs live on the host's allocator and belong to the host once
// filed. Every call runs under the connection's API mutex.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/host_types/internal_host_types.h"
#include "interfaces/orvex/impl/lob/lob_hosts.h"
#include "interfaces/orvex/impl/lob/read_lob.h"
#include "interfaces/orvex/impl/translators/translator.h"
#include "interfaces/orvex/impl/translators/translator_item.h"

namespace ORVEX {

// The translator settings of a LOB value's reads: the defaults (a LOB
// read converts nothing that the connection's settings change).
const Conversion::ConnectionSettings& lobTranslatorSettings() noexcept;

// The encoding of the characters of a LOB handle's data host type (ASCII,
// 2; UTF-8, 4; UCS-2 big-endian, 20, and little-endian, 21), as
// characterHostEncoding gives it; -1 for a type of no characters (BINARY,
// 1, among them).
std::int32_t lobCharacterEncoding(std::int32_t dataHostType) noexcept;

// The encoding of a search pattern by the data host type of the handle
// searched: its character encoding, else ASCII (a BINARY pattern is bytes
// and uses none).
std::int32_t lobPatternEncoding(std::int32_t dataHostType) noexcept;

// The ReadLOB of value (`column`, `row`) of `host`: the one filed under
// that key, else the one `translator` makes from the value's descriptor
// `field` (`rowOffset` and `bindingType` only traced), filed with the host.
// Null with the error in `item`'s list when the descriptor does not read
// or memory runs out.
ReadLOB* filedReadLOB(ReadLOBHost& host, Conversion::Translator& translator,
                      const Conversion::ColumnData& field, const Conversion::TranslatorItem& item,
                      std::int32_t column, std::int64_t row, std::int64_t rowOffset,
                      std::int32_t bindingType) noexcept;

}  // namespace ORVEX
