#include "mdxerrorlookup/help_file.h"

#include <cstdint>
#include <new>
#include <string>

namespace MdxErrorLookup {
namespace {

// Appends the UTF-16 form of the UTF-8 text `bytes` to `*out`; false for a
// byte sequence that is not UTF-8 (a cut or overlong sequence, a
// surrogate, a value past U+10FFFF).
bool appendUtf16(std::string_view bytes, std::u16string* out) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    std::size_t length;
    std::uint32_t value;
    std::uint32_t least;
    if (lead < 0x80) {
      out->push_back(lead);
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, value = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, value = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, value = lead & 0x07u, least = 0x10000;
    } else {
      return false;
    }
    if (bytes.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(bytes[i + k]);
      if ((next & 0xC0u) != 0x80u) return false;
      value = (value << 6) | (next & 0x3Fu);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    if (value >= 0x10000) {
      value -= 0x10000;
      out->push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(value));
    }
    i += length;
  }
  return true;
}

}  // namespace

HRESULT helpFileBeside(std::string_view libraryPath, Text* helpFile) noexcept {
  *helpFile = nullptr;
  const std::size_t nameStart = libraryPath.rfind('/') + 1;  // 0 without a '/'
  if (nameStart == libraryPath.size()) return E_FAIL;
  const std::size_t dot = libraryPath.rfind('.');
  const bool hasExtension = dot != std::string_view::npos && dot >= nameStart;
  try {
    std::u16string path;
    if (!appendUtf16(hasExtension ? libraryPath.substr(0, dot) : libraryPath, &path)) {
      return E_FAIL;
    }
    path += u".hlp";
    *helpFile = allocateText(path.data(), path.size());
    return *helpFile != nullptr ? S_OK : E_OUTOFMEMORY;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace MdxErrorLookup
