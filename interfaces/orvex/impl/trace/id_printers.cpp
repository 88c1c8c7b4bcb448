// Identifiers and time stamps in the trace.
#include "interfaces/orvex/impl/trace/id_printers.h"

#include <cstring>

#include "basisclient/system/local_time.h"
#include "interfaces/orvex/impl/trace/byte_printers.h"
#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

// Writes `value` as exactly `digits` decimal digits (the lowest ones) at p.
void putDigits(char* p, std::uint32_t value, std::int32_t digits) noexcept {
  for (std::int32_t i = digits - 1; i >= 0; --i, value /= 10) {
    p[i] = static_cast<char>('0' + value % 10);
  }
}

}  // namespace

zqtc::ostream& printResultSetID(zqtc::ostream& out, const TraceIdentifier& id) {
  out << "RESULT[";
  printHex(out, id.id, sizeof id.id);
  return out << ":" << id.number << "]";
}

zqtc::ostream& printStatementID(zqtc::ostream& out, const TraceIdentifier& id) {
  std::uint64_t value = 0;
  std::memcpy(&value, id.id, sizeof value);
  out << "STATEMENT[";
  printHex(out, id.id, sizeof id.id);
  return out << "(" << value << "):" << id.number << "] ";
}

zqtc::ostream& printTimestamp(zqtc::ostream& out, const TraceTimeRecord& time) {
  if (time.valid == 0) return out;
  char text[] = "0000-00-00 00:00:00.000000";
  putDigits(text, time.year, 4);
  putDigits(text + 5, time.month, 2);
  putDigits(text + 8, time.day, 2);
  putDigits(text + 11, time.hour, 2);
  putDigits(text + 14, time.minute, 2);
  putDigits(text + 17, time.second, 2);
  putDigits(text + 20, time.millisecond, 3);
  return out.write(text, sizeof text - 1);
}

zqtc::ostream& printCurrentTime(zqtc::ostream& out) {
  System::LocalTime now{};
  System::getLocalTime(now);
  const TraceTimeRecord record{1,        now.year,   now.month,  now.day_of_week, now.day,
                               now.hour, now.minute, now.second, now.milliseconds};
  return printTimestamp(out, record);
}

}  // namespace ORVEX
