// The fixed patterns of the repository tool, compiled on first use and
// kept until the process ends:
// * objectNameWithSuffix splits a workspace file name into object name
//   (group 1) and suffix (group 2) at its last '.' that is followed by at
//   least one character: view.calc gives view and calc, a.b.c gives a.b
//   and c, .profile an empty name and profile;
// * objectNameWithoutSuffix takes a name without a suffix (group 1);
// * checkMessageLinePattern finds the line number (group 1) of the last
//   "(line " directly followed by digits in a check message.
// The character class of object names admits every byte but the eight
// , ^ / : ? < > | (the repeated carets and commas of its text are members,
// the escaped punctuation identity escapes). Whole-text matches only.
#pragma once

#include "kelp/regexp/reg_exp.h"
#include "zqt/base/string.h"

// The empty text.
const zqtc::string& emptyString();
// "[^\,^\/,^\:,^\?,^\<,^\>,^\|]"
const zqtc::string& objectNameCharacters();
// "(" class "*)\.(" class "+)"
const RegExp& objectNameWithSuffix();
// "(" class "*)"
const RegExp& objectNameWithoutSuffix();
// ".*\(line ([0-9]+).*"
const RegExp& checkMessageLinePattern();
