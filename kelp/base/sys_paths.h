// The repository tool's path names: the '/' form, the pieces of a path,
// joining, the resolution of "." and "..", the prefixes of a path and the
// absolute form of a path and of the current directory.
//
// A path is a UTF-8 text. Normalising replaces every '\' by '/' and
// changes nothing else (no case folding, no removal of doubled or trailing
// separators). Paths compare byte by byte and case-sensitively. On this
// platform a path is absolute when it begins with '/'; a drive form such as
// C:/x names a relative path here. Functions that produce a path assign
// their output, except where a comment says that it stays untouched. No
// state is kept; any function may run at any time.
#pragma once

#include <cstdint>

#include "zqt/base/set.h"
#include "zqt/base/string.h"

namespace sys {

// The path with every '\' replaced by '/'.
void normalizePath(const zqtc::string& thePath, zqtc::string& theResult);
// True when the path (already normalised) begins with '/'.
bool isAbsolutePath(const zqtc::string& thePath) noexcept;
// The normalised path up to its last '/': empty without a '/', and when
// the only '/' is the first character.
void getDirPart(const zqtc::string& thePath, zqtc::string& theResult);
// The normalised path after its last '/': empty when it ends with '/', the
// whole path without a '/'.
void getFilePart(const zqtc::string& thePath, zqtc::string& theResult);
// The last component of a directory path, a final '/' set aside: /ws/name
// and /ws/name/ give name; abc/ gives abc/ (no '/' before the final one).
// Paths shorter than two characters leave theResult untouched.
void getBaseName(const zqtc::string& thePath, zqtc::string& theResult);
// The normalised path before its last '/' that is not its first character:
// /a/b gives /a, /a/ gives /a. Without such a '/' (/a, a, the empty text)
// theResult stays untouched.
void getParentDir(const zqtc::string& thePath, zqtc::string& theResult);
// Directory and name, both normalised, joined by one '/': an empty
// directory gives the name; a one-character directory always gets a '/'
// (/ and x give //x); a longer one gets it unless it ends with '/'.
void concatPath(const zqtc::string& theDirectory, const zqtc::string& theName,
                zqtc::string& theResult);
// The normalised path with a '/' appended unless it is empty or ends with
// one.
void withTrailingSlash(const zqtc::string& thePath, zqtc::string& theResult);
// withTrailingSlash of theBase followed by the normalised relative name.
void relativeToAbsoluteName(const zqtc::string& theRelativeName, const zqtc::string& theBase,
                            zqtc::string& theResult);
// concatPath of directory and name, then "." and the extension unless the
// extension is empty.
void makeFileName(const zqtc::string& theDirectory, const zqtc::string& theName,
                  const zqtc::string& theExtension, zqtc::string& theResult);
// theDirectory joined with theBaseName, with theAddTickCount "_" and the
// tick count (getTickCount, unsigned decimal), then "." (also before an
// empty extension) and theExtension. The names of log and temporary files.
void makeStampedFileName(const zqtc::string& theDirectory, const zqtc::string& theBaseName,
                         const zqtc::string& theExtension, bool theAddTickCount,
                         zqtc::string& theResult);
// The '/' path without its "." components, each ".." taking away the
// component kept before it; empty components stay, a final '/' goes
// (a/x/../y/./z/ gives a/y/z). A ".." with nothing before it fails with
// "Failed to resolve path: \"" path "\"". The path is not normalised.
void resolvePath(const zqtc::string& thePath, zqtc::string& theResult);
// Inserts every prefix of the normalised path that ends at a component
// boundary (/x/y gives /x and /x/y; a/b/ gives a and a/b); a '/' between
// double quotes does not split, an unclosed quote fails ("Unclosed quote:
// "). In byte order a prefix sorts before its extensions.
void getPathPrefixes(const zqtc::string& thePath, zqtc::set<zqtc::string>& thePrefixes);
// The absolute, normalised form of the path against the current
// directory, worked out from the text alone (the path need not exist; no
// link is resolved): "." components dropped, ".." taking away the
// component before it (at the root it stays at the root), doubled '/'
// and a final '/' removed. The empty path gives the current directory.
void getRealPath(const zqtc::string& thePath, zqtc::string& theResult);
// The current directory, normalised; fails with "Unable to determine
// current directory." when the system cannot say (it was removed).
void getCurrentDirectory(zqtc::string& theResult);

// Milliseconds of the monotonic clock, as a 32-bit value that wraps.
std::uint32_t getTickCount();

}  // namespace sys
