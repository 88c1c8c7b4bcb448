// The binding rows and value rows of the parameter binding trace.
#include "interfaces/orvex/impl/trace/parameter_trace.h"

#include <cstdio>
#include <cstring>

#include "interfaces/orvex/impl/trace/byte_printers.h"
#include "interfaces/orvex/impl/trace/code_printers.h"
#include "interfaces/orvex/impl/trace/descriptor_printers.h"
#include "interfaces/orvex/impl/trace/host_type_size.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/text_printers.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

constexpr std::uint64_t VALUE_LIMIT = 64;  // bytes of binary, characters of text

// Left-aligned fields padded with blanks: the stream's adjustment and fill
// are set for the row and restored afterwards.
class RowFormat {
 public:
  explicit RowFormat(zqtc::ostream& out) : out_(out), flags_(out.flags()), fill_(out.fill(' ')) {
    out.setf(zqtc::ios_base::left, zqtc::ios_base::adjustfield);
    out.setf(zqtc::ios_base::dec, zqtc::ios_base::basefield);
  }
  ~RowFormat() {
    out_.flags(flags_);
    out_.fill(fill_);
    out_.width(0);
  }
  RowFormat(const RowFormat&) = delete;
  RowFormat& operator=(const RowFormat&) = delete;

  // The next insertion padded to `width`.
  zqtc::ostream& field(zqtc::streamsize width) {
    out_.width(width);
    return out_;
  }

 private:
  zqtc::ostream& out_;
  zqtc::ios_base::fmtflags flags_;
  char fill_;
};

// The indicator of the record's row: the record's own, else the
// parameter's array entry of the row (row x 8 bytes column-wise, row x
// rowSize row-wise), else none.
const std::int64_t* rowIndicator(const ParameterTraceRecord& record) noexcept {
  if (record.indicator != nullptr) return record.indicator;
  const std::int64_t* indicators = record.parameter->indicators();
  if (indicators == nullptr) return nullptr;
  if (record.rowSize == 0) return indicators + record.row;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(indicators);
  return reinterpret_cast<const std::int64_t*>(bytes + record.row * record.rowSize);
}

// The address of the record's row value: the record's own, else from the
// parameter's data: with address binding the row's entry of the pointer
// array, else row x the element size (column-wise: the host type's fixed
// size, else the byte length) or row x rowSize.
const void* rowValue(const ParameterTraceRecord& record) noexcept {
  if (record.data != nullptr) return record.data;
  const TracedParameter& parameter = *record.parameter;
  const auto* base = static_cast<const std::uint8_t*>(parameter.data());
  if (base == nullptr) return nullptr;
  if (parameter.isAddressBound()) {
    const std::int64_t step = record.rowSize == 0 ? sizeof(void*) : record.rowSize;
    const void* entry = nullptr;
    std::memcpy(&entry, base + record.row * step, sizeof entry);
    return entry;
  }
  if (record.rowSize != 0) return base + record.row * record.rowSize;
  std::int64_t element = fixedHostTypeSize(parameter.hostType());
  if (element == 0) element = parameter.getBytesLength() < 0 ? 0 : parameter.getBytesLength();
  return base + record.row * element;
}

template <class T>
T load(const void* p) noexcept {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

}  // namespace

namespace {

// Writes the DATA column of a value row: the row's value in its host
// type's form, after the indicator column let it through.
void printValue(zqtc::ostream& out, const ParameterTraceRecord& record,
                const std::int64_t* indicator) {
  const TracedParameter& parameter = *record.parameter;
  const std::int32_t hostType = parameter.hostType();
  const void* value = rowValue(record);
  if (value == nullptr) {
    out << "(null)";
    return;
  }
  // The bytes of a variable-length value: the whole buffer when the value
  // was cut, else the row's data length; never more than the buffer.
  auto dataLength = [&]() -> std::int64_t {
    const std::int64_t bytes = parameter.getBytesLength();
    std::int64_t length =
        record.status == 2 ? bytes
                           : parameter.getDataLength(record.row, record.rowSize, indicator, value);
    if (length < 0) length = 0;
    if (bytes >= 0 && length > bytes) length = bytes;
    return length;
  };
  if (const std::int32_t encoding = characterHostEncoding(hostType)) {
    out << "'";
    printHostString(out, {encoding, value, dataLength(), VALUE_LIMIT});
    out << "'";
    return;
  }
  switch (hostType) {
    case ORVEX_HOSTTYPE_BINARY: {
      const std::int64_t length = dataLength();
      printHex(out, value,
               static_cast<std::uint64_t>(length) < VALUE_LIMIT ? static_cast<std::uint64_t>(length)
                                                                : VALUE_LIMIT);
      return;
    }
    case ORVEX_HOSTTYPE_UINT1:
    case ORVEX_HOSTTYPE_INT1:
      out << std::uint32_t{load<std::uint8_t>(value)};
      return;
    case ORVEX_HOSTTYPE_UINT2:
      out << std::uint32_t{load<std::uint16_t>(value)};
      return;
    case ORVEX_HOSTTYPE_UINT4:
      out << load<std::uint32_t>(value);
      return;
    case ORVEX_HOSTTYPE_UINT8:
      out << load<std::uint64_t>(value);
      return;
    case ORVEX_HOSTTYPE_INT2:
      out << std::int32_t{load<std::int16_t>(value)};
      return;
    case ORVEX_HOSTTYPE_INT4:
      out << load<std::int32_t>(value);
      return;
    case ORVEX_HOSTTYPE_INT8:
      out << load<std::int64_t>(value);
      return;
    case ORVEX_HOSTTYPE_DOUBLE:
      out << load<double>(value);
      return;
    case ORVEX_HOSTTYPE_FLOAT:
      out << load<float>(value);
      return;
    case ORVEX_HOSTTYPE_DATE:
      printDate(out, load<OdbcDate>(value));
      return;
    case ORVEX_HOSTTYPE_TIME:
      printTime(out, load<OdbcTime>(value));
      return;
    case ORVEX_HOSTTYPE_TIMESTAMP:
      printTimestampNanos(out, load<OdbcTimestamp>(value));
      return;
    case ORVEX_HOSTTYPE_NUMERIC:
      printNumericStruct(out, load<OdbcNumeric>(value));
      return;
    case ORVEX_HOSTTYPE_DECIMAL:
    case ORVEX_HOSTTYPE_DECFLOAT_IBM:
    case ORVEX_HOSTTYPE_DECFLOAT_INTEL: {
      const std::int64_t length = dataLength();
      out << (hostType == ORVEX_HOSTTYPE_DECIMAL ? "PDEC(length=" : "DECFLOAT(length=") << length
          << ",val=";
      printHex(out, value, static_cast<std::uint64_t>(length));
      out << ")";
      return;
    }
    default:
      out << "*** NOT IMPLEMENTED ***";
  }
}

// Named indicator values that end the row (written without width).
const char* closingIndicatorName(std::int64_t v) noexcept {
  switch (v) {
    case -6:
      return "IGNORE";
    case -5:
      return "DEFAULT";
    case -2:
      return "DATA AT EXEC";
    case -1:
      return "NULL";
    default:
      return nullptr;
  }
}

enum class Next { Value, Done };

// The INDICATOR column of an input value: a name that ends the row (NULL,
// DEFAULT, IGNORE, DATA AT EXEC), or the length, NTS, LOB COPY or a
// DECIMAL's precision and scale; Next::Value when the DATA column follows.
Next inputIndicator(zqtc::ostream& out, RowFormat& row, std::int32_t hostType, std::int64_t v) {
  if (const char* name = closingIndicatorName(v)) {
    out << name << '\n';
    return Next::Done;
  }
  if (v < -100) {
    row.field(13) << -100 - v;
    out << '\n';
    return Next::Done;
  }
  if (hostType == ORVEX_HOSTTYPE_DECIMAL) {
    if (v < 0) {
      row.field(13) << v;
      out << " ***INVALID INDICATOR***" << '\n';
      return Next::Done;
    }
    if ((v & (std::int64_t{1} << 30)) == 0) {
      row.field(13) << v;
      out << " ***INVALID INDICATOR***";
      return Next::Value;
    }
    const bool defined = ((v >> 16) & 0xFFFF) == 0x4000;
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d)", defined ? static_cast<int>((v >> 8) & 0xFF) : -1,
                  defined ? static_cast<int>(v & 0xFF) : -1);
    row.field(13) << text;
    return Next::Value;
  }
  if (v == -8) {
    out << "LOB COPY";
    return Next::Value;
  }
  if (v == -3) {
    row.field(13) << "NTS";
    return Next::Value;
  }
  if (v < 0) {
    row.field(13) << v;
    out << " ***INVALID INDICATOR***" << '\n';
    return Next::Done;
  }
  row.field(13) << v;
  return Next::Value;
}

// The INDICATOR column of an output value, by the row's status and the
// indicator (N/A, NULL, KEEPALIVE, NO TOTAL or the length); Next::Value
// when the DATA column follows.
Next outputIndicator(zqtc::ostream& out, RowFormat& row, std::int32_t status, std::int64_t v) {
  if (status != 0 && status != 2 && status != 3) {
    row.field(13) << "N/A";
    out << '\n';
    return Next::Done;
  }
  switch (v) {
    case -7:
      row.field(13) << "KEEPALIVE";
      return Next::Value;
    case -4:
      row.field(13) << "NO TOTAL";
      return Next::Value;
    case -1:
      out << "NULL" << '\n';
      return Next::Done;
    default:
      break;
  }
  row.field(13) << v;
  if (v < 0) {
    out << " ***INVALID INDICATOR***" << '\n';
    return Next::Done;
  }
  return Next::Value;
}

const char* statusMark(std::int32_t status) noexcept {
  return status == 2 ? " *** TRUNCATED ***" : status == 3 ? " *** OVERFLOW ***" : "";
}

void writeValueRow(zqtc::ostream& out, const ParameterTraceRecord& record) {
  RowFormat row(out);
  const TracedParameter& parameter = *record.parameter;
  const std::int32_t hostType = parameter.hostType();
  row.field(5) << record.index;
  out << ' ';
  row.field(10) << printHostTypeName(hostType);
  out << ' ';
  if (record.encrypted && !TraceSwitches::isOn(TraceSwitches::CSE_ANY)) {
    out << " *** (encrypted)" << '\n';
    out.flush();
    return;
  }
  if (hostType == ORVEX_HOSTTYPE_NOT_SET) return;
  out << (parameter.isAddressBound() ? "A" : " ") << (parameter.isTerminated() ? "T " : "  ");
  const std::int64_t bytes = parameter.getBytesLength();
  row.field(13) << (bytes < 0 ? -1 : bytes);
  out << ' ';

  const std::int64_t* indicator = rowIndicator(record);
  Next next = Next::Value;
  if (indicator == nullptr) {
    row.field(13) << "NULL POINTER";
    if (!record.input) {
      out << statusMark(record.status) << " *** NO DATA TRACE (NO INDICATOR FOR LENGTH CHECK) ***"
          << '\n';
      next = Next::Done;
    }
  } else if (record.input) {
    next = inputIndicator(out, row, hostType, *indicator);
  } else {
    next = outputIndicator(out, row, record.status, *indicator);
  }
  if (next == Next::Value) {
    out << ' ';
    printValue(out, record, indicator);
    out << statusMark(record.status) << '\n';
  }
  out.flush();
}

}  // namespace

zqtc::ostream& printParameterBinding(zqtc::ostream& out, std::int32_t index,
                                     const TracedParameter& parameter) {
  RowFormat row(out);
  const std::int32_t hostType = parameter.hostType();
  row.field(5) << index;
  out << ' ';
  row.field(10) << printHostTypeName(hostType);
  out << ' ';
  if (hostType == ORVEX_HOSTTYPE_NOT_SET) return out;
  out << (parameter.isAddressBound() ? "A" : " ") << (parameter.isTerminated() ? "T " : "  ");
  const std::int64_t bytes = parameter.getBytesLength();
  row.field(10) << (bytes < 0 ? -1 : bytes);
  out << ' ';
  row.field(18) << static_cast<const void*>(parameter.indicators());
  out << ' ';
  const void* data = parameter.data();
  if (parameter.isAddressBound() && data != nullptr) data = load<const void*>(data);
  row.field(18) << data;
  out << ' ';
  row.field(18) << parameter.position();
  out << ' ';
  return out;
}

zqtc::ostream& traceParameterBindingOutput(zqtc::ostream& out,
                                           const ParameterTraceRecord& record) noexcept {
  ORVEX_APPLICATION_TRACE(trace, record.runtime, "Parameter::TraceParameterBindingOutput");
  if (record.parameter == nullptr) return out;
  try {
    writeValueRow(out, record);
  } catch (...) {
  }
  return out;
}

zqtc::ostream& printDate(zqtc::ostream& out, const OdbcDate& date) {
  char text[48];
  std::snprintf(text, sizeof text, "%.04d-%.02d-%.02d", date.year, date.month, date.day);
  return out << text;
}

zqtc::ostream& printTime(zqtc::ostream& out, const OdbcTime& time) {
  char text[48];
  std::snprintf(text, sizeof text, "%.02d:%.02d:%.02d", time.hour, time.minute, time.second);
  return out << text;
}

zqtc::ostream& printTimestampNanos(zqtc::ostream& out, const OdbcTimestamp& timestamp) {
  char text[96];
  std::snprintf(text, sizeof text, "%.04d-%.02d-%.02d %.02d:%.02d:%.02d.%.09d", timestamp.year,
                timestamp.month, timestamp.day, timestamp.hour, timestamp.minute, timestamp.second,
                static_cast<int>(timestamp.fraction));
  return out << text;
}

}  // namespace ORVEX
