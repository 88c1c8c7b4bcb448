// The entries of the key-conversion interface "SEC_KEYCONVERT_1"
// (vaultcore_api.h), which the function list hands out.
#pragma once

#include <cstdint>

#include "vaultcore/vaultcore_api.h"

namespace vaultcore::impl {

std::int32_t keyConvertCreate(VcxKeyConvert** object);
std::int32_t keyConvertRelease(VcxKeyConvert* object);
std::int32_t keyConvertImportPem(VcxKeyConvert* object, const char* text, std::uint32_t length);
std::int32_t keyConvertCheckComplete(VcxKeyConvert* object, char* text, std::uint32_t* length);
std::int32_t keyConvertVerifyChain(VcxKeyConvert* object, char* text, std::uint32_t* length);
std::int32_t keyConvertGetChainCertificate(VcxKeyConvert* object, std::uint32_t index,
                                           std::uint8_t* der, std::uint32_t* length);
std::int32_t keyConvertExportPse(VcxKeyConvert* object, char* name, std::uint32_t* length);
// The fixed text of a result code of the interfaces.
const char* keyConvertErrorText(std::int32_t code) noexcept;

}  // namespace vaultcore::impl
