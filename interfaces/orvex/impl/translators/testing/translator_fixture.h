// A translator's surroundings for tests: a connection item without trace,
// its error object, the connection settings, a counting allocator that can
// be told to fail, and a parameters part of a chosen room.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/error_codes/runtime_error_table.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/translators/translator.h"
#include "interfaces/orvex/impl/translators/translator_item.h"
#include "testing_support/hex_text.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX::Conversion::testing {

using testing_support::Bytes;
using testing_support::unhex;
using testing_support::upperHex;

class QuietItem : public ConnectionItem {
 public:
  ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return nullptr; }
};

struct TranslatorFixture {
  explicit TranslatorFixture(std::size_t room = 1024)
      : buffer(room),
        error(errorAllocator),
        item(connection, error, allocator, settings),
        part(buffer.part()) {}

  // The runtime error index of the error recorded last (-1: none), found
  // by its SQL code and text in the runtime error table.
  int lastRuntimeError() const {
    if (error.getErrorCount() == 0) return -1;
    const std::int64_t last = static_cast<std::int64_t>(error.getErrorCount()) - 1;
    const std::int32_t code = error.getErrorCode(last);
    const std::string text = error.getErrorText(last);
    // The row whose fixed text fits and is longest (a "%s" can swallow
    // the literal text of a more specific row).
    int best = -2;
    std::size_t bestLiteral = 0;
    for (const RuntimeErrorRow& row : RUNTIME_ERROR_TABLE) {
      if (row.sqlCode != code || !fitsFormat(text, row.format)) continue;
      const std::size_t literal = std::string(row.format).size();
      if (best == -2 || literal > bestLiteral) {
        best = row.index;
        bestLiteral = literal;
      }
    }
    return best;
  }
  // True when `text` is `format` with its conversions filled: the literal
  // pieces between them stand in order, the first at the start and the
  // last at the end.
  static bool fitsFormat(const std::string& text, const std::string& format) {
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < format.size(); ++i) {
      if (format[i] == '%' && i + 1 < format.size() && format[i + 1] != '%') {
        i = format.find_first_of("ds", i);
        pieces.emplace_back();
      } else {
        pieces.back() += format[i];
        if (format[i] == '%') ++i;
      }
    }
    if (pieces.size() == 1) return text == pieces[0];
    if (text.compare(0, pieces.front().size(), pieces.front()) != 0) return false;
    std::size_t at = pieces.front().size();
    for (std::size_t k = 1; k + 1 < pieces.size(); ++k) {
      at = text.find(pieces[k], at);
      if (at == std::string::npos) return false;
      at += pieces[k].size();
    }
    const std::string& last = pieces.back();
    return text.size() >= at + last.size() &&
           text.compare(text.size() - last.size(), last.size(), last) == 0;
  }
  std::string lastErrorText() const {
    if (error.getErrorCount() == 0) return "";
    return error.getErrorText(static_cast<std::int64_t>(error.getErrorCount()) - 1);
  }
  // The finished bytes of the current row, as hexadecimal.
  std::string row() const { return upperHex(part.getRowAt(0), part.usedLength); }
  // The row's open field (header and data), as hexadecimal.
  std::string openField() const {
    return upperHex(part.getRowAt(part.usedLength),
                    part.currentHeaderLength + part.currentDataLength);
  }
  void resetPart() { part = ParametersPart(buffer.part()); }
  // Binds `data` (an empty value still gets a buffer) with `indicator`
  // (INT64_MIN: none) and converts it through the input dispatcher.
  ORVEX_Retcode bindAndTranslate(Translator& translator, std::int32_t hostType, const Bytes& data,
                                 std::int64_t indicator, std::int64_t bufferLength,
                                 bool terminate) {
    static std::uint8_t none[1];
    std::int64_t ind = indicator;
    Parameter p;
    p.hostType = hostType;
    p.data = data.empty() ? none : const_cast<std::uint8_t*>(data.data());
    p.lengthIndicator = indicator == INT64_MIN ? nullptr : &ind;
    p.bufferLength = bufferLength;
    p.terminate = terminate;
    return translator.translateInput(part, p, item, 0, 0);
  }

  Communication::Protocol::testing::PartBuffer buffer;
  zqtc::testing::counting_allocator allocator;       // the translators' allocator
  zqtc::testing::counting_allocator errorAllocator;  // the error object's, never failing
  QuietItem connection;
  ConnectionSettings settings;
  Error error;
  TranslatorItem item;
  ParametersPart part;
};

}  // namespace ORVEX::Conversion::testing
