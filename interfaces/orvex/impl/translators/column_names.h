// ORVEX::Conversion::ColumnNames: what a result column's descriptor names
// beyond its type: the column name, label, table and schema names (CESU-8
// as the server sent them; an absent name is the empty text) and whether
// the column is an identity column. The metadata getters read them from
// the column's translator; parameter translators have none.
//
// The texts live on the allocator given at construction, which outlives
// them.
#pragma once

#include "interfaces/orvex/impl/text/encoded_string.h"

namespace ORVEX::Conversion {

struct ColumnNames {
  explicit ColumnNames(zqtc::allocator& allocator) noexcept
      : column(ORVEX_StringEncodingType::CESU8, allocator),
        label(ORVEX_StringEncodingType::CESU8, allocator),
        table(ORVEX_StringEncodingType::CESU8, allocator),
        schema(ORVEX_StringEncodingType::CESU8, allocator) {}
  ColumnNames(const ColumnNames&) = delete;
  ColumnNames& operator=(const ColumnNames&) = delete;

  EncodedString column;
  EncodedString label;
  EncodedString table;
  EncodedString schema;
  bool identity = false;
};

}  // namespace ORVEX::Conversion
