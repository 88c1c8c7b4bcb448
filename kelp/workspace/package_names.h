// Package names and command arguments: a package is named by dot-separated
// components (a component that holds a '.' between double quotes, as in
// a."b.c".d; a name that would begin with '.' quoted as a whole) and lives
// in the directory of its components joined by '/' below the workspace
// directory. Commands take packages as names or as paths, and lists of
// arguments that mix files and directories.
#pragma once

#include "zqt/base/string.h"
#include "zqt/base/vector.h"

// The package that theArgument names, relative to the open workspace: a
// plain name (no '/') as it is; a path (a '/' in it, or empty) made
// relative to the workspace directory (a relative one against the current
// directory, its "." and ".." resolved) and its components joined by '.'.
// While the parameter what is object, objects or history and package is
// set, the value of package. Fails with "Not in a workspace. Cannot resolve
// absolute file system path: \"...\"" for an absolute path outside a
// workspace and with "Failed to normalize package: \"...\"" for a
// directory outside the workspace.
void normalizePackage(const zqtc::string& theArgument, zqtc::string& thePackage);
// normalizePackage of each argument, appended in order.
void normalizePackages(const zqtc::vector<zqtc::string>& theArguments,
                       zqtc::vector<zqtc::string>& thePackages);
// The package of the directory that holds theFileName.
void fileNameToPackageName(const zqtc::string& theFileName, zqtc::string& thePackage);
// The components of a package name in order, quotes kept. An empty
// component fails with "Empty super package for sub package \"...\". Use
// double quotes to enclose dot-separated package names."; an open quote
// with "Unclosed quote: ...".
void splitPackageName(const zqtc::string& thePackage, zqtc::vector<zqtc::string>& theComponents);
// The relative directory of a package: its components, unquoted, joined
// by '/'. An empty name leaves theDirectory untouched.
void packageNameToDirName(const zqtc::string& thePackage, zqtc::string& theDirectory);
// True when the directory of thePackage stays below the directory it is
// joined to: the name is not empty, holds no '/', '\\' (the paths' other
// separator) or zero byte, leaves no quote open, and none of its
// components, the quotes set aside, is empty, "\"\"", "." or "..".
bool packageDirectoryStaysInside(const zqtc::string& thePackage);
// Fails with "The directory of package \"" name "\" would leave the
// workspace." unless packageDirectoryStaysInside(thePackage).
void requirePackageDirectoryInside(const zqtc::string& thePackage);
// theText without one pair of enclosing double quotes (when it is longer
// than two characters and both begins and ends with one).
void unquote(const zqtc::string& theText, zqtc::string& theResult);
// True when the normalised argument ends with '/'.
bool isDirectoryArgument(const zqtc::string& theArgument);
// The arguments without repeats, in byte order, as directories (ending
// with '/' or '\') and files, each in its own form.
void splitFilesAndDirectories(const zqtc::vector<zqtc::string>& theArguments,
                              zqtc::vector<zqtc::string>& theFiles,
                              zqtc::vector<zqtc::string>& theDirectories);
