// libFuzzer target: the PARAMETERMETADATA part of a prepare reply, of any
// bytes. The first input byte holds choices: bit 0 the extension area of a
// connection with client-side encryption, bits 1-7 the part's argument
// count; the rest is the part's data. A part whose layout checks is read
// as a prepare reads it: every descriptor, its extension flag and key id,
// its name (each byte touched), and a translator made from its metadata as
// the prepare makes it (of a result column for an OUT parameter). No input
// may make a reader look past the part (the sanitizers report it), crash
// or leave a block behind; a type code without a translator is an error
// on the item.
#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/error/connection_item.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/preparedstatement/parameter_descriptors.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/translators/parameter.h"
#include "interfaces/orvex/impl/translators/translator_factory.h"
#include "interfaces/orvex/impl/translators/translator_item.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"

namespace {

class FuzzItem final : public ORVEX::ConnectionItem {
 public:
  ORVEX::ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return nullptr; }
};

// The mode byte as the prepare reads it: 1 IN, 2 IN OUT, any other OUT.
std::uint8_t modeOf(std::uint8_t wire) noexcept {
  return wire == 1   ? ORVEX::Conversion::PARAMETER_MODE_IN
         : wire == 2 ? ORVEX::Conversion::PARAMETER_MODE_INOUT
                     : ORVEX::Conversion::PARAMETER_MODE_OUT;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool extension = (data[0] & 1) != 0;
  const std::int32_t count = data[0] >> 1;
  Communication::Protocol::testing::PartBuffer buffer(
      size - 1, Communication::Protocol::testing::Bytes(data + 1, data + size), count);
  buffer.bytes[0] = 47;  // PARAMETERMETADATA
  ORVEX::ParameterDescriptors descriptors(buffer.part(), extension);
  if (!descriptors.checkLayout()) return 0;
  zqtc::allocator& allocator = zqtc::allocator::get_default();
  FuzzItem item;
  ORVEX::Error error(allocator);
  const ORVEX::Conversion::ConnectionSettings settings;
  const ORVEX::Conversion::TranslatorItem translatorItem(item, error, allocator, settings);
  unsigned touched = 0;
  for (std::uint32_t i = 0; i < descriptors.count(); ++i) {
    const ORVEX::ParameterDescriptor d = descriptors.descriptor(i);
    if ((descriptors.extensionFlag(i) & 1) != 0) {
      const std::uint8_t* keyId = descriptors.extensionKeyId(i);
      if (keyId == nullptr) __builtin_trap();
      for (int b = 0; b < 16; ++b) touched += keyId[b];
    }
    const std::uint8_t* name = nullptr;
    std::uint32_t length = 0;
    descriptors.name(d, name, length);
    for (std::uint32_t b = 0; b < length; ++b) touched += name[b];
    ORVEX::Conversion::ParameterMetaData metadata;
    metadata.typeCode = d.typeCode;
    metadata.length = d.length;
    metadata.fraction = d.fraction;
    metadata.mode = modeOf(d.mode);
    metadata.nullable = (d.options & ORVEX::ParameterDescriptor::NULLABLE) != 0;
    try {
      const ORVEX::Conversion::TranslatorRef translator =
          metadata.mode == ORVEX::Conversion::PARAMETER_MODE_OUT
              ? ORVEX::Conversion::createColumnTranslator(i + 1, metadata, translatorItem)
              : ORVEX::Conversion::createTranslator(i + 1, metadata, translatorItem, true);
      if (translator == nullptr && !error.hasError()) __builtin_trap();
    } catch (const zqtc::exception&) {
    }
    error.clear();
  }
  // The bytes were read: the sum is kept.
  asm volatile("" : : "r"(touched));
  return 0;
}
