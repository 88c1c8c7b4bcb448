#include "interfaces/orvex/impl/error_codes/last_error_record.h"

namespace ORVEX {

LastErrorRecord& lastErrorRecord() noexcept {
  thread_local LastErrorRecord record;
  return record;
}

void setLastError(std::int32_t code) noexcept {
  LastErrorRecord& record = lastErrorRecord();
  record.code = code;
  record.flag = 1;
}

}  // namespace ORVEX
