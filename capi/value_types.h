// The value types of the flat interface (CLIENTLIB_TYPE_..., the
// CApiDataType) and their meeting with the class interface's type codes
// (ORVEX_SQLType) and host types (ORVEX_HostType). Pure tables.
//
// A database type is described by its value type, the type code the
// descriptions show and a length (L: the declared length):
//
//   type code                                value type  shown        length
//   TINYINT, BOOLEAN                         UINT8       as is        1
//   SMALLINT / INT / BIGINT                  INT16/32/64 as is        2 / 4 / 8
//   DECIMAL                                  CHAR        as is        L + 1
//   REAL, DOUBLE                             DOUBLE      as is        8
//   CHAR, STRING, ALPHANUM, NCHAR, NSTRING,  CHAR        as is        L
//     SHORTTEXT
//   VARCHAR1                                 CHAR        as is        L
//   VARCHAR2 and its alias                   CHAR        VARCHAR2     L
//   NVARCHAR and its alias                   CHAR        NVARCHAR     L
//   BINARY, BSTRING                          BINARY      as is        L
//   VARBINARY and its alias                  BINARY      VARBINARY    L (0: INT32_MAX)
//   DATE, DAYDATE                            CHAR        as is        10
//   TIME, SECONDTIME                         CHAR        as is        8
//   TIMESTAMP, LONGDATE                      CHAR        as is        29
//   SECONDDATE                               CHAR        as is        19
//   CLOB, NCLOB, TEXT                        CHAR        as is        L
//   LOCATOR, NLOCATOR, BINTEXT               CHAR        BINTEXT      L
//   BLOB                                     BINARY      as is        L
//   ST_GEOMETRY, ST_POINT                    BINARY      as is        INT32_MAX
//   any other                                none: the description fails
//
// Host types. A binding of the application takes the host type of its
// value type; character bindings that of the connection's encoding (and
// its LOB form for LOB columns), binary bindings BLOB for BLOB and spatial
// columns. A column the application did not bind takes the default host
// type of its type code. A LOB host type handed to a bind call with a
// buffer of the application becomes the host type of its pieces.
#pragma once

#include <cstdint>

namespace capi {

// The type code a description shows for a type the interface does not
// describe: no code of the wire.
inline constexpr std::int32_t kUndescribedSqlType = 255;

struct TypeDescription {
  std::int32_t type = 0;                       // CApiDataType; 0 for a type without one
  std::int32_t sqlType = kUndescribedSqlType;  // the type code descriptions show
  std::int64_t length = 0;
};

// The description of type code `sqlType` declared with length `length`;
// false (type 0, kUndescribedSqlType) for a code the interface does not describe.
bool describeSqlType(std::int32_t sqlType, std::int64_t length, TypeDescription& out) noexcept;

// Whether the precision of type code `sqlType` is read from the metadata
// (not for CLOB, NCLOB, BLOB, LOCATOR and NLOCATOR, whose precision is 0).
bool hasPrecision(std::int32_t sqlType) noexcept;

// The host type of a binding of value type `type` to a column or parameter
// of the described type code `sqlType`, under encoding option `encoding`;
// 0 for a value type the interface does not have.
std::int32_t hostTypeForBinding(std::int32_t type, std::int32_t sqlType,
                                std::int32_t encoding) noexcept;
// The host type of a column of type code `sqlType` that the application did
// not bind; 0 for a code without one.
std::int32_t defaultHostType(std::int32_t sqlType, std::int32_t encoding) noexcept;
// The host type of the pieces of a LOB host type; any other host type as
// it is.
std::int32_t pieceHostType(std::int32_t hostType) noexcept;

// The type codes of LOB and spatial values, which travel as LOB objects.
bool isLobOrSpatial(std::int32_t sqlType) noexcept;
// The character type codes: CHAR, VARCHAR1, NCHAR, NVARCHAR, CLOB, NCLOB,
// STRING, NSTRING, VARCHAR2, TEXT, SHORTTEXT, BINTEXT, ALPHANUM.
bool isCharacterSqlType(std::int32_t sqlType) noexcept;

// The parameter mode of the class interface's mode
// (ORVEX_ParameterMetaData::ParameterMode): CLIENTLIB_PARAMETER_...
std::int32_t parameterModeOf(std::int32_t classMode) noexcept;

// The zero bytes written behind a character value the interface hands out
// under encoding option `encoding`: 2 for UTF-8 and UCS-2, 1 for ASCII.
std::int64_t terminatorSize(std::int32_t encoding) noexcept;
// The bytes of one code unit, and of the terminator the class interface
// writes: 2 for UCS-2, else 1.
std::int64_t unitSize(std::int32_t encoding) noexcept;

}  // namespace capi
