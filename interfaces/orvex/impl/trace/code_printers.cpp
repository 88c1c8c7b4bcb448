// Names of return codes, type codes, host types and partition parameters.
#include "interfaces/orvex/impl/trace/code_printers.h"

#include "interfaces/orvex/impl/wire_types/wire_type_table.h"
#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

const char* wireName(std::uint32_t code) noexcept {
  return code <= 0xFF ? WireTypes::wireType(static_cast<std::uint8_t>(code)).traceName : nullptr;
}

bool hasNullForm(std::uint32_t code) noexcept {
  return code <= 0xFF && WireTypes::wireType(static_cast<std::uint8_t>(code)).nullFormNamed;
}

zqtc::ostream& printInvalid(zqtc::ostream& out, std::int32_t value) {
  return out << "INVALID(" << value << ")";
}

const char* partitionTypeName(std::uint8_t letter) noexcept {
  switch (letter) {
    case 0x40:
      return "LONGDATE";
    case 0x41:
      return "ALPHANUM";
    case 0x42:
      return "FIXED";
    case 0x43:
      return "FIXEDSTRING";
    case 0x44:
      return "DATE";
    case 0x46:
      return "FLOAT";
    case 0x49:
      return "INT";
    case 0x4C:
      return "SDFLOAT";
    case 0x4D:
      return "DECIMAL_FLOAT";
    case 0x52:
      return "RAW";
    case 0x53:
      return "STRING";
    case 0x54:
      return "TEXT_OLD";
    case 0x56:
      return "TEXT";
    case 0x64:
      return "DOUBLE";
    case 0x65:
      return "DAYDATE";
    case 0x73:
      return "SECONDDATE";
    case 0x74:
      return "TIME";
    case 0x75:
      return "SECONDTIME";
    default:
      return nullptr;
  }
}

}  // namespace

const char* retcodeName(std::int32_t code) noexcept {
  switch (code) {
    case ORVEX_OK:
      return "ORVEX_OK";
    case ORVEX_NOT_OK:
      return "ORVEX_NOT_OK";
    case ORVEX_DATA_TRUNC:
      return "ORVEX_DATA_TRUNC";
    case ORVEX_OVERFLOW:
      return "ORVEX_OVERFLOW";
    case ORVEX_SUCCESS_WITH_INFO:
      return "ORVEX_SUCCESS_WITH_INFO";
    case ORVEX_BUFFER_FULL:
      return "ORVEX_BUFFER_FULL";
    case ORVEX_NEED_DATA:
      return "ORVEX_NEED_DATA";
    case ORVEX_NO_DATA_FOUND:
      return "ORVEX_NO_DATA_FOUND";
    case ORVEX_INVALID_OBJECT:
      return "ORVEX_INVALID_OBJECT";
    default:
      return nullptr;
  }
}

zqtc::ostream& printTypeCode(zqtc::ostream& out, std::uint8_t typeCode) {
  if (const char* name = wireName(typeCode)) return out << name;
  const std::uint32_t base = typeCode & ~std::uint32_t{ORVEX_SQLTYPE_NULL_BIT};
  if (base != typeCode && hasNullForm(base)) return out << wireName(base) << "_NULL";
  return printInvalid(out, typeCode);
}

const char* printSQLTypeName(std::uint8_t typeCode) noexcept {
  // CHAR has always printed as unknown here.
  if (typeCode == ORVEX_SQLTYPE_CHAR) return "UNKNOWN";
  const char* name = WireTypes::wireType(typeCode).name;
  return name == nullptr ? "UNKNOWN" : name;
}

const char* printHostTypeName(std::int32_t hostType) noexcept {
  switch (hostType) {
    case ORVEX_HOSTTYPE_NOT_SET:
      return "*** NOT SET ***";
    case ORVEX_HOSTTYPE_BINARY:
      return "BINARY";
    case ORVEX_HOSTTYPE_ASCII:
      return "ASCII";
    case ORVEX_HOSTTYPE_UTF8:
      return "UTF8";
    case ORVEX_HOSTTYPE_UINT1:
      return "UINT1";
    case ORVEX_HOSTTYPE_INT1:
      return "INT1";
    case ORVEX_HOSTTYPE_UINT2:
      return "UINT2";
    case ORVEX_HOSTTYPE_INT2:
      return "INT2";
    case ORVEX_HOSTTYPE_UINT4:
      return "UINT4";
    case ORVEX_HOSTTYPE_INT4:
      return "INT4";
    case ORVEX_HOSTTYPE_UINT8:
      return "UINT8";
    case ORVEX_HOSTTYPE_INT8:
      return "INT8";
    case ORVEX_HOSTTYPE_DOUBLE:
      return "DOUBLE";
    case ORVEX_HOSTTYPE_FLOAT:
      return "FLOAT";
    case ORVEX_HOSTTYPE_DATE:
      return "DATE";
    case ORVEX_HOSTTYPE_TIME:
      return "TIME";
    case ORVEX_HOSTTYPE_TIMESTAMP:
      return "TIMESTAMP";
    case ORVEX_HOSTTYPE_NUMERIC:
      return "NUMERIC";
    case ORVEX_HOSTTYPE_GUID:
      return "GUID";
    case ORVEX_HOSTTYPE_UCS2_BE:
      return "UCS2 (BE)";
    case ORVEX_HOSTTYPE_UCS2_LE:
      return "UCS2 (LE)";
    case ORVEX_HOSTTYPE_BLOB:
      return "BLOB";
    case ORVEX_HOSTTYPE_ASCII_CLOB:
      return "ASCII CLOB";
    case ORVEX_HOSTTYPE_UTF8_CLOB:
      return "UTF8 CLOB";
    case ORVEX_HOSTTYPE_UCS2_BE_CLOB:
      return "UCS2 CLOB (BE)";
    case ORVEX_HOSTTYPE_UCS2_LE_CLOB:
      return "UCS2 CLOB (LE)";
    case ORVEX_HOSTTYPE_BRISC_STREAM:
      return "BRISC STREAM";
    case ORVEX_HOSTTYPE_RAW_HEX:
      return "RAW HEX";
    case ORVEX_HOSTTYPE_DECIMAL:
      return "DECIMAL";
    case ORVEX_HOSTTYPE_PACKED_8_3:
      return "PACKED(8,3)";
    case ORVEX_HOSTTYPE_PACKED_15_3:
      return "PACKED(15,3)";
    case ORVEX_HOSTTYPE_ORBISTIMESTAMP:
      return "ORBISTIMESTAMP";
    case ORVEX_HOSTTYPE_DECFLOAT_IBM:
      return "DECFLOAT(IBM)";
    case ORVEX_HOSTTYPE_CESU8:
      return "CESU8";
    case ORVEX_HOSTTYPE_UCS4_BE:
      return "UCS4 BE";
    case ORVEX_HOSTTYPE_UCS4_LE:
      return "UCS4 LE";
    case ORVEX_HOSTTYPE_DECFLOAT_INTEL:
      return "DECFLOAT(INTEL)";
    case ORVEX_HOSTTYPE_BRISC_ITAB:
      return "BRISC ITAB";
    case ORVEX_HOSTTYPE_USERDEFINED:
      return "USERDEFINED";
    default:
      return "UNKNOWN";
  }
}

zqtc::ostream& printPartitionParameter(zqtc::ostream& out, const PartitionParameter& parameter) {
  out << parameter.index << ": ";
  const bool function = parameter.function == 1 || parameter.function == 2;
  if (function) out << (parameter.function == 1 ? "YEAR(" : "MONTH(");
  if (const char* name = partitionTypeName(parameter.typeLetter)) {
    out << name;
  } else {
    printInvalid(out, parameter.typeLetter);
  }
  if (function) out << ")";
  static constexpr const char* COMPARISONS[6] = {" GT", " GE", " EQ", " NE", " LE", " LT"};
  if (parameter.comparison < 6) out << COMPARISONS[parameter.comparison];
  return out;
}

}  // namespace ORVEX

zqtc::ostream& operator<<(zqtc::ostream& out, ORVEX_Retcode code) {
  if (const char* name = ORVEX::retcodeName(code)) return out << name;
  return out << "INVALID(" << static_cast<std::int32_t>(code) << ")";
}
