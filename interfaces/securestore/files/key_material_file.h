// The key material settings file of the secure store (docs/secure-store.md):
// ASCII lines "NAME=HEX" for the five values of StashBoxKeyMaterial, empty
// lines and lines beginning with '#' ignored. Parsing and formatting only;
// the file layer reads and creates the file.
#pragma once

#include <cstddef>

#include "interfaces/securestore/runtime/store_cipher.h"

// The file name below the user's directory of the tool set ($HOME/.calder).
inline constexpr char STASHBOX_KEY_MATERIAL_FILE[] = "securestore.settings";

// Reads `length` bytes of `text`: true with every value in `*material`, or
// false with `*problem` naming what is wrong (a literal).
bool parseKeyMaterial(const char* text, std::size_t length, StashBoxKeyMaterial* material,
                      const char** problem) noexcept;

// Writes the file's text for `material` and a NUL into `buffer` of `size`
// bytes; its length, 0 when it does not fit.
std::size_t formatKeyMaterial(const StashBoxKeyMaterial& material, char* buffer,
                              std::size_t size) noexcept;
