#include "interfaces/orvex/impl/protocol/vocabulary_print.h"

#include "interfaces/orvex/impl/protocol/connect_options_part.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "zqt/base/ostream.h"

namespace Communication::Protocol {

namespace {

zqtc::ostream& nameOr(zqtc::ostream& out, const char* name, const char* fallback,
                      std::int32_t value) {
  if (name != nullptr) return out << name;
  return out << fallback << value << ")";
}

struct Bit {
  std::uint8_t bit;
  const char* name;
};

// The bit-set layout: "(" before the first name, "|" before later ones, and
// the parenthesis closed by the last bit of the order, or by a lone ")".
template <std::size_t N>
zqtc::ostream& printBits(zqtc::ostream& out, std::uint8_t value, const Bit (&order)[N]) {
  if (value == 0) return out << "()";
  bool first = true;
  for (std::size_t i = 0; i < N; ++i) {
    const bool last = i + 1 == N;
    if ((value & order[i].bit) != 0) {
      out << (first ? "(" : "|") << order[i].name;
      first = false;
      if (last) out << ")";
    } else if (last) {
      out << ")";
    }
  }
  return out;
}

void printHex(zqtc::ostream& out, std::uint32_t value) {
  char digits[8];
  int n = 0;
  do {
    digits[n++] = "0123456789abcdef"[value & 15];
    value >>= 4;
  } while (value != 0);
  while (n > 0) out << digits[--n];
}

}  // namespace

zqtc::ostream& printSegmentKind(zqtc::ostream& out, std::uint8_t kind) {
  const char* name = segmentKindName(kind);
  return out << (name != nullptr ? name : "INVALID");
}

zqtc::ostream& printMessageType(zqtc::ostream& out, std::uint8_t type) {
  return nameOr(out, messageTypeName(type), "INVALID(", type);
}

zqtc::ostream& printPartKind(zqtc::ostream& out, std::uint8_t kind) {
  return nameOr(out, partKindName(kind), "INVALID(", kind);
}

zqtc::ostream& printConnectOptionName(zqtc::ostream& out, std::uint8_t id) {
  return nameOr(out, connectOptionName(id), "UNKNOWN(", id);
}

zqtc::ostream& printServiceType(zqtc::ostream& out, std::int32_t type) {
  const char* name = serviceTypeName(type);
  if (name != nullptr) return out << name;
  return out << type;
}

zqtc::ostream& printPartAttributes(zqtc::ostream& out, std::uint8_t attributes) {
  static constexpr Bit order[] = {
      {PartAttributes::FIRST_PACKET, "FIRST_PACKET"},
      {PartAttributes::NEXT_PACKET, "NEXT_PACKET"},
      {PartAttributes::LAST_PACKET, "LAST_PACKET"},
      {PartAttributes::RESULTSET_CLOSED, "RESULTSET_CLOSED"},
      {PartAttributes::ROW_NOT_FOUND, "ROW_NOT_FOUND"},
  };
  return printBits(out, attributes, order);
}

zqtc::ostream& printCommandOptions(zqtc::ostream& out, std::uint8_t options) {
  static constexpr Bit order[] = {
      {CommandOptions::SELFETCH_OFF, "SELFETCH_OFF"},
      {CommandOptions::SCROLLABLE_CURSOR, "SCROLLABLE_CURSOR"},
      {CommandOptions::HOLD_OVER_COMMIT, "HOLD_OVER_COMMIT"},
      {CommandOptions::HOLD_OVER_ROLLBACK, "HOLD_OVER_ROLLBACK"},
      {CommandOptions::EXECUTE_LOCALLY, "EXECUTE_LOCALLY"},
      {CommandOptions::NO_RESULTSET_CLOSE, "NO_RESULTSET_CLOSE"},
  };
  return printBits(out, options, order);
}

zqtc::ostream& printFlagSet1(zqtc::ostream& out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (const FlagName& flag : FLAG_SET1_NAMES) {
    if ((bits & flag.bit) != 0) out << "\n\t\t" << flag.name;
  }
  return out;
}

zqtc::ostream& printConnectOptionsPart(zqtc::ostream& out, ConnectOptionsPart& part) {
  part.reset();
  do {
    const std::uint8_t type = part.getOptionType();
    if (type == 0) continue;
    const std::uint8_t id = part.getOptionKeyByte();
    out << "\t";
    printConnectOptionName(out, id) << ": ";
    switch (static_cast<OptionType>(type)) {
      case OptionType::INT: {
        const std::int32_t value = part.getInt();
        out << value << " (0x";
        printHex(out, static_cast<std::uint32_t>(value));
        out << ")";
        if (id == static_cast<std::uint8_t>(ConnectOptionsEnum::FlagSet1))
          printFlagSet1(out, value);
        break;
      }
      case OptionType::BOOLEAN:
        out << (part.getBoolean() ? "true" : "false");
        break;
      case OptionType::STRING: {
        std::int16_t length = 0;
        const std::uint8_t* bytes = part.getString(length);
        if (bytes != nullptr) out.write(reinterpret_cast<const char*>(bytes), length);
        break;
      }
      default:
        out << "UNEXPECTED TYPECODE(" << static_cast<std::int32_t>(type) << ")";
        break;
    }
    out << "\n";
  } while (part.nextOption() == PartStatus::OK);
  return out;
}

}  // namespace Communication::Protocol
