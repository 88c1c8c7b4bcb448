// The option spellings: every option name the command line accepts, mapped
// to its canonical parameter name (kelp/base/names.h).
//
// 188 spellings for 130 names: every canonical name is a spelling of
// itself, 58 are short or alternative forms. A name is looked up without
// regard to ASCII case and only whole (no prefixes or abbreviations); no two
// spellings are equal without regard to case, so each spelling in any case
// denotes exactly one name. A lookup walks the constant table and makes the
// name constant it finds (kelp/base/names.h) on its first use. One thread
// only.
#pragma once

#include <cstdint>

#include "kelp/base/rcp.h"
#include "zqt/base/string.h"

// The canonical name constant for the spelling theName; fails with "The
// parameter: " + name + " is not supported" when it is no spelling.
RCP<zqtc::string> lookupParameterName(const RCP<zqtc::string>& theName);

// The same without failing: true and theCanonical set when theName is a
// spelling.
bool findParameterName(const zqtc::string& theName, RCP<zqtc::string>& theCanonical);

// True when theName is a spelling of passWord, sourcePassWord or
// targetPassWord, whose values the tool never shows.
bool isPasswordSpelling(const zqtc::string& theName);

// True when theName is one of the parameters whose values the tool shows as
// "***".
bool isPasswordParameter(const zqtc::string& theCanonicalName);

// The number of spellings in the table that differ without regard to case.
std::uint64_t parameterSpellingCount();
