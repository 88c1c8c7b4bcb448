#include "interfaces/orvex/impl/statement/print_line_queue.h"

#include "interfaces/orvex/impl/conversion/data_conversion.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/protocol/option_value_part.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/wire_types/value_length_header.h"
#include "interfaces/orvex/sql_type.h"
#include "zqt/base/bad_alloc.h"

namespace ORVEX {

namespace {

namespace P = Communication::Protocol;

}  // namespace

bool PrintLineQueue::addLines(P::PrintOptionsPart& part) noexcept {
  for (;;) {
    if (part.getOptionNumber() <= part.getLineOptionCount()) {
      if (part.getOptionType() == static_cast<std::uint8_t>(P::OptionType::STRING)) {
        const std::uint64_t at = part.getPosition();
        const std::uint32_t end = part.getReadableLength();
        // A length that is negative or runs past the part makes the option
        // unreadable: the reading ends before it.
        if (at + 4 > end) return true;
        const std::int16_t length = P::loadInt16(part.getData() + at + 2);
        if (length < 0 || at + 4 + static_cast<std::uint64_t>(length) > end) return true;
        try {
          lines_.emplace_back(reinterpret_cast<const char*>(part.getData() + at + 4),
                              static_cast<std::size_t>(length), lines_.get_allocator());
        } catch (const zqtc::exception& e) {
          e.caught();
          return false;
        }
      }
      if (part.nextOption() == P::PartStatus::OK) continue;
    }
    if (part.nextLine() != P::PartStatus::OK) return true;
  }
}

ORVEX_Retcode PrintLineQueue::fetchLine(std::int32_t hostType, void* buffer,
                                        std::int64_t* lengthIndicator, std::int64_t bufferSize,
                                        bool terminate, Error& error) {
  if (size() == 0) return ORVEX_NO_DATA_FOUND;
  const zqtc::string& line = lines_[front_];
  ORVEX_Retcode rc = ORVEX_NOT_OK;
  try {
    // The wire form of an NVARCHAR value: its length header, the bytes (a
    // line holds at most 32,767 bytes, the length of a STRING option).
    std::uint8_t header[ORVEX::WireTypes::LENGTH_HEADER_MAX_SIZE];
    const std::uint32_t headerSize =
        ORVEX::WireTypes::writeLengthHeader(header, static_cast<std::uint32_t>(line.size()));
    zqtc::string value(line.size() + headerSize, lines_.get_allocator());
    value.append(reinterpret_cast<const char*>(header), headerSize);
    value += line;
    Conversion::DatabaseValue database;
    database.value = reinterpret_cast<const std::uint8_t*>(value.data());
    database.length = static_cast<std::uint32_t>(value.size());
    Conversion::HostVariable host;
    host.data = buffer;
    host.bufferLength = bufferSize;
    host.lengthIndicator = lengthIndicator;
    Conversion::ConversionOptions options;
    options.terminate = terminate;
    options.typeCode = ORVEX_SQLTYPE_NVARCHAR;
    options.hostType = hostType;
    rc = static_cast<ORVEX_Retcode>(Conversion::convertDatabaseToHostValue(
        ORVEX_SQLTYPE_NVARCHAR, database, hostType, host, options));
  } catch (const Conversion::OutputConversionException& e) {
    error.assign(e.error());
    return e.returnCode();
  } catch (const zqtc::bad_alloc& e) {
    e.caught();
    error.addMemoryAllocationFailed(1);
    return ORVEX_NOT_OK;
  }
  if (rc == ORVEX_OK || rc == ORVEX_SUCCESS_WITH_INFO) {
    if (++front_ == lines_.size()) clear();
  }
  return rc;
}

}  // namespace ORVEX
