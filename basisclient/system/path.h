// Building and splitting file paths.
//
// Paths use '/' as their only separator; a path is absolute when it begins
// with '/'. A joined path holds at most maxJoinedPathLength characters: a
// join that would be longer raises an error rather than cutting the path.
// Results go into strings the caller owns, which must be writable (a
// read-only view raises zqtc::rvalue_error). All functions may be called
// from any thread.
#pragma once

#include <cstddef>

#include "zqt/base/string.h"

namespace System {

inline constexpr std::size_t maxJoinedPathLength = 255;

// False when the first `length` characters of `path` begin with '/'.
bool isRelative(const char* path, std::size_t length) noexcept;

// result := base, a '/' unless base is empty or already ends with one, and
// subPath; an empty subPath gives base, an empty base gives subPath.
// A subPath that is not relative is an assertion failure
// (ERR_FILE_GENERIC_ERROR, "Invalid subpath"). A result longer than
// maxJoinedPathLength raises zqtc::runtime_error with
// ERR_FILE_GENERIC_ERROR, "Path too long" and leaves `result` unchanged.
void joinPath(const char* base, const char* subPath, zqtc::string& result);
void joinPath(const zqtc::string& base, const char* subPath, zqtc::string& result);
void joinPath(const zqtc::string& base, const zqtc::string& subPath, zqtc::string& result);

// Splits `path` at its last '/': directory gets everything up to and
// including it (empty without a '/'), fileName the rest; baseName and
// extension are fileName before and after its last '.' (extension empty,
// baseName the whole fileName, without a '.'). All four are cleared first.
void splitPath(const zqtc::string& path, zqtc::string& directory, zqtc::string& fileName,
               zqtc::string& baseName, zqtc::string& extension);

}  // namespace System
