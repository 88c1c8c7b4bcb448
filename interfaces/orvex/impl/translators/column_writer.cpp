#include "interfaces/orvex/impl/translators/column_writer.h"

namespace ORVEX::Conversion {

ColumnWriter::ColumnWriter(Translator& translator, const Parameter& binding,
                           std::int64_t rowSize) noexcept
    : translator_(&translator), binding_(&binding), rowSize_(rowSize) {
  // By address each row has a value address of its own; without data the
  // entry point reports (or accepts) the missing value.
  if (binding.data == nullptr || binding.addressBinding) return;
  fixed_ = translator.fixedValueWriter(binding.hostType);
  if (fixed_ != nullptr) {
    // While the method trace is on, the direct writer takes every value:
    // it traces the typed operation's layers.
    if (!TraceSwitches::isOn(TraceSwitches::METHOD_4)) {
      copy_ = translator.fixedFieldCopy(binding.hostType);
    }
    path_ = Path::FIXED;
  } else {
    text_ = translator.textValueWriter(binding.hostType);
    if (text_ == nullptr) return;
    // Text is written by translateInput while the method trace is on.
    if (TraceSwitches::isOn(TraceSwitches::METHOD_4)) return;
    path_ = Path::TEXT;
  }
  // The addresses Parameter::valueAt and indicatorAt give row after row.
  data_ = static_cast<const std::uint8_t*>(binding.data);
  step_ = rowSize > 0 ? rowSize : binding.getBytesLength();
  if (binding.lengthIndicator != nullptr) {
    indicators_ = reinterpret_cast<const std::uint8_t*>(binding.lengthIndicator);
    indicatorStep_ = rowSize > 0 ? rowSize : static_cast<std::int64_t>(sizeof(std::int64_t));
  }
  if (!binding.terminate) boundLength_ = binding.bufferLength < 0 ? 0 : binding.bufferLength;
  if (path_ == Path::FIXED && indicators_ == nullptr && copy_.size != 0) {
    path_ = copy_.size == 4 && step_ == 4 ? Path::BARE_COPY4 : Path::BARE_COPY;
  }
}

}  // namespace ORVEX::Conversion
